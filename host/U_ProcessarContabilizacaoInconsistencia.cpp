#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Grid.h"

namespace korvo {

std::function<void(TF_ProcessarContabilizacaoInconsistencia&)> TF_ProcessarContabilizacaoInconsistencia::ImprimeRelatorio;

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
    pplbEmpresa = sEmpresaContabil;
    pplbPeriodo = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    if (!ImprimeRelatorio) return;
    RelatorioBeforePrint();
    ImprimeRelatorio(*this);
}

} // namespace korvo
