// The period window: the "Detalhes" labels of the summaries and the
// adjustment entry lists they open.
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoICMSCadHistorico.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "ui/Application.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>

#include <memory>

namespace korvo {

namespace {

// A summary row whose id the list takes; none for the period's own amounts.
enum class TResumo { Periodo, ST, DIFAL, FCP };

struct TDetalheAjuste {
    const char* rotulo;
    const char* tipo;
    const char* detalhe;
    TResumo resumo;
};

const TDetalheAjuste kDetalhes[] = {
    {"Label15", "ICMS", "Outros Débitos - ICMS", TResumo::Periodo},
    {"Label16", "ICMS", "Estorno de Créditos - ICMS", TResumo::Periodo},
    {"Label1", "ICMS", "Outros Créditos - ICMS", TResumo::Periodo},
    {"Label2", "ICMS", "Estorno de Débitos - ICMS", TResumo::Periodo},
    {"Label10", "ICMS", "Deduções - ICMS", TResumo::Periodo},
    {"Label32", "ICMS", "Valores recolhidos ou a recolher extra-apuração - ICMS", TResumo::Periodo},
    {"Label17", "IPI", "Outros Débitos - IPI", TResumo::Periodo},
    {"Label18", "IPI", "Estorno de Créditos - IPI", TResumo::Periodo},
    {"Label20", "IPI", "Outros Créditos - ICMS IPI", TResumo::Periodo},
    {"Label21", "IPI", "Estorno de Débitos - IPI", TResumo::Periodo},
    {"Label22", "IPI", "Deduções - IPI", TResumo::Periodo},
    {"lblDetalheDebitosST", "ST", "Outros Débitos - ICMS ST", TResumo::ST},
    {"lblDetalheEstornoCreditoST", "ST", "Estorno de Créditos - ICMS ST", TResumo::ST},
    {"lblDetalheCreditosST", "ST", "Outros Créditos - ICMS ST", TResumo::ST},
    {"lblDetalheEstornoCreditosST", "ST", "Estorno de Débitos - ICMS ST", TResumo::ST},
    {"lblDetalheDeducoesST", "ST", "Deduções - ICMS ST", TResumo::ST},
    {"Lbl_DetalheExtraApuracaoSt", "ST", "Valores recolhidos ou a recolher extra-apuração - ICMS-ST", TResumo::ST},
    {"lblDetalheDebitoDIFAL", "DIFAL", "Outros Débitos - DIFAL", TResumo::DIFAL},
    {"lblDetalheEstornoCreditoDIFAL", "DIFAL", "Estorno de Créditos - DIFAL", TResumo::DIFAL},
    {"lblDetalheOutrosCreditosDIFAL", "DIFAL", "Outros Créditos - DIFAL", TResumo::DIFAL},
    {"lblDetalheEstornoDebitoDIFAL", "DIFAL", "Estorno de Débitos - DIFAL", TResumo::DIFAL},
    {"lblDetalheDeducoesDIFAL", "DIFAL", "Deduções - DIFAL", TResumo::DIFAL},
    {"Label27", "FCP", "Outros Débitos - FCP", TResumo::FCP},
    {"Label28", "FCP", "Estorno de Créditos - FCP", TResumo::FCP},
    {"Label29", "FCP", "Outros Créditos - FCP", TResumo::FCP},
    {"Label30", "FCP", "Estorno de Débitos - FCP", TResumo::FCP},
    {"Label31", "FCP", "Deduções - FCP", TResumo::FCP},
};

} // namespace

void TF_ApuracaoIcmsIPIDetalhe::LigaDetalhesAjustes()
{
    // The ST, DIFAL and FCP pages get their labels under the UF grid.
    struct Pagina { QWidget* page; TResumo resumo; };
    for (Pagina p : {Pagina{TabICMSST, TResumo::ST}, Pagina{TabDIFAL, TResumo::DIFAL}, Pagina{TabFCP, TResumo::FCP}}) {
        auto* linha = new QHBoxLayout;
        for (const TDetalheAjuste& d : kDetalhes) {
            if (d.resumo != p.resumo) continue;
            std::string texto = d.detalhe;
            texto = "Detalhes " + texto.substr(0, texto.find(" - "));
            auto* l = new QLabel(QString::fromUtf8(texto.c_str()), p.page);
            l->setObjectName(d.rotulo);
            linha->addWidget(l);
            if (std::string(d.rotulo) == "Lbl_DetalheExtraApuracaoSt") l->hide();
        }
        linha->addStretch(1);
        if (auto* box = qobject_cast<QBoxLayout*>(p.page->layout())) box->addLayout(linha);
    }
    for (const TDetalheAjuste& d : kDetalhes) {
        auto* l = findChild<QLabel*>(d.rotulo);
        if (!l) continue;
        std::string rotulo = d.rotulo;
        MakeLink(l, [this, rotulo] { DetalheAjusteClick(rotulo); });
    }
}

void TF_ApuracaoIcmsIPIDetalhe::DetalheAjusteClick(const std::string& rotulo)
{
    const TDetalheAjuste* d = nullptr;
    for (const TDetalheAjuste& x : kDetalhes)
        if (rotulo == x.rotulo) d = &x;
    if (!d) return;
    GravaPeriodoEmEdicao();
    TQuery& m = Lista->MainTable;
    const int empresa = m.FieldByName("CODIGO_EMPRESA").AsInteger();
    const int periodo = m.FieldByName("ID_APURACAO_ICMS").AsInteger();
    TQuery* resumo = nullptr;
    const char* campo = nullptr;
    switch (d->resumo) {
    case TResumo::Periodo: break;
    case TResumo::ST: resumo = &Q_ResumoIcmsST; campo = "ID_APURACAO_ICMS_ST"; break;
    case TResumo::DIFAL: resumo = &Q_ResumoDIFAL; campo = "ID_APURACAO_DIFAL"; break;
    case TResumo::FCP: resumo = &Q_ResumoFCP; campo = "ID_APURACAO_DIFAL"; break;
    }
    int id = periodo;
    if (resumo) id = resumo->Active() && !resumo->IsEmpty() ? resumo->FieldByName(campo).AsInteger() : 0;
    {
        auto lista = std::make_unique<TF_ApuracaoICMSCadHistorico>(nullptr, d->tipo, d->detalhe, empresa, id, 0);
        if (resumo) lista->SetMainIdApuracaoICMS(periodo);
        lista->ShowModal();
    }
    if (!resumo) {
        AbreResumo();
        return;
    }
    if (resumo->Editing()) resumo->Cancel();
    resumo->Close();
    resumo->Open();
    if (!resumo->IsEmpty()) resumo->Edit();
}

} // namespace korvo
