#include "apuracao/U_ApuracaoIcmsIPIDetalheBlocoK.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace korvo {

namespace {

struct Registro { const char* nome; bool simplificado; bool saldos; };

const Registro kRegistros[] = {
    {"K100 Período de Apuração do ICMS/IPI", true, true},
    {"K200 Estoque Escriturado", true, true},
    {"K210 Desmontagem de mercadorias - Item de Origem", false, false},
    {"K215 Desmontagem de mercadorias - Item de Destino", false, false},
    {"K220 Outras Movimentações Internas entre Mercadorias", true, false},
    {"K230 Itens Produzidos", true, false},
    {"K235 Insumos Consumidos", false, false},
    {"K250 Industrialização Efetuada por Terceiros - Itens Produzidos", true, false},
    {"K255 Industrialização em Terceiros - Insumos Consumidos", false, false},
    {"K260 Reprocessamento/Reparo de Produto/Insumo", false, false},
    {"K265 Reprocessamento/Reparo - Mercadorias Consumidas e/ou Retornadas", false, false},
    {"K270 Correção de Apontamento dos Registros K210, K220, K230, K250, K260, K291, K292, K301 e K302", true, false},
    {"K275 Correção de Apontamento e Retorno de Insumos dos Registros K215, K220,K235, K255 e K265", false, false},
    {"K280 Correção de Apontamento - Estoque Escriturado", true, false},
    {"K290 Produção Conjunta - Ordem de Produção", true, false},
    {"K291 Produção Conjunta - Itens Produzidos", true, false},
    {"K292 Produção Conjunta - Insumos Consumidos", false, false},
    {"K300 Produção Conjunta - Industrialização Efetuada por Terceiros", true, false},
    {"K301 Produção Conjunta - Industrialização Efetuada por Terceiros - Itens Produzidos", true, false},
    {"K302 Produção Conjunta - Industrialização Efetuada por Terceiros - Insumos  Consumidos", false, false},
};

QTableWidgetItem* Celula(const char* texto)
{
    auto* i = new QTableWidgetItem(QString::fromUtf8(texto));
    i->setFlags(Qt::ItemIsEnabled);
    return i;
}

} // namespace

TF_ApuracaoIcmsIPIDetalheBlocoK::TF_ApuracaoIcmsIPIDetalheBlocoK(QWidget* owner)
    : TFilter5(owner, "F_ApuracaoIcmsIPIDetalheBlocoK")
{
    SetCaption("Detalhes Bloco K");
    resize(760, 560);
    SpeedButton2->hide();
    korvo::SetCaption(SpeedButton1, "&Sair");
    auto* layout = new QVBoxLayout(Client());
    grdRegistros = new QTableWidget(static_cast<int>(std::size(kRegistros)), 4, Client());
    grdRegistros->setObjectName("grdRegistros");
    grdRegistros->setHorizontalHeaderLabels({QString::fromUtf8("Registro"), QString::fromUtf8("Completo"),
                                             QString::fromUtf8("Simplificados"), QString::fromUtf8("Saldos")});
    int r = 0;
    for (const Registro& k : kRegistros) {
        grdRegistros->setItem(r, 0, Celula(k.nome));
        grdRegistros->setItem(r, 1, Celula("Sim"));
        grdRegistros->setItem(r, 2, Celula(k.simplificado ? "Sim" : "Não"));
        grdRegistros->setItem(r, 3, Celula(k.saldos ? "Sim" : "Não"));
        ++r;
    }
    grdRegistros->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(grdRegistros);
}

} // namespace korvo
