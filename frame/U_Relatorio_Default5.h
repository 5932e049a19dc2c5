#pragma once
#include "report/Report.h"

namespace korvo {

// The report base of the frame's listings: company logo, title and a line
// on top of every page; the system's name, the print date and time and the
// page number at the bottom. Descendants add their bands.
class TF_Relatorio_Default5 : public TReport {
public:
    TF_Relatorio_Default5();

    TReportBand& QRBand2;  // page header
    TReportBand& QRBand4;  // page footer
    TReportItem& QRImage1;
    TReportItem& QRLabel1;
    TReportItem& QRShape2;
    TReportItem& QRLabel4;
    TReportItem& QRLabel5;
    TReportItem& QRSysData1;
    TReportItem& QRLabel6;
    TReportItem& QRSysData2;
    TReportItem& ShapeRodape;

    void QuickRepBeforePrint();
    void QRBand2BeforePrint();
    // Shows the report in the preview window.
    void Preview();

private:
    void CarregaLogotipo();
    bool logoLoaded_ = false;  // the image's tag: the logo is read once per report
};

} // namespace korvo
