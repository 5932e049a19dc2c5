#include "apuracao/U_Documentos_Inconsistentes.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "frame/U_RotinasBancoGrid.h"
#include "ui/Application.h"
#include "ui/Grid.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

TF_Documentos_Inconsistentes::TF_Documentos_Inconsistentes(TF_ApuracaoIcmsIPIDetalhe* periodo)
    : TF_Print_Form5(periodo, "F_Documentos_Inconsistentes"), periodo_(periodo)
{
    SetCaption("Documentos Inconsistentes");
    resize(1000, 500);
    B_Visualiza->hide();
    B_Imprime->hide();
    Q_DocumentosInconsistentes.SQL().SetText(
        "SELECT d.tipo, d.origem, d.codigo_empresa, d.bloco_efd, d.pdv, d.modelo, d.especie, d.serie, d.documento,\n"
        "       d.forma_emissao, d.data_emissao, d.data_saida_entrada, d.descricao_inconsistencia, d.situacao, d.apuracao\n"
        "  FROM pkg_inconsistencia_fiscal.ppl_inconsistencia_fiscal(:P_CODIGO_EMPRESA, :P_DATA_INICIAL,\n"
        "       :P_DATA_FINAL) d\n"
        " WHERE d.apuracao = 'ICMS/IPI'");
    upd_DocumentosInconsistentes.ModifySQL.SetText("/* somente leitura */");
    upd_DocumentosInconsistentes.InsertSQL.SetText("/* somente leitura */");
    upd_DocumentosInconsistentes.DeleteSQL.SetText("/* somente leitura */");
    Q_DocumentosInconsistentes.CachedUpdates = true;
    Q_DocumentosInconsistentes.UpdateObject = &upd_DocumentosInconsistentes;
    Q_DocumentosInconsistentes.BeforeOpen = [this](TQuery&) { Q_DocumentosInconsistentesBeforeOpen(); };
    DS_DocumentosInconsistentes = new TDataSource(this, "DS_DocumentosInconsistentes", &Q_DocumentosInconsistentes);

    cxGrid2 = new TDBGrid(this, "cxGrid2", DS_DocumentosInconsistentes);
    cxGrid2->View()->setObjectName("DBTVDocInconsistentes");
    cxGrid2->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid2->View()->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid2->SetColumns({
        Coluna("TIPO", "Tipo", true), Coluna("ORIGEM", "Origem", true), Coluna("CODIGO_EMPRESA", "Empresa", true),
        Coluna("BLOCO_EFD", "Bloco EFD", true), Coluna("PDV", "PDV", true), Coluna("MODELO", "Mod", true),
        Coluna("ESPECIE", "Esp.", true), Coluna("SERIE", "Série", true), Coluna("DOCUMENTO", "Documento", true),
        Coluna("FORMA_EMISSAO", "Modo", true), Coluna("DATA_EMISSAO", "Emissão", true),
        Coluna("DATA_SAIDA_ENTRADA", "Saída", true),
        Coluna("DESCRICAO_INCONSISTENCIA", "Descrição Inconsistência", true),
    });
    cxGrid2->SetReadOnly(true);
    if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(1, cxGrid2, 1);
    B_Exportar->show();
    connect(B_Exportar, &QToolButton::clicked, this, [this] {
        Application().Guard([this] {
            if (Q_DocumentosInconsistentes.Active() && !Q_DocumentosInconsistentes.IsEmpty())
                ExportaGridExcel(*cxGrid2->View());
        });
    });
}

TF_Documentos_Inconsistentes::~TF_Documentos_Inconsistentes() { Q_DocumentosInconsistentes.BeforeOpen = nullptr; }

void TF_Documentos_Inconsistentes::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    Q_DocumentosInconsistentes.Close();
    Q_DocumentosInconsistentes.Open();
}

void TF_Documentos_Inconsistentes::Q_DocumentosInconsistentesBeforeOpen()
{
    // the current row of the period list
    TQuery& m = periodo_->Lista->MainTable;
    Q_DocumentosInconsistentes.ParamByName("P_CODIGO_EMPRESA").SetValue(m.FieldByName("CODIGO_EMPRESA").Value());
    Q_DocumentosInconsistentes.ParamByName("P_DATA_INICIAL").SetValue(m.FieldByName("DATA_INICIAL").Value());
    Q_DocumentosInconsistentes.ParamByName("P_DATA_FINAL").SetValue(m.FieldByName("DATA_FINAL").Value());
}

} // namespace korvo
