#pragma once
#include <QScrollArea>

#include <string>

class QPrinter;

namespace korvo {

class TReport;

enum class TZoomSetting { PageWidth, WholePage, Percent100, Percentage };

// Shows the prepared pages of a report one at a time, zoomed.
class TReportViewer : public QScrollArea {
    Q_OBJECT
public:
    explicit TReportViewer(QWidget* parent = nullptr, const char* name = nullptr);

    void SetReport(TReport* report);
    TReport* Report() const { return report_; }
    // Lays the report out (once per assignment) so that the page count is known.
    void Generate();
    bool Generated() const { return generated_; }

    TZoomSetting ZoomSetting() const { return zoomSetting_; }
    void SetZoomSetting(TZoomSetting z);
    int ZoomPercentage() const { return zoomPercent_; }
    void SetZoomPercentage(int percent);  // also sets the setting to Percentage
    double Scale() const;                 // screen pixels per 0.1 mm

    int AbsolutePageNo() const { return page_ + 1; }
    int PageCount() const;
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GotoPage(int pageNo);  // out-of-range numbers go to the nearest page

    // Scrolling by the scroll bars' single steps.
    void ScrollBy(int dx, int dy);
    bool AtTop() const;
    bool AtBottom() const;
    void ScrollToTop();
    void ScrollToBottom();

    std::string Status() const { return status_; }
    // Prints through the print dialog; false when the dialog was cancelled.
    bool Print();

signals:
    void PageChanged(int pageNo);
    void StatusChanged(const QString& status);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    void SetStatus(const std::string& s);
    TReport* report_ = nullptr;
    bool generated_ = false;
    int page_ = 0;
    TZoomSetting zoomSetting_ = TZoomSetting::PageWidth;
    int zoomPercent_ = 100;
    std::string status_;
    class PageWidget;
    PageWidget* pageWidget_;
};

// The print dialog of the platform: asks for the printer and page range.
// Scripted (tests): a queued text answer names a PDF file to print into,
// an empty answer cancels.
bool ExecutePrintDialog(QPrinter& printer, QWidget* parent, bool pageNumbers = true);

// Lays a report out and prints it through the print dialog (the output
// device "Printer"); false when the dialog was cancelled.
bool PrintReport(TReport& report, QWidget* parent = nullptr);

} // namespace korvo
