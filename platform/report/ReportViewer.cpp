#include "report/ReportViewer.h"

#include "report/Report.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

namespace korvo {

class TReportViewer::PageWidget : public QWidget {
public:
    explicit PageWidget(TReportViewer* v) : QWidget(v), viewer_(v) {}
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        TReport* r = viewer_->report_;
        if (!r || !viewer_->generated_ || r->PageCount() == 0) return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        double s = viewer_->Scale();
        p.scale(s, s);
        r->DrawPage(p, viewer_->page_);
    }
private:
    TReportViewer* viewer_;
};

TReportViewer::TReportViewer(QWidget* parent, const char* name) : QScrollArea(parent)
{
    if (name) setObjectName(name);
    pageWidget_ = new PageWidget(this);
    setWidget(pageWidget_);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Window);
    setWidgetResizable(false);
    Relayout();
}

void TReportViewer::SetReport(TReport* report)
{
    report_ = report;
    generated_ = false;
    page_ = 0;
    Relayout();
}

void TReportViewer::Generate()
{
    if (!report_) return;
    if (!generated_) {
        report_->Prepare();
        generated_ = true;
        page_ = 0;
        Relayout();
        emit PageChanged(AbsolutePageNo());
    }
    SetStatus("Página " + std::to_string(AbsolutePageNo()) + " de " + std::to_string(PageCount()));
}

int TReportViewer::PageCount() const { return report_ && generated_ ? report_->PageCount() : 0; }

double TReportViewer::Scale() const
{
    bool landscape = report_ && generated_ && report_->PageCount() > 0 &&
                     report_->Page(page_).orientation == TOrientation::Landscape;
    double pw = landscape ? 2970 : 2100, ph = landscape ? 2100 : 2970;
    // 100 % is the page's real size on a 96 dpi screen.
    double real = logicalDpiX() / 254.0;
    const int dead = 30;
    switch (zoomSetting_) {
    case TZoomSetting::PageWidth: return std::max(0.01, (viewport()->width() - dead) / pw);
    case TZoomSetting::WholePage:
        return std::max(0.01, std::min((viewport()->width() - dead) / pw, (viewport()->height() - dead) / ph));
    case TZoomSetting::Percent100: return real;
    case TZoomSetting::Percentage: return real * zoomPercent_ / 100.0;
    }
    return real;
}

void TReportViewer::SetZoomSetting(TZoomSetting z)
{
    zoomSetting_ = z;
    if (z == TZoomSetting::Percent100) zoomPercent_ = 100;
    Relayout();
}

void TReportViewer::SetZoomPercentage(int percent)
{
    zoomSetting_ = TZoomSetting::Percentage;
    zoomPercent_ = percent;
    Relayout();
}

void TReportViewer::Relayout()
{
    bool landscape = report_ && generated_ && report_->PageCount() > 0 &&
                     report_->Page(page_).orientation == TOrientation::Landscape;
    double s = Scale();
    pageWidget_->resize(std::max(1, int((landscape ? 2970 : 2100) * s)), std::max(1, int((landscape ? 2100 : 2970) * s)));
    pageWidget_->update();
}

void TReportViewer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    Relayout();
}

void TReportViewer::GotoPage(int pageNo)
{
    Generate();
    int count = PageCount();
    if (count == 0) return;
    int target = std::clamp(pageNo, 1, count) - 1;
    if (target != page_) {
        page_ = target;
        Relayout();
    }
    emit PageChanged(AbsolutePageNo());
    SetStatus("Página " + std::to_string(AbsolutePageNo()) + " de " + std::to_string(count));
}

void TReportViewer::FirstPage() { GotoPage(1); }
void TReportViewer::PriorPage() { GotoPage(AbsolutePageNo() - 1); }
void TReportViewer::NextPage() { GotoPage(AbsolutePageNo() + 1); }
void TReportViewer::LastPage() { Generate(); GotoPage(PageCount()); }

void TReportViewer::ScrollBy(int dx, int dy)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx * horizontalScrollBar()->singleStep());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy * verticalScrollBar()->singleStep());
}

bool TReportViewer::AtTop() const { return verticalScrollBar()->value() <= verticalScrollBar()->minimum(); }
bool TReportViewer::AtBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }
void TReportViewer::ScrollToTop() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }
void TReportViewer::ScrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void TReportViewer::SetStatus(const std::string& s)
{
    if (s == status_) return;
    status_ = s;
    emit StatusChanged(QString::fromStdString(s));
}

bool TReportViewer::Print()
{
    if (!report_) return false;
    Generate();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, PageCount());
    if (!ExecutePrintDialog(printer, this)) return false;
    SetStatus("Imprimindo...");
    int from = printer.fromPage(), to = printer.toPage();
    if (printer.printRange() != QPrinter::PageRange) { from = 1; to = 0; }
    report_->PrintTo(printer, from, to);
    SetStatus("Página " + std::to_string(AbsolutePageNo()) + " de " + std::to_string(PageCount()));
    return true;
}

bool PrintReport(TReport& report, QWidget* parent)
{
    report.Prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, report.PageCount());
    if (!ExecutePrintDialog(printer, parent)) return false;
    if (printer.printRange() == QPrinter::PageRange) report.PrintTo(printer, printer.fromPage(), printer.toPage());
    else report.PrintTo(printer);
    return true;
}

bool ExecutePrintDialog(QPrinter& printer, QWidget* parent, bool pageNumbers)
{
    DialogService& ds = DialogService::Instance();
    if (ds.Scripted()) {
        std::string file;
        if (!ds.TakeTextAnswer(file) || file.empty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        return true;
    }
    QPrintDialog dialog(&printer, parent ? parent : Application().Handle());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageNumbers);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace korvo
