#include "report/Report.h"

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "db/Query.h"
#include "ui/Application.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace korvo {

// ---- formatting -------------------------------------------------------------

std::string FormatNumberMask(const std::string& mask, double v) { return FormatFloat(mask, v); }

std::string ApplyEditMask(const std::string& mask, const std::string& value)
{
    std::string pattern = mask.substr(0, mask.find(';'));
    if (pattern.empty()) return value;
    std::string out;
    size_t vi = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) { out += pattern[++i]; continue; }
        if (c == '9' || c == '0' || c == 'A' || c == 'a' || c == 'L' || c == 'l' || c == '#' || c == 'C' || c == 'c') {
            if (vi < value.size()) out += value[vi++];
            else break;
        } else {
            if (vi >= value.size()) break;
            out += c;
        }
    }
    if (vi < value.size()) out += value.substr(vi);
    return out;
}

std::string FormatVariant(const Variant& v, const std::string& fmt)
{
    if (v.IsNull()) return "";
    if (fmt.empty()) return v.AsString();
    if (v.IsNumeric() && !v.IsOrdinal()) return FormatNumberMask(fmt, v.AsDouble());
    if (v.IsOrdinal() && v.Type() != VarType::Boolean) return FormatNumberMask(fmt, v.AsDouble());
    if (v.IsDate()) return FormatDateTime(fmt, v.AsDateTime());
    if (v.IsString()) return ApplyEditMask(fmt, v.AsString());
    return v.AsString();
}

// ---- items and bands ---------------------------------------------------------

std::string TReportItem::TextFor(const TReport& report, const TReportBand& band) const
{
    switch (kind_) {
    case TItemKind::Label:
    case TItemKind::Memo:
        return Caption;
    case TItemKind::DBText:
    case TItemKind::DBMemo: {
        TQuery* ds = DataSet ? DataSet : band.DataSet;
        if (!ds) return "";
        return FormatVariant(report.FieldValue(ds, FieldName), DisplayFormat);
    }
    case TItemKind::Calc:
        if (CalcKind == TCalcKind::Count)
            return DisplayFormat.empty() ? std::to_string(count_) : FormatNumberMask(DisplayFormat, double(count_));
        return FormatNumberMask(DisplayFormat.empty() ? "0.##" : DisplayFormat, sum_);
    default:
        return "";
    }
}

namespace {
std::unique_ptr<TReportItem> MakeItem(TItemKind kind, const std::string& name, double l, double t, double w, double h)
{
    auto it = std::make_unique<TReportItem>(kind, name);
    it->Left = l; it->Top = t; it->Width = w; it->Height = h;
    return it;
}
} // namespace

TReportItem& TReportBand::Add(std::unique_ptr<TReportItem> item)
{
    items_.push_back(std::move(item));
    return *items_.back();
}

TReportItem& TReportBand::AddLabel(const std::string& name, const std::string& caption, double l, double t, double w, double h)
{
    auto& it = Add(MakeItem(TItemKind::Label, name, l, t, w, h));
    it.Caption = caption;
    return it;
}

TReportItem& TReportBand::AddDBText(const std::string& name, const std::string& field, double l, double t, double w, double h)
{
    auto& it = Add(MakeItem(TItemKind::DBText, name, l, t, w, h));
    it.FieldName = field;
    return it;
}

TReportItem& TReportBand::AddMemo(const std::string& name, const std::string& text, double l, double t, double w, double h)
{
    auto& it = Add(MakeItem(TItemKind::Memo, name, l, t, w, h));
    it.Caption = text;
    it.Stretch = true;
    return it;
}

TReportItem& TReportBand::AddDBMemo(const std::string& name, const std::string& field, double l, double t, double w, double h)
{
    auto& it = Add(MakeItem(TItemKind::DBMemo, name, l, t, w, h));
    it.FieldName = field;
    it.Stretch = true;
    return it;
}

TReportItem& TReportBand::AddCalc(const std::string& name, TCalcKind kind, const std::string& field, double l, double t, double w, double h)
{
    auto& it = Add(MakeItem(TItemKind::Calc, name, l, t, w, h));
    it.CalcKind = kind;
    it.FieldName = field;
    return it;
}

