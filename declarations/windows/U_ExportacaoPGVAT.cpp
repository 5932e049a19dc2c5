#include "declarations/windows/U_ExportacaoPGVAT.h"
#include "declarations/windows/U_RecusaDeclaracao.h"

#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "frame/dados/U_RotinasBanco.h"
#include "frame/U_Preview.h"
#include "report/Report.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

#include <QVBoxLayout>

#include <memory>

namespace korvo {

// ---- the window ------------------------------------------------------------

TF_ExportacaoPGVAT::TF_ExportacaoPGVAT(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial,
                                       TDateTime dataFinal, const std::string& caminhoArquivo)
    : TF_Print_Form5(AOwner, "F_ExportacaoPGVAT")
{
    SetCaption(LegendaComEmpresa("PGVAT Versão 1.0.0.2", Variant(CodigoEmpresa)));
    B_Imprime->setText(QString::fromUtf8("&Gerar Arquivo"));
    B_Imprime->setFixedWidth(110);  // the caption is wider than the base window's buttons
    B_Visualiza->hide();
    cxRadioGroup1 = new TRadioGroup(this, "cxRadioGroup1", "Finalidade do Arquivo",
                                    {"Remessa do Arquivo Original", "Remessa do Arquivo Substituto"});
    cxRadioGroup1->SetItemIndex(0);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, cxRadioGroup1);
    v_CodigoEmpresa = CodigoEmpresa;
    v_idApuracaoIcms = IdApuracao;
    v_DataInicial = dataInicial;
    v_DataFinal = dataFinal;
    v_caminhoArquivo = Trim(caminhoArquivo);
    Q_Inscricao = new TQuery();
    RB_Inscricao = new TReport();
    CriaRelatorio();
}

TF_ExportacaoPGVAT::~TF_ExportacaoPGVAT()
{
    delete RB_Inscricao;
    delete Q_Inscricao;
}

void TF_ExportacaoPGVAT::CriaRelatorio()
{
    TReport& r = *RB_Inscricao;
    r.Title = "Inconsistências";
    r.DataSet = Q_Inscricao;
    TReportGroup& g = r.AddGroup("TITULO");
    g.Header = std::make_unique<TReportBand>(TBandKind::GroupHeader, "ppGroupHeaderBand1");
    g.Header->Height = 12;
    g.Header->AddDBText("ppDBText_Titulo", "TITULO", 0, 0, 190, 5).Font.bold = true;
    g.Header->AddDBText("ppDBText_TituloCodigo", "TITULO_CODIGO", 0, 7, 25).Font.bold = true;
    g.Header->AddDBText("ppDBText_TituloNome", "TITULO_NOME", 27, 7, 90).Font.bold = true;
    g.Header->AddDBText("ppDBText_TituloInscricao", "TITULO_INSCRICAO", 119, 7, 45).Font.bold = true;
    g.Header->AddDBText("ppDBText_TituloUF", "TITULO_UF", 166, 7, 20).Font.bold = true;
    TReportBand& d = r.Band(TBandKind::Detail);
    d.Height = 5;
    d.AddDBText("ppDBText_Codigo", "CODIGO", 0, 0, 25);
    d.AddDBText("ppDBText_Nome", "NOME", 27, 0, 90);
    d.AddDBText("ppDBText_Inscricao", "INSCRICAO", 119, 0, 45);
    d.AddDBText("ppDBText_UF", "UF", 166, 0, 20);
    g.Footer = std::make_unique<TReportBand>(TBandKind::GroupFooter, "ppGroupFooterBand1");
    g.Footer->AddLabel("ppLabel_Total", "Numero de inconsistências encontradas: ", 0, 1, 70);
    TReportItem& soma = g.Footer->AddCalc("ppDBCalc_Total", TCalcKind::Sum, "QUANTIDADE", 72, 1, 20);
    soma.ResetGroup = &g;
    soma.DisplayFormat = "0";
}

void TF_ExportacaoPGVAT::B_ImprimeClick(QObject* Sender)
{
    TF_Print_Form5::B_ImprimeClick(Sender);
    TGeradorPGVAT g;
    g.Pedido.Empresa = v_CodigoEmpresa;
    g.Pedido.IdApuracaoIcms = v_idApuracaoIcms;
    g.Pedido.DataInicial = v_DataInicial;
    g.Pedido.DataFinal = v_DataFinal;
    g.Pedido.Arquivo = v_caminhoArquivo;
    g.Pedido.RegistrarArquivo = RegistrarArquivo;
    g.Opcoes.Finalidade = cxRadioGroup1->ItemIndex() == 1 ? 2 : 1;
    TResultadoPGVAT r;
    try {
        r = g.Executar();
    } catch (...) {
        MessageDlg("Erro ao tentar gerar o arquivo!", TMsgDlgType::Warning, mbOK);
        MostraFalha(std::current_exception());
    }
    if (MostraRecusa(r)) Abort();
    gerado_ = true;
    Q_Inscricao->Close();
    Q_Inscricao->SQL().SetText(SqlInconsistenciasPGVAT());
    Q_Inscricao->Open();
    if (!Q_Inscricao->IsEmpty() &&
        MessageDlg("O arquivo foi gerado com algumas Inconsistências! Deseja visualizá-las ?", TMsgDlgType::Information,
                   mbYes | mbNo) == mrYes) {
        auto* preview = new TF_Preview(this);
        preview->Execute(*RB_Inscricao);
        delete preview;
    }
    MessageDlg("Processamento Concluído!", TMsgDlgType::Information, mbOK);
    ShowNote(r.AvisoSobras);
}

} // namespace korvo
