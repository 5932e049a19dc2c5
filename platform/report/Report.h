#pragma once
#include "core/Variant.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace korvo {

class TQuery;
class TReport;
class TReportBand;
class TReportGroup;

// Geometry of reports is in millimetres; pages are A4.
enum class TOrientation { Portrait, Landscape };
enum class TAlign { Left, Center, Right };

struct TReportFont {
    std::string family = "DejaVu Sans";
    double size = 8;       // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class TItemKind { Label, DBText, Memo, DBMemo, Calc, SysData, Image, Line, Rect };
enum class TCalcKind { Sum, Count };
enum class TSysKind { PageNumber, PageCount, PageDesc, DateTime, Date, Time };

// One element of a band.
class TReportItem {
public:
    TReportItem(TItemKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    TItemKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }

    double Left = 0, Top = 0, Width = 20, Height = 4;  // mm within the band
    bool Visible = true;
    TReportFont Font;
    TAlign Alignment = TAlign::Left;
    unsigned Color = 0x000000;      // text or line colour, 0xRRGGBB
    bool Stretch = false;           // memo grows with its text, and its band with it
    std::string Caption;            // label and memo text; SysData: text before the value
    std::string FieldName;          // DBText, DBMemo, Calc
    TQuery* DataSet = nullptr;      // data of the band when unset
    std::string DisplayFormat;      // numbers "#,0.00", dates "dd/mm/yyyy", texts "99.999;0;_"
    TCalcKind CalcKind = TCalcKind::Sum;
    TReportGroup* ResetGroup = nullptr;  // Calc: restarts at this group's header; report-wide when unset
    TSysKind SysKind = TSysKind::PageNumber;
    QImage Picture;                 // Image: drawn stretched to the item's box
    double PenWidth = 0.2;          // Line, Rect (mm)

    // The text that the item shows for the current data (not for SysData).
    std::string TextFor(const TReport& report, const TReportBand& band) const;

private:
    friend class TReport;
    TItemKind kind_;
    std::string name_;
    double sum_ = 0;
    long count_ = 0;
};

enum class TBandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

class TReportBand;

// A list printed inside a band, after the band's own items: one detail band
// per row of its data set, between an optional header and footer.
struct TSubReport {
    TQuery* DataSet = nullptr;
    TReportBand* Header = nullptr;
    TReportBand* Detail = nullptr;
    TReportBand* Footer = nullptr;
};

class TReportBand {
public:
    TReportBand(TBandKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    TBandKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }

    double Height = 6;               // mm
    bool Visible = true;
    bool NewPageBefore = false;      // starts on a fresh page (unless the page is still empty)
    TQuery* DataSet = nullptr;       // set by the report for its own bands
    // Runs before the band is laid out: may change visibility and texts.
    std::function<void(TReportBand&)> BeforePrint;
    std::function<void(TReportBand&)> AfterPrint;

    TReportItem& AddLabel(const std::string& name, const std::string& caption, double left, double top,
                          double width, double height = 4);
    TReportItem& AddDBText(const std::string& name, const std::string& field, double left, double top,
                           double width, double height = 4);
    TReportItem& AddMemo(const std::string& name, const std::string& text, double left, double top,
                         double width, double height = 4);
    TReportItem& AddDBMemo(const std::string& name, const std::string& field, double left, double top,
                           double width, double height = 4);
    TReportItem& AddCalc(const std::string& name, TCalcKind kind, const std::string& field, double left,
                         double top, double width, double height = 4);
    TReportItem& AddSysData(const std::string& name, TSysKind kind, double left, double top, double width,
                            double height = 4);
    TReportItem& AddImage(const std::string& name, double left, double top, double width, double height);
    TReportItem& AddLine(const std::string& name, double left, double top, double width, double height = 0);
    TReportItem& AddRect(const std::string& name, double left, double top, double width, double height);
    TReportItem& Add(std::unique_ptr<TReportItem> item);
    void Remove(const std::string& name);