TReportItem& TReportBand::AddSysData(const std::string& name, TSysKind kind, double l, double t, double w, double h)
{
    auto& it = Add(MakeItem(TItemKind::SysData, name, l, t, w, h));
    it.SysKind = kind;
    return it;
}

TReportItem& TReportBand::AddImage(const std::string& name, double l, double t, double w, double h)
{
    return Add(MakeItem(TItemKind::Image, name, l, t, w, h));
}

TReportItem& TReportBand::AddLine(const std::string& name, double l, double t, double w, double h)
{
    return Add(MakeItem(TItemKind::Line, name, l, t, w, h));
}

TReportItem& TReportBand::AddRect(const std::string& name, double l, double t, double w, double h)
{
    return Add(MakeItem(TItemKind::Rect, name, l, t, w, h));
}

void TReportBand::Remove(const std::string& name)
{
    std::erase_if(items_, [&](const auto& it) { return it->Name() == name; });
}

TReportItem* TReportBand::FindItem(const std::string& name)
{
    for (auto& it : items_)
        if (it->Name() == name) return it.get();
    return nullptr;
}

TReportItem& TReportBand::Item(const std::string& name)
{
    if (auto* it = FindItem(name)) return *it;
    throw Exception("Item " + name + " não existe no relatório");
}

// ---- report ---------------------------------------------------------------------

TReport::TReport()
{
    const std::pair<TBandKind, const char*> kinds[] = {
        {TBandKind::Title, "Title"}, {TBandKind::PageHeader, "PageHeader"}, {TBandKind::ColumnHeader, "ColumnHeader"},
        {TBandKind::Detail, "Detail"}, {TBandKind::Summary, "Summary"}, {TBandKind::PageFooter, "PageFooter"}};
    for (auto& [k, n] : kinds) {
        auto b = std::make_unique<TReportBand>(k, n);
        b->Visible = false;  // a band prints once something is put into it
        bands_[k] = std::move(b);
    }
}

TReport::~TReport() = default;

TReportBand& TReport::Band(TBandKind kind)
{
    auto it = bands_.find(kind);
    if (it == bands_.end()) throw Exception("Faixa de relatório inválida");
    it->second->Visible = true;
    return *it->second;
}

TReportBand* TReport::FindBand(const std::string& name)
{
    for (auto& [k, b] : bands_)
        if (b->Name() == name) return b.get();
    for (auto& g : groups_) {
        if (g->Header && g->Header->Name() == name) return g->Header.get();
        if (g->Footer && g->Footer->Name() == name) return g->Footer.get();
    }
    for (auto& b : freeBands_)
        if (b->Name() == name) return b.get();
    return nullptr;
}

TReportGroup& TReport::AddGroup(const std::string& fieldName)
{
    auto g = std::make_unique<TReportGroup>(fieldName);
    std::string n = std::to_string(groups_.size() + 1);
    g->Header = std::make_unique<TReportBand>(TBandKind::GroupHeader, "GroupHeader" + n);
    g->Footer = std::make_unique<TReportBand>(TBandKind::GroupFooter, "GroupFooter" + n);
    g->Header->Height = 0;
    g->Footer->Height = 0;
    groups_.push_back(std::move(g));
    return *groups_.back();
}

TReportBand& TReport::NewBand(TBandKind kind, const std::string& name)
{
    freeBands_.push_back(std::make_unique<TReportBand>(kind, name));
    return *freeBands_.back();
}

TReportBand& TReport::AddTitleChild(const std::string& name)
{
    TReportBand& b = NewBand(TBandKind::Detail, name);
    titleChildren_.push_back(&b);
    return b;
}

void TReport::ForEachItem(const std::function<void(TReportBand&, TReportItem&)>& fn)
{
    auto visit = [&](TReportBand* b) {
        if (!b) return;
        for (auto& it : b->Items()) fn(*b, *it);
    };
    for (auto& [k, b] : bands_) visit(b.get());
    for (auto& g : groups_) { visit(g->Header.get()); visit(g->Footer.get()); }
    for (auto& b : freeBands_) visit(b.get());
}

