#include "frame/U_Relatorio_Default5.h"

#include "frame/U_Preview.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Application.h"

#include <QImage>

namespace korvo {

namespace {
TReportBand& Header(TReport& r) { auto& b = r.Band(TBandKind::PageHeader); b.Height = 20; return b; }
TReportBand& Footer(TReport& r) { auto& b = r.Band(TBandKind::PageFooter); b.Height = 8; return b; }
} // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5()
    : QRBand2(Header(*this)),
      QRBand4(Footer(*this)),
      QRImage1(QRBand2.AddImage("QRImage1", 0, 0, 40, 16)),
      QRLabel1(QRBand2.AddLabel("QRLabel1", "Título do Relatório", 45, 5, 145, 8)),
      QRShape2(QRBand2.AddLine("QRShape2", 0, 18, 190)),
      QRLabel4(QRBand4.AddLabel("QRLabel4", " KORVO - Sistemas Corporativos", 0, 2, 70)),
      QRLabel5(QRBand4.AddLabel("QRLabel5", "Emissão:", 90, 2, 14)),
      QRSysData1(QRBand4.AddSysData("QRSysData1", TSysKind::DateTime, 104, 2, 32)),
      QRLabel6(QRBand4.AddLabel("QRLabel6", "Página:", 160, 2, 13)),
      QRSysData2(QRBand4.AddSysData("QRSysData2", TSysKind::PageNumber, 173, 2, 17)),
      ShapeRodape(QRBand4.AddLine("ShapeRodape", 0, 1, 190))
{
    Title = "Visualização";
    Orientation = TOrientation::Portrait;
    PageHeaderOnFirstPage = true;
    PageFooterOnLastPage = true;
    PrintIfEmpty = true;
    QRLabel1.Alignment = TAlign::Right;
    QRLabel1.Font.size = 14;
    QRSysData1.DisplayFormat = "dd/mm/yyyy hh:nn:ss";
    BeforePrint = [this](TReport&) { QuickRepBeforePrint(); };
    QRBand2.BeforePrint = [this](TReportBand&) { QRBand2BeforePrint(); };
}

void TF_Relatorio_Default5::QuickRepBeforePrint() { CarregaLogotipo(); }
void TF_Relatorio_Default5::QRBand2BeforePrint() { CarregaLogotipo(); }

void TF_Relatorio_Default5::CarregaLogotipo()
{
    if (logoLoaded_ || !QRImage1.Visible) return;
    logoLoaded_ = true;
    std::unique_ptr<QImage> logo = LogotipoEmpresa();
    QRImage1.Picture = logo ? *logo : QImage();
}

void TF_Relatorio_Default5::Preview()
{
    TF_Preview preview(Application().Handle());
    preview.setWindowState(Qt::WindowMaximized);
    preview.Execute(*this);
}

} // namespace korvo