    TReportItem* FindItem(const std::string& name);
    TReportItem& Item(const std::string& name);  // Exception when missing
    const std::vector<std::unique_ptr<TReportItem>>& Items() const { return items_; }
    std::vector<TSubReport>& SubReports() { return subReports_; }

private:
    TBandKind kind_;
    std::string name_;
    std::vector<std::unique_ptr<TReportItem>> items_;
    std::vector<TSubReport> subReports_;
};

// A break on the value of a field (or of a key function) of the report's data.
class TReportGroup {
public:
    explicit TReportGroup(std::string fieldName) : FieldName(std::move(fieldName)) {}
    std::string FieldName;
    std::function<std::string()> KeyFunction;  // used instead of the field when set
    bool NewPage = false;                      // each group starts on a fresh page
    std::unique_ptr<TReportBand> Header;
    std::unique_ptr<TReportBand> Footer;
private:
    friend class TReport;
    std::string key_;
};

// One laid-out drawing operation of a prepared page (units: 0.1 mm).
struct TPageOp {
    enum Kind { Text, Line, Rect, Image } kind = Text;
    double x = 0, y = 0, w = 0, h = 0;
    QString text;
    TReportFont font;
    TAlign align = TAlign::Left;
    bool wrap = false;
    unsigned color = 0;
    double pen = 2;
    QImage image;
    bool sys = false;      // text holds "{page}" / "{pages}" placeholders
    std::string itemName;  // the item that produced the op
};

struct TPreparedPage {
    TOrientation orientation = TOrientation::Portrait;
    std::vector<TPageOp> ops;
};

// A banded report: title, page header and footer, column header, groups,
// detail, summary. Prepare lays out all pages; the pages are then drawn to
// the screen, a printer or a PDF file.
class TReport {
public:
    TReport();
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    std::string Title = "Relatório";
    TOrientation Orientation = TOrientation::Portrait;
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;  // mm
    TQuery* DataSet = nullptr;
    bool PrintIfEmpty = true;
    bool PageFooterOnLastPage = true;
    bool PageHeaderOnFirstPage = true;
    // Every text stays inside its item's box (items that stretch keep growing): a text that
    // fits is placed as it is; one that does not is broken into lines at word boundaries (a
    // word wider than the box anywhere) when the box holds more than one line, and the lines
    // below the box and the characters beyond its width are left out. Each line so placed is
    // an op of its own. Forms printed on preprinted or fixed boxes (bank slips) turn it on.
    bool FitTexts = false;
    std::function<void(TReport&)> BeforePrint;

    TReportBand& Band(TBandKind kind);  // title, page header and footer, column header, detail, summary
    TReportBand* FindBand(const std::string& name);
    TReportGroup& AddGroup(const std::string& fieldName);  // outer groups first
    const std::vector<std::unique_ptr<TReportGroup>>& Groups() const { return groups_; }
    // A free-standing band, owned by the report, for sub-reports.
    TReportBand& NewBand(TBandKind kind, const std::string& name);
    // A band printed once, whatever the data, after the title and column
    // header (a sub-detail of the title); children print in the order added.
    TReportBand& AddTitleChild(const std::string& name);
    TReportItem* FindItem(const std::string& name);
    TReportItem& Item(const std::string& name);  // Exception when missing

    double PageWidth() const { return Orientation == TOrientation::Portrait ? 210 : 297; }
    double PageHeight() const { return Orientation == TOrientation::Portrait ? 297 : 210; }
    double PrintableWidth() const { return PageWidth() - MarginLeft - MarginRight; }

    // Lays out every page; the data sets are read from their first row.
    void Prepare();
    bool Prepared() const { return prepared_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const TPreparedPage& Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    int AbsolutePageNo() const { return pageNo_; }  // while preparing: the page being laid out
    TDateTime PrintDateTime() const { return printTime_; }

    // Draws one prepared page (0-based) with the painter's current transform
    // mapping 0.1 mm units; the painter's device decides the resolution.
    void DrawPage(QPainter& painter, int index) const;
    // Writes all pages to a PDF file (EInOutError when the file cannot be written).
    void ExportToPdf(const std::string& path);
    // Prints the pages to a paged device (a printer or a PDF writer).
    void PrintTo(QPagedPaintDevice& device, int fromPage = 1, int toPage = 0);
    // The text of every page, for tests and searching.
    std::vector<std::string> PageTexts() const;

    // The value of a field for the band's data (the row before a group break
    // while its footers print).
    Variant FieldValue(TQuery* dataSet, const std::string& field) const;

private:
    struct Layout;
    void LayoutBand(Layout& lay, TReportBand& band, TQuery* data, bool allowBreak = true);
    void PlaceBand(Layout& lay, TReportBand& band, TQuery* data, double height);
    double BandHeight(TReportBand& band, TQuery* data) const;
    void StartPage(Layout& lay);
    void EndPage(Layout& lay, bool last);
    void Accumulate(TQuery* data);
    void ResetCalcs(TReportGroup* group);
    void ForEachItem(const std::function<void(TReportBand&, TReportItem&)>& fn);
    std::string GroupKey(TReportGroup& g) const;

    std::map<TBandKind, std::unique_ptr<TReportBand>> bands_;
    std::vector<std::unique_ptr<TReportGroup>> groups_;
    std::vector<std::unique_ptr<TReportBand>> freeBands_;
    std::vector<TReportBand*> titleChildren_;
    std::vector<TPreparedPage> pages_;
    bool prepared_ = false;
    int pageNo_ = 0;
    TDateTime printTime_;
    std::map<const TQuery*, std::vector<std::pair<std::string, Variant>>> previousRow_;
    std::map<const TQuery*, bool> usePrevious_;
};

// Display formatting shared by the report and the exports.
// Number masks may have sections "positive;negative;zero".
std::string FormatNumberMask(const std::string& mask, double v);
// Text masks as "99.999.999/9999-99;0;_": 9, 0, A, L, # take the next character
// of the value; other characters are literals.
std::string ApplyEditMask(const std::string& mask, const std::string& value);
std::string FormatVariant(const Variant& v, const std::string& displayFormat);

} // namespace korvo