TReportItem* TReport::FindItem(const std::string& name)
{
    TReportItem* found = nullptr;
    ForEachItem([&](TReportBand&, TReportItem& it) { if (!found && it.Name() == name) found = &it; });
    return found;
}

TReportItem& TReport::Item(const std::string& name)
{
    if (auto* it = FindItem(name)) return *it;
    throw Exception("Item " + name + " não existe no relatório");
}

Variant TReport::FieldValue(TQuery* ds, const std::string& field) const
{
    auto use = usePrevious_.find(ds);
    if (use != usePrevious_.end() && use->second) {
        auto row = previousRow_.find(ds);
        if (row != previousRow_.end())
            for (auto& [n, v] : row->second)
                if (n.size() == field.size() && std::equal(n.begin(), n.end(), field.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    }))
                    return v;
    }
    if (!ds->Active()) return Variant();
    return ds->FieldByName(field).Value();
}

// ---- layout -----------------------------------------------------------------------

struct TReport::Layout {
    double y = 0;           // current position, mm from the top of the page
    double bottom = 0;      // where the page footer begins
    bool pageEmpty = true;  // nothing but the page header on the page yet
    bool inFooter = false;
    TPreparedPage* page = nullptr;
};

namespace {

constexpr double kUnit = 10.0;  // 0.1 mm per mm

QFont QtFont(const TReportFont& f)
{
    QFont font(QString::fromStdString(f.family));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size * 254.0 / 72.0))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Height in mm of a text wrapped into a width in mm.
double TextHeight(const TReportFont& f, const QString& text, double widthMm)
{
    QFontMetricsF fm(QtFont(f));
    QRectF r = fm.boundingRect(QRectF(0, 0, widthMm * kUnit, 1e7), Qt::TextWordWrap, text);
    return r.height() / kUnit;
}

// The lines of a text laid out in a width (0.1 mm), each paragraph on its own, trailing
// blanks of a broken line dropped; with its widest line's width.
std::vector<QString> TextLines(const QFont& font, const QString& text, double width, QTextOption::WrapMode mode,
                               double* widest = nullptr)
{
    std::vector<QString> out;
    if (widest) *widest = 0;
    QString all = text;
    all.replace(QChar::LineSeparator, QChar('\n'));
    for (const QString& par : all.split(QChar('\n'))) {
        if (par.isEmpty()) {
            out.push_back(QString());
            continue;
        }
        QTextLayout layout(par, font);
        QTextOption opt;
        opt.setWrapMode(mode);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString t = par.mid(line.textStart(), line.textLength());
            while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
            if (widest) *widest = std::max(*widest, line.naturalTextWidth());
            out.push_back(t);
        }
        layout.endLayout();
    }
    // A last line end adds no line that prints.
    while (!out.empty() && out.back().isEmpty()) out.pop_back();
    return out;
}

// Places a text op inside its box (FitTexts).
void FitText(std::vector<TPageOp>& ops, TPageOp op)
{
    constexpr double eps = 0.01;
    const QFont font = QtFont(op.font);
    const QFontMetricsF fm(font);
    const double pitch = fm.lineSpacing();
    const bool top = op.wrap;  // memos are laid out from the top, labels centred
    double widest = 0;
    bool fits = false;
    if (!op.wrap) {
        fits = !op.text.contains(QChar('\n')) && fm.horizontalAdvance(op.text) <= op.w + eps;
    } else {
        const std::vector<QString> natural = TextLines(font, op.text, op.w, QTextOption::WordWrap, &widest);
        fits = widest <= op.w + eps && (natural.size() <= 1 || natural.size() * pitch <= op.h + eps);
    }
    if (fits) {
        ops.push_back(std::move(op));
        return;
    }
    const size_t room = std::max<size_t>(1, static_cast<size_t>(std::floor((op.h + eps) / pitch)));
    std::vector<QString> lines = room > 1 || op.wrap
                                     ? TextLines(font, op.text, op.w, QTextOption::WrapAtWordBoundaryOrAnywhere)
                                     : TextLines(font, op.text, op.w, QTextOption::NoWrap);
    if (lines.size() > room) lines.resize(room);
    for (QString& l : lines) {
        while (!l.isEmpty() && fm.horizontalAdvance(l) > op.w + eps) l.chop(1);
        while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
    }
    if (lines.size() == 1 && !top) {
        op.text = lines.front();
        ops.push_back(std::move(op));
        return;
    }
    const double first = top ? 0 : (op.h - static_cast<double>(lines.size()) * pitch) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        TPageOp l = op;
        l.text = lines[i];
        l.wrap = false;
        l.y = op.y + first + static_cast<double>(i) * pitch;
        l.h = pitch;
        ops.push_back(std::move(l));
    }
}

} // namespace

