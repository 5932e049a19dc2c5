#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "report/ReportViewer.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Grid.h"

namespace korvo {

namespace {

// "Relação Inconsistências Contabilização" on A4 over the window's query.
std::unique_ptr<TReport> CriaRelatorio(TQuery& dados, TReportItem*& empresa, TReportItem*& periodo)
{
    auto r = std::make_unique<TReport>();
    r->Title = "Relação Inconsistências Contabilização";
    r->DataSet = &dados;
    r->MarginLeft = r->MarginRight = r->MarginTop = 6.35;
    r->MarginBottom = 19.05;
    TReportBand& cab = r->Band(TBandKind::PageHeader);
    cab.Height = 26;
    TReportItem& titulo = cab.AddLabel("ppLabelTitulo", "Relação Inconsistências Contabilização", 0, 1, 197, 7);
    titulo.Font.size = 14;
    titulo.Font.bold = true;
    titulo.Alignment = TAlign::Center;
    cab.AddLabel("ppLabelEmpresa", "Empresa:", 0, 10, 18);
    empresa = &cab.AddLabel("pplbEmpresa", "", 19, 10, 120);
    cab.AddLabel("ppLabelPeriodo", "Período:", 0, 15, 18);
    periodo = &cab.AddLabel("pplbPeriodo", "", 19, 15, 120);
    struct Coluna { const char* titulo; const char* campo; double esquerda, largura; bool direita; };
    const Coluna colunas[] = {{"Empresa", "CODIGO_EMPRESA", 0, 14, true}, {"Espécie", "ESPECIE", 16, 20, false},
                              {"Data", "DATA", 38, 18, false},           {"Chave", "CHAVE", 58, 18, true},
                              {"Documento", "DOCUMENTO", 78, 24, false}, {"Descrição", "DESCRICAO_ERRO", 104, 93, false}};
    TReportBand& det = r->Band(TBandKind::Detail);
    det.Height = 5;
    for (const Coluna& c : colunas) {
        TReportItem& t = cab.AddLabel(std::string("ppLabel") + c.campo, c.titulo, c.esquerda, 21, c.largura);
        t.Font.bold = true;
        if (c.direita) t.Alignment = TAlign::Right;
        TReportItem& v = std::string(c.campo) == "DESCRICAO_ERRO"
                             ? det.AddDBMemo("ppDBMemo" + std::string(c.campo), c.campo, c.esquerda, 0.5, c.largura)
                             : det.AddDBText("ppDBText" + std::string(c.campo), c.campo, c.esquerda, 0.5, c.largura);
        if (c.direita) v.Alignment = TAlign::Right;
        if (std::string(c.campo) == "DATA") v.DisplayFormat = "dd/mm/yyyy";
        v.Stretch = std::string(c.campo) == "DESCRICAO_ERRO";
    }
    cab.AddLine("ppLineCabecalho", 0, 25.5, 197);
    TReportBand& rod = r->Band(TBandKind::PageFooter);
    rod.Height = 7;
    rod.AddLine("ppLineRodape", 0, 0.5, 197);
    rod.AddLabel("ppLabelSistema", "Korvo - Sistemas Corporativos - RB", 0, 1.5, 70);
    rod.AddLabel("ppLabelEmissao", "Emissão:", 100, 1.5, 14);
    rod.AddSysData("ppSystemDate", TSysKind::Date, 114, 1.5, 25).DisplayFormat = "dd/mm/yyyy";
    rod.AddLabel("ppLabelPagina", "Pag.:", 170, 1.5, 9);
    rod.AddSysData("ppSystemPage", TSysKind::PageNumber, 179, 1.5, 18);
    return r;
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner, const char* name)
    : TF_Single_Form5(owner, name)
{
    SetCaption("Inconsistências Contábeis");
    resize(885, 560);
    B_Imprime = Tool.AddButton("B_Imprime", "&Imprime", "Imprimir o relatório");
    Tool.Buttons->removeWidget(B_Imprime);
    Tool.Buttons->insertWidget(1, B_Imprime);  // before "&Sair"
    Q_Inconsistencia.SQL().SetText(
        "SELECT i.*, substr(i.descricao_erro, 1, 250) AS descricao\n"
        "  FROM korvo_fis.inconsistencia_contabilizacao i\n"
        " ORDER BY i.data, i.especie");
    DS_Inconsistencia = new TDataSource(this, "DS_Inconsistencia", &Q_Inconsistencia);
    cxGrid1 = new TDBGrid(Client(), "cxGrid1", DS_Inconsistencia);
    auto col = [](const char* field, const char* caption) {
        TColumn c;
        c.FieldName = field;
        c.Caption = caption;
        c.ReadOnly = true;
        return c;
    };
    std::vector<TColumn> cols = {col("codigo_empresa", "Empresa"), col("data", "Data"), col("chave", "Chave"),
                                 col("especie", "Espécie"), col("documento", "Documento"), col("descricao", "Descrição")};
    cols[0].Footer = TFooterKind::Count;
    cols[0].FooterFormat = "Total:";
    cxGrid1->SetColumns(cols);
    cxGrid1->SetReadOnly(true);
    auto* lay = new QVBoxLayout(Client());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(cxGrid1);
    Relatorio = CriaRelatorio(Q_Inconsistencia, pplbEmpresa, pplbPeriodo);
    Relatorio->BeforePrint = [this](TReport&) { RelatorioBeforePrint(); };
    OnClick(B_Imprime, [this] { B_ImprimeClick(); });
    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().AsDouble());
    sPeriodoContabil = DateToStr(DataHoraServidor()) + " a " + DateToStr(DataHoraServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    PrintReport(*Relatorio, this);
}

} // namespace korvo