QFont ReportQtFont(const TReportFont& f) { return QtFont(f); }

double TReport::BandHeight(TReportBand& band, TQuery* data) const
{
    double h = band.Height;
    for (auto& it : band.Items()) {
        if (!it->Visible || !it->Stretch) continue;
        std::string text = it->TextFor(*this, band);
        double need = TextHeight(it->Font, QString::fromStdString(text), it->Width);
        h = std::max(h, it->Top + std::max(it->Height, need));
    }
    return h;
}

void TReport::StartPage(Layout& lay)
{
    pages_.emplace_back();
    lay.page = &pages_.back();
    lay.page->orientation = Orientation;
    pageNo_ = static_cast<int>(pages_.size());
    lay.y = MarginTop;
    lay.pageEmpty = true;
    TReportBand& footer = *bands_[TBandKind::PageFooter];
    lay.bottom = PageHeight() - MarginBottom - (footer.Visible ? footer.Height : 0);
    TReportBand& header = *bands_[TBandKind::PageHeader];
    if (header.Visible && (pageNo_ > 1 || PageHeaderOnFirstPage)) LayoutBand(lay, header, DataSet, false);
    TReportBand& colHeader = *bands_[TBandKind::ColumnHeader];
    if (colHeader.Visible && pageNo_ > 1) LayoutBand(lay, colHeader, DataSet, false);
    lay.pageEmpty = true;
}

void TReport::EndPage(Layout& lay, bool last)
{
    TReportBand& footer = *bands_[TBandKind::PageFooter];
    if (footer.Visible && (!last || PageFooterOnLastPage)) {
        lay.y = PageHeight() - MarginBottom - footer.Height;
        lay.inFooter = true;
        LayoutBand(lay, footer, DataSet, false);
        lay.inFooter = false;
    }
}

void TReport::PlaceBand(Layout& lay, TReportBand& band, TQuery* data, double height)
{
    for (auto& itp : band.Items()) {
        TReportItem& it = *itp;
        if (!it.Visible) continue;
        TPageOp op;
        op.itemName = it.Name();
        op.x = (MarginLeft + it.Left) * kUnit;
        op.y = (lay.y + it.Top) * kUnit;
        op.w = it.Width * kUnit;
        op.h = it.Height * kUnit;
        op.color = it.Color;
        op.font = it.Font;
        op.align = it.Alignment;
        op.pen = it.PenWidth * kUnit;
        switch (it.Kind()) {
        case TItemKind::Line:
            op.kind = TPageOp::Line;
            break;
        case TItemKind::Rect:
            op.kind = TPageOp::Rect;
            break;
        case TItemKind::Image:
            if (it.Picture.isNull()) continue;
            op.kind = TPageOp::Image;
            op.image = it.Picture;
            break;
        case TItemKind::SysData: {
            op.kind = TPageOp::Text;
            std::string value;
            switch (it.SysKind) {
            case TSysKind::PageNumber: value = std::to_string(pageNo_); break;
            case TSysKind::PageCount: value = "{pages}"; op.sys = true; break;
            case TSysKind::PageDesc: value = "Página " + std::to_string(pageNo_) + " de {pages}"; op.sys = true; break;
            case TSysKind::DateTime: value = FormatDateTime(it.DisplayFormat.empty() ? "dd/mm/yyyy hh:nn" : it.DisplayFormat, printTime_); break;
            case TSysKind::Date: value = FormatDateTime(it.DisplayFormat.empty() ? "dd/mm/yyyy" : it.DisplayFormat, printTime_); break;
            case TSysKind::Time: value = FormatDateTime(it.DisplayFormat.empty() ? "hh:nn:ss" : it.DisplayFormat, printTime_); break;
            }
            op.text = QString::fromStdString(it.Caption + value);
            break;
        }
        default: {
            op.kind = TPageOp::Text;
            op.text = QString::fromStdString(it.TextFor(*this, band));
            op.wrap = it.Stretch || it.Kind() == TItemKind::Memo || it.Kind() == TItemKind::DBMemo;
            if (it.Stretch) {
                op.h = std::max(op.h, TextHeight(it.Font, op.text, it.Width) * kUnit);
            } else if (FitTexts) {
                FitText(lay.page->ops, std::move(op));
                continue;
            }
            break;
        }
        }
        lay.page->ops.push_back(std::move(op));
    }
    lay.y += height;
}

void TReport::LayoutBand(Layout& lay, TReportBand& band, TQuery* data, bool allowBreak)
{
    if (!band.DataSet) band.DataSet = data;
    if (band.BeforePrint) band.BeforePrint(band);
    if (!band.Visible) return;
    bool newPage = false;
    if (allowBreak && band.NewPageBefore && !lay.pageEmpty) {
        EndPage(lay, false);
        StartPage(lay);
        newPage = true;
    }
    double h = BandHeight(band, data);
    if (allowBreak && !lay.inFooter && lay.y + h > lay.bottom + 1e-9 && !lay.pageEmpty) {
        EndPage(lay, false);
        StartPage(lay);
        newPage = true;
    }
    if (newPage) {
        // Page-dependent texts (page and book numbers) see the new page.
        if (band.BeforePrint) band.BeforePrint(band);
        if (!band.Visible) return;
        h = BandHeight(band, data);
    }
    PlaceBand(lay, band, data, h);
    if (allowBreak) lay.pageEmpty = false;
    for (TSubReport& sub : band.SubReports()) {
        if (!sub.DataSet || !sub.DataSet->Active()) continue;
        // Each run of a list starts its own sums and counts.
        for (TReportBand* b : {sub.Header, sub.Detail, sub.Footer}) {
            if (!b) continue;
            if (!b->DataSet) b->DataSet = sub.DataSet;
            for (auto& it : b->Items())
                if (it->Kind() == TItemKind::Calc && !it->ResetGroup) { it->sum_ = 0; it->count_ = 0; }
        }
        if (sub.Header) LayoutBand(lay, *sub.Header, sub.DataSet);
        for (sub.DataSet->First(); !sub.DataSet->Eof(); sub.DataSet->Next()) {
            Accumulate(sub.DataSet);
            if (sub.Detail) LayoutBand(lay, *sub.Detail, sub.DataSet);
        }
        if (sub.Footer) LayoutBand(lay, *sub.Footer, sub.DataSet);
    }
    if (band.AfterPrint) band.AfterPrint(band);
}

void TReport::Accumulate(TQuery* data)
{
    ForEachItem([&](TReportBand& b, TReportItem& it) {
        if (it.Kind() != TItemKind::Calc) return;
        TQuery* ds = it.DataSet ? it.DataSet : (b.DataSet ? b.DataSet : DataSet);
        if (ds != data) return;
        ++it.count_;
        if (it.CalcKind == TCalcKind::Sum && !it.FieldName.empty()) {
            Variant v = data->FieldByName(it.FieldName).Value();
            if (!v.IsNull()) it.sum_ += v.AsDouble();
        }
    });
}

void TReport::ResetCalcs(TReportGroup* group)
{
    ForEachItem([&](TReportBand&, TReportItem& it) {
        if (it.Kind() == TItemKind::Calc && it.ResetGroup == group) { it.sum_ = 0; it.count_ = 0; }
    });
}

std::string TReport::GroupKey(TReportGroup& g) const
{
    if (g.KeyFunction) return g.KeyFunction();
    if (!DataSet || g.FieldName.empty()) return "";
    return DataSet->FieldByName(g.FieldName).Value().AsString();
}

void TReport::Prepare()
{
    Application().EnsureQt();  // fonts need the GUI application
    pages_.clear();
    previousRow_.clear();
    usePrevious_.clear();
    printTime_ = Now();
    pageNo_ = 0;
    ResetCalcs(nullptr);
    for (auto& g : groups_) ResetCalcs(g.get());
    if (BeforePrint) BeforePrint(*this);
    for (auto& [k, b] : bands_) if (!b->DataSet) b->DataSet = DataSet;
    for (auto& g : groups_) {
        if (!g->Header->DataSet) g->Header->DataSet = DataSet;
        if (!g->Footer->DataSet) g->Footer->DataSet = DataSet;
    }

    Layout lay;
    StartPage(lay);
    TReportBand& title = *bands_[TBandKind::Title];
    if (title.Visible) LayoutBand(lay, title, DataSet);
    TReportBand& colHeader = *bands_[TBandKind::ColumnHeader];
    if (colHeader.Visible) LayoutBand(lay, colHeader, DataSet, false);
    for (TReportBand* child : titleChildren_)
        if (child->Visible) LayoutBand(lay, *child, DataSet);

    TReportBand& detail = *bands_[TBandKind::Detail];
    bool hasData = DataSet && DataSet->Active();
    if (hasData) {
        DataSet->First();
        size_t n = groups_.size();
        bool first = true;
        auto snapshot = [&] {
            auto& row = previousRow_[DataSet];
            row.clear();
            for (int i = 0; i < DataSet->FieldCount(); ++i)
                row.emplace_back(DataSet->Fields(i).FieldName(), DataSet->Fields(i).Value());
        };
        while (!DataSet->Eof()) {
            // Outermost group whose key changed opens headers from there inwards.
            size_t level = n;
            for (size_t i = 0; i < n; ++i) {
                std::string key = GroupKey(*groups_[i]);
                if (first || key != groups_[i]->key_) { level = i; break; }
            }
            if (!first && level < n) {
                usePrevious_[DataSet] = true;
                for (size_t i = n; i-- > level;) LayoutBand(lay, *groups_[i]->Footer, DataSet);
                usePrevious_[DataSet] = false;
            }
            for (size_t i = level; i < n; ++i) {
                TReportGroup& g = *groups_[i];
                g.key_ = GroupKey(g);
                ResetCalcs(&g);
                // The first group shares the page with the title.
                if (g.NewPage && !first && !lay.pageEmpty) { EndPage(lay, false); StartPage(lay); }
                LayoutBand(lay, *g.Header, DataSet);
            }
            first = false;
            Accumulate(DataSet);
            if (detail.Visible) LayoutBand(lay, detail, DataSet);
            snapshot();
            DataSet->Next();
        }
        if (!first) {
            usePrevious_[DataSet] = true;
            for (size_t i = n; i-- > 0;) LayoutBand(lay, *groups_[i]->Footer, DataSet);
            usePrevious_[DataSet] = false;
        }
    }
    TReportBand& summary = *bands_[TBandKind::Summary];
    if (summary.Visible) LayoutBand(lay, summary, DataSet);
    EndPage(lay, true);

    // Resolve the page count now that it is known.
    QString total = QString::number(pages_.size());
    for (auto& p : pages_)
        for (auto& op : p.ops)
            if (op.sys) { op.text.replace("{pages}", total); op.sys = false; }
    prepared_ = true;
}

std::vector<std::string> TReport::PageTexts() const
{
    std::vector<std::string> out;
    for (auto& p : pages_) {
        std::string s;
        for (auto& op : p.ops)
            if (op.kind == TPageOp::Text) { s += op.text.toStdString(); s += '\n'; }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace korvo
