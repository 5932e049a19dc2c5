/*
 * Builds the DIME window and runs the generation of its file. The constructor lays out the
 * controls from the option table, fixes the company, assessment and month in Gerador.Pedido, and
 * makes one editable grid per quadro. Rows typed by the clerk live in those grids until the
 * generate button is pressed. B_VisualizaClick then has LeJanela copy the options and rows into
 * Gerador, calls Gerador.Executar and shows how it ended. The annual quadros 80 to 84 share one
 * index from 0 to 4, used for their grids, their item lists and Gerador.Anual.
 */
#include "declarations/windows/U_ExportacaoDIME.h"
#include "declarations/windows/U_RecusaDeclaracao.h"
#include "declarations/engine/U_MesDeclaracao.h"

#include "core/Exceptions.h"
#include "core/Strings.h"
#include "frame/dados/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvo {

namespace {

// One combo box of the ICMS page. Each pair in Itens joins the text shown with the number stored
// as item data, and that number is what LeJanela reads back.
struct TOpcao {
    const char* Nome;
    const char* Rotulo;
    std::vector<std::pair<const char*, int>> Itens;
    // Compared with the values in Itens, not with positions: 2 in cbRegimeApuracao picks "2 -
    // Normal", which stands at index 0.
    int Padrao;
    // Rows that leave this out get an enabled combo; only the first two rows turn it off.
    bool Habilitado = true;
};

// The header options: caption, choices with their values, default.
const std::vector<TOpcao>& Opcoes()
{
    // The order of the rows is a contract: the constructor pairs row i with entry i of its combos
    // array, and LeJanela lists the same ten combos again. A row added here without extending
    // those arrays would make the constructor write past the end of its own.
    static const std::vector<TOpcao> o = {
        {"cbTipoDeclaracao", "Tipo de Declaração",
         {{"1 - Normal", 1}, {"2 - Encerramento de Atividades", 2}, {"3 - Saída do Regime de Estimativa Fiscal", 3}},
         1, false},
        {"cbRegimeApuracao", "Regime de Apuração",
         {{"2 - Normal", 2}, {"3 - Estimativa Fiscal", 3}, {"7 - Bares, Restaurantes e Similares", 7},
          {"9 - Produtor Primário (Se o Declarante tiver inscrição no CPP)", 9}},
         2, false},
        {"cbPorteEmpresa", "Porte Empresa",
         {{"1 - MicroEmpresa", 1}, {"2 - Empresa de Pequeno Porte", 2}, {"3 - Normal", 3}, {"9 - Produtor Primário", 9}},
         3},
        {"cbApuracaoConsolidada", "Apuração Consolidada",
         {{"1 - Não é Apuração Consolidada", 1}, {"2- É Estabelecimento Consolidador", 2},
          {"3 - Estabelecimento Consolidado", 3}},
         1},
        {"cbTransferenciaCredito", "Transferência Créditos no Período",
         {{"1 - Não Transferiu nem Recebeu Créditos", 1}, {"2- Transferiu Créditos", 2}, {"3 -Recebeu Créditos", 3},
          {"4 -Transferiu e Recebeu Créditos ", 4}},
         1},
        {"cbCreditosPresumidos", "Tem Créditos Presumidos", {{"Sim", 1}, {"Não", 2}}, 2},
        {"cbCreditosIncentivos", "Tem Créditos por Incentivos Fiscais",
         {{"1 - Sim", 1}, {"2- Não", 2}, {"3 -Informação Desnecessária", 3}}, 3},
        {"cbMovimento", "Movimento",
         {{"1- Sem Movimento e Sem Saldos", 1}, {"2- Sem Movimento e Com Saldos", 2}, {"3- Com Movimento", 3}}, 3},
        {"cbSubstitutoTributario", "Substituto Tributário",
         {{"1 - Sim", 1}, {"2- Não", 2}, {"3 -Substituto Solidário", 3}}, 1},
        {"cbEscritaContabil", "Escrita Contábil",
         {{"1 - Sim é Estabelecimento Principal", 1}, {"2- Não", 2},
          {"3 -Sim, dados informados no Estabelecimento Principal", 3}},
         1},
    };
    return o;
}

// The item lists that label the annual quadros.
const std::vector<std::pair<int, const char*>>& ItensAnuais(int quadro)
{
    // Index 0 is quadro 80 and index 4 is quadro 84; no other index is valid. The codes need no
    // sorting, since the lookup scans the whole list: in the last one 431 comes before 421.
    static const std::vector<std::pair<int, const char*>> l[5] = {
        {{10, "Resumo no inicio de exercicio"}, {20, "Estoque no fim do exercicio "}, {30, "Receita de vendas o serviços "}},
        {{110, "(=) Circulante"}, {111, "(+) Disponibilidades"}, {113, "(+) Contas a Receber do Circulante"},
         {121, "(+) Estoque de Mercadorias e Matéria-Prima"}, {123, "(+) Outros Estoques"},
         {128, "(+) Outras Contas do Ativo Circulante"}, {130, "(=) Realizável a longo prazo"},
         {131, "(+) Contas a Receber do Realizável"}, {148, "(+) Outras Contas do Realizável"}, {150, "(=) Permanente"},
         {151, "(+) Investimentos"}, {155, "(+) Imobilizado (Líquido)"}, {157, "(+) Diferido"},
         {199, "(=) Total Geral do Ativo"}},
        {{210, "(=) Circulante"}, {211, "(+) Fornecedores"}, {213, "(+) Empréstimos e Financiamentos"},
         {215, "(+) Outras Contas do Passivo Circulante"}, {230, "(=) Exigível a Longo Prazo"},
         {240, "(=) Resultados de Exercícios Futuros"}, {269, "(=) Passivo a Descoberto"}, {270, "(=) Patrimônio Líquido"},
         {271, "(+) Capital Social"}, {278, "(+) Outras Contas do Patrimônio Líquido"},
         {279, "(-) Outras Contas do Patrimônio Líquido (de valor negativo)"}, {299, "(=) Total Geral do Passivo"}},
        {{310, "(+) Receita Bruta Vendas/Serviços"}, {311, "(-) Deduções da Receita Bruta"},
         {320, "(=) Receita Líquida Vendas/Serviços"},
         {323, "(-) Custo da Mercadoria ou Produtos Vendida(os) ou dos Serviços Prestados"}, {330, "(=) Lucro Bruto"},
         {331, "(=) Prejuízo Bruto"}, {333, "(+) Outras Receitas Operacionais"}, {335, "(-) Despesas Operacionais"},
         {340, "(=) Lucro Operacional"}, {341, "(=) Prejuízo Operacional"}, {343, "(+) Receitas não Operacionais"},
         {345, "(-) Despesas não Operacionais"}, {350, "(=) Resultado antes do I.R. e da Contribuição Social"},
         {351, "(=) Resultado Negativo antes do I.R. e da Contribuição Social"},
         {353, "(-) Provisão para o I.R. e para a Contribuição Social"},
         {360, "(=) Resultado após o I.R. e a Contribuição Social"},
         {361, "(=) Resultado Negativo após o I.R. e a Contribuição Social"}, {363, "(-) Participações e Contribuições"},
         {398, "(=) Prejuízo do Exercício"}, {399, "(=) Lucro do Exercício"}},
        {{411, "(+) Pró-Labore"}, {412, "(+) Comissões, Salários, Ordenados"}, {431, "(+) Combustíveis e Lubrificantes"},
         {421, "(+) Encargos Sociais"}, {422, "(+) Tributos Federais"}, {423, "(+) Tributos Estaduais"},
         {424, "(+) Tributos Municipais"}, {432, "(+) Água e Telefone"}, {433, "(+) Energia Elétrica"},
         {441, "(+) Aluguéis"}, {451, "(+) Serviços Profissionais"}, {442, "(+) Seguros"},
         {443, "(+) Fretes e Carretos"}, {461, "(+) Despesas Financeiras"}, {498, "(+) Outras Despesas"},
         {499, "(=) Total"}},
    };
    return l[quadro];
}

// Fills an empty page with a button bar above a grid and returns the grid, which the page owns
// through Qt's parent link. The page must not have a layout yet. dicas holds three hints, in the
// order insert, post, delete.
QTableWidget* Grade(QWidget* pai, const char* nome, const QStringList& titulos, const char* dicas[3])
{
    auto* v = new QVBoxLayout(pai);
    auto* barra = new QHBoxLayout;
    auto* g = new QTableWidget(0, titulos.size(), pai);
    g->setObjectName(nome);
    g->setHorizontalHeaderLabels(titulos);
    // The last column takes whatever width is left, which is why the loop below stops one column
    // short of the end.
    g->horizontalHeader()->setStretchLastSection(true);
    g->resizeColumnsToContents();  // every title shows whole
    // and every amount a clerk types, up to millions
    for (int c = 0; c + 1 < g->columnCount(); ++c)
        g->setColumnWidth(c, std::max(g->columnWidth(c), g->fontMetrics().horizontalAdvance(QStringLiteral("9.999.999,99")) + 12));
    // the quadros hold numbers: a letter is refused as it is typed, as in every amount
    g->setItemDelegate(new TNumericTextDelegate(g));
    const char* objetos[3] = {"Insert", "Post", "Delete"};
    const TGlyph glifos[3] = {TGlyph::Insert, TGlyph::Post, TGlyph::Delete};
    // The index i walks objetos, glifos and dicas together, and the tests on i further down give
    // each button its action, so the order of the three arrays must stay the same.
    for (int i = 0; i < 3; ++i) {
        // a picture, its word in the hint
        auto* b = new QToolButton(pai);
        // The grid's name prefixes the button's, as in Q_Tipo33_Insert, so buttons of different
        // grids keep distinct names.
        b->setObjectName(QString(nome) + "_" + objetos[i]);
        b->setIcon(Glyph(glifos[i]));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(QString::fromUtf8(dicas[i]));
        b->setAccessibleName(QString::fromUtf8(dicas[i]));
        barra->addWidget(b);
        // the keys typed next fill the new row, from its first cell that takes typing
        if (i == 0) QObject::connect(b, &QToolButton::clicked, g, [g] {
            // The row count taken before the insertion is the index of the new last row.
            const int linha = g->rowCount();
            g->insertRow(linha);
            // A cell with no item yet counts as open to typing, so on a fresh row the scan stops
            // at column 0. Only an existing item without the editable flag is skipped, and the
            // bound keeps the result inside the grid.
            int coluna = 0;
            while (coluna + 1 < g->columnCount() && g->item(linha, coluna) &&
                   !(g->item(linha, coluna)->flags() & Qt::ItemIsEditable))
                ++coluna;
            g->setFocus(Qt::OtherFocusReason);
            g->setCurrentCell(linha, coluna);
        });
        // Posting stores nothing outside the grid: it ends the edit in progress, and the row waits
        // there for LeJanela.
        if (i == 1) QObject::connect(b, &QToolButton::clicked, g, [g] {
            Application().Guard([g] {
                RefuseHalfTypedDates(g);  // the row is not kept with a date left half typed
                // Ends the cell being typed so the row holds it.
                if (QWidget* e = g->focusWidget()) e->clearFocus();
                // With no current cell, currentRow gives -1, the case the delete button tests for.
                g->setCurrentItem(nullptr);
            });
        });
        if (i == 2) QObject::connect(b, &QToolButton::clicked, g, [g] {
            if (g->currentRow() >= 0) g->removeRow(g->currentRow());
        });
    }
    barra->addStretch();
    v->addLayout(barra);
    v->addWidget(g);
    return g;
}

// A typed number of a cell: Null when empty; a text that is no number is refused by name.
Variant Celula(QTableWidget* g, int linha, int coluna, const char* quadro)
{
    // A cell never typed in has no item at all; it is treated like one holding only spaces, and
    // both give Null.
    QTableWidgetItem* i = g->item(linha, coluna);
    const QString t = i ? i->text().trimmed() : QString();
    if (t.isEmpty()) return Variant();
    QString n = t;
    if (n.contains(',')) n = n.remove('.').replace(',', '.');
    bool ok = false;
    const double v = n.toDouble(&ok);
    if (!ok)
        throw Exception(std::string("Quadro ") + quadro + ", coluna \"" +
                        g->horizontalHeaderItem(coluna)->text().toStdString() + "\": \"" + t.toStdString() +
                        "\" não é um número.");
    return Variant(v);
}

// For the one column that is not a number, the due date of quadro 12. The text is passed on
// untrimmed and unchecked, and a missing item gives an empty string.
std::string Texto(QTableWidget* g, int linha, int coluna)
{
    QTableWidgetItem* i = g->item(linha, coluna);
    return i ? i->text().toStdString() : std::string();
}

} // namespace

// The final date passed in is ignored, because the period is worked out from dataInicial alone.
// The base class comes first, as it provides the buttons and the layout used here.
TF_ExportacaoDIME::TF_ExportacaoDIME(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial,
                                     TDateTime /*dataFinal*/, const std::string& caminhoArquivo)
    : TF_Print_Form5(AOwner, "F_ExportacaoDIME")
{
    SetCaption(LegendaComEmpresa("Declaração de Informações do ICMS e Movimento Econômico", Variant(CodigoEmpresa)));
    B_Visualiza->setText("&Gerar Arquivo");
    B_Visualiza->setFixedWidth(110);  // the whole caption shows
    B_Imprime->hide();
    const TDateParts d = DecodeDate(dataInicial);
    Gerador.Pedido.Empresa = CodigoEmpresa;
    Gerador.Pedido.IdApuracaoIcms = IdApuracao;
    // Only the year and month of dataInicial count: a date in mid-month asks for the same period
    // as the first day of that month.
    Gerador.Pedido.DataInicial = PrimeiroDiaDoMes(d.year, d.month);
    Gerador.Pedido.DataFinal = UltimoDiaDoMes(d.year, d.month);
    Gerador.Pedido.Arquivo = Trim(caminhoArquivo);

    auto* corpo = new QWidget(this);
    auto* v = new QVBoxLayout(corpo);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(new QLabel("Tipo", corpo));
    // Ticked, disabled and hidden, so the clerk cannot change it, yet LeJanela still reads it to
    // set DeclaracaoIcms.
    CheckBox1 = new QCheckBox(QString::fromUtf8("Declaração ICMS"), corpo);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    CheckBox1->setEnabled(false);
    CheckBox1->hide();
    CheckBox2 = new QCheckBox(QString::fromUtf8("Declaração Complementar Anual  "), corpo);
    CheckBox2->setObjectName("CheckBox2");
    tipo->addWidget(CheckBox1);
    tipo->addWidget(CheckBox2);
    tipo->addStretch();
    v->addLayout(tipo);

    PageControl1 = new TPageControl(corpo, "PageControl1");
    v->addWidget(PageControl1);
    QWidget* icms = PageControl1->AddPage("TabSheet1", "Declaração de ICMS");
    auto* gi = new QGridLayout(icms);
    // Addresses of the member pointers, in the order of the rows of Opcoes(); the loop creates
    // each combo and stores it through this array.
    QComboBox** combos[] = {&cbTipoDeclaracao, &cbRegimeApuracao, &cbPorteEmpresa, &cbApuracaoConsolidada,
                            &cbTransferenciaCredito, &cbCreditosPresumidos, &cbCreditosIncentivos, &cbMovimento,
                            &cbSubstitutoTributario, &cbEscritaContabil};
    int linha = 0;
    for (size_t i = 0; i < Opcoes().size(); ++i) {
        const TOpcao& o = Opcoes()[i];
        auto* c = new QComboBox(icms);
        c->setObjectName(o.Nome);
        for (const auto& [rotulo, valor] : o.Itens) {
            c->addItem(QString::fromUtf8(rotulo), valor);
            // A combo selects its first item by itself, so a Padrao that matched no value would
            // leave the first choice selected.
            if (valor == o.Padrao) c->setCurrentIndex(c->count() - 1);
        }
        // A disabled combo keeps its default and is still read: the declaration type stays 1 and
        // the regime stays 2.
        c->setEnabled(o.Habilitado);
        *combos[i] = c;
        // Two options share each grid row, a label and a combo apiece: the fourth one, linha 3,
        // goes to row 1, columns 2 and 3.
        gi->addWidget(new QLabel(QString::fromUtf8(o.Rotulo), icms), linha / 2, (linha % 2) * 2);
        gi->addWidget(c, linha / 2, (linha % 2) * 2 + 1);
        ++linha;
    }
    seQuantidadeTrabalhadores = new QSpinBox(icms);
    seQuantidadeTrabalhadores->setObjectName("seQuantidadeTrabalhadores");
    // The minimum of 1 means the generator is never given zero workers from here.
    seQuantidadeTrabalhadores->setRange(1, 99999);
    seQuantidadeTrabalhadores->setValue(1);
    // After the ten combos linha is 10, which puts this pair in row 5, columns 0 and 1, and the
    // quadros below it in row 6 across all four columns.
    gi->addWidget(new QLabel("Quantidade de Trabalhadores", icms), linha / 2, (linha % 2) * 2);
    gi->addWidget(seQuantidadeTrabalhadores, linha / 2, (linha % 2) * 2 + 1);

    auto* quadros = new TPageControl(icms, "PageControl2");
    gi->addWidget(quadros, linha / 2 + 1, 0, 1, 4);
    const char* dicas[3] = {"Incluir", "Gravar", "Excluir"};
    const char* dicas46[3] = {"Novo", "Gravar", "Deletar"};
    Q_Tipo33 = Grade(quadros->AddPage("TabQuadro12", "Quadro 12"), "Q_Tipo33",
                     {"Origem", "Receita", "Vencimento", "Valor", "Classe", QString::fromUtf8("Nº Acordo")}, dicas);
    // the due date typed as in every date edit: digits through dd/mm/yyyy, or the calendar
    Q_Tipo33->setItemDelegateForColumn(2, new TDateTextDelegate(Q_Tipo33));
    // The date needs more room than Grade measured for titles and amounts; taking the larger of
    // the two never narrows the column.
    Q_Tipo33->setColumnWidth(2, std::max(Q_Tipo33->columnWidth(2),
                                         Q_Tipo33->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 48));
    Q_Tipo46 = Grade(quadros->AddPage("TabQuadro46", "Quadro 46"), "Q_Tipo46",
                     {QString::fromUtf8("Identificação Regime Especial"), "Valor", "Origem"}, dicas46);
    Q_Tipo47 = Grade(quadros->AddPage("TabQuadro47", "Quadro 47"), "Q_Tipo47", {"Código Municipio", "Valor Compra"},
                     dicas);
    // the amounts shown as every amount is
    for (auto [g, c] : {std::pair{Q_Tipo33, 3}, std::pair{Q_Tipo46, 1}, std::pair{Q_Tipo47, 1}})
        g->setItemDelegateForColumn(c, new TAmountTextDelegate(g));

    QWidget* anual = PageControl1->AddPage("TabSheet2", "Declaração Complementar Anual");
    auto* va = new QVBoxLayout(anual);
    PageControl3 = new TPageControl(anual, "PageControl3");
    va->addWidget(PageControl3);
    for (int q = 0; q < 5; ++q) {
        const std::string n = std::to_string(80 + q);
        const std::string objeto = "Q_Tipo" + n;
        Q_Tipo8x[q] = Grade(PageControl3->AddPage(("TabQuadro" + n).c_str(), "Quadro " + n), objeto.c_str(),
                            {"Item", "Descricao", QString::fromUtf8("Contéudo")}, dicas);
        QTableWidget* g = Q_Tipo8x[q];
        // A column delegate takes precedence over the one Grade set for the whole grid, so only
        // the item column still uses the plain numeric one.
        g->setItemDelegateForColumn(2, new TAmountTextDelegate(g));
        // The description is looked up from the typed item, never typed.
        QObject::connect(g, &QTableWidget::cellChanged, g, [g, q](int l, int c) {
            // Writing the description with setItem fires cellChanged again, this time for column
            // 1; this test ends that second call and keeps the handler from feeding itself.
            if (c != 0) return;
            QTableWidgetItem* i = g->item(l, 0);
            // A missing item gives -1 and text that is no integer gives 0. Neither is in a list,
            // so the description is blank, as for an unlisted code: in quadro 80, 20 finds a text
            // and 25 does not.
            const int item = i ? i->text().trimmed().toInt() : -1;
            QString descricao;
            for (const auto& [codigo, texto] : ItensAnuais(q))
                if (codigo == item) descricao = QString::fromUtf8(texto);
            // The grid takes ownership of the new item and deletes the one it replaces. The
            // editable flag is removed on each replacement, because a new item is editable by
            // default.
            auto* d = new QTableWidgetItem(descricao);
            d->setFlags(d->flags() & ~Qt::ItemIsEditable);
            g->setItem(l, 1, d);
        });
    }
    // Hidden until CheckBox2 is ticked; the connections come after the controls are built, so
    // building them does not run the handlers.
    PageControl1->SetTabVisible(anual, false);
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(PageControl3, &QTabWidget::currentChanged, this, [this] { PageControl3Change(); });
    // Inserted at position 1 of the base window's vertical layout, with the stretch that gives it
    // the spare height.
    if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(1, corpo, 1);
    else corpo->setParent(this);
    resize(1120, 640);  // the two columns of options without a horizontal scroll at 1366 x 768
}

// Relies on the tabs standing in the same order as Q_Tipo8x. QTabWidget reports -1 when it has no
// current page, and the max keeps that from indexing before the array.
void TF_ExportacaoDIME::PageControl3Change()
{
    // The row still being typed is saved in the quadro.
    QTableWidget* g = Q_Tipo8x[std::max(0, PageControl3->currentIndex())];
    if (QWidget* e = g->focusWidget()) e->clearFocus();
}

// Runs on ticking and on unticking, so annual rows already typed are dropped either way. With the
// box unticked the page is hidden and its grids are empty, and LeJanela copies empty lists.
void TF_ExportacaoDIME::CheckBox2Click()
{
    QWidget* anual = PageControl1->Page("TabSheet2");
    const bool marcado = CheckBox2->isChecked();
    PageControl1->SetTabVisible(anual, marcado);
    // Switching the complement empties its quadros.
    for (QTableWidget* g : Q_Tipo8x) g->setRowCount(0);
    if (marcado) {
        // Ticking the box only reveals the annual tab; the clerk stays on the ICMS page.
        PageControl1->setCurrentIndex(0);
        PageControl1->setFocus();
    }
}

// Copies the whole window into Gerador on every run. Each list is cleared before it is filled,
// otherwise a second press would send the rows twice. A cell refused by Celula stops the copy
// midway, leaving Gerador partly updated; the caller must not run it then, and the next call
// refills everything.
void TF_ExportacaoDIME::LeJanela()
{
    TGeradorDIME& g = Gerador;
    TOpcoesDIME& o = g.Opcoes;
    // Paired by position with combos below: moving an entry in one array alone would put a choice
    // into the wrong option.
    int* valores[] = {&o.TipoDeclaracao, &o.RegimeApuracao, &o.PorteEmpresa, &o.ApuracaoConsolidada,
                      &o.TransferenciaCredito, &o.CreditosPresumidos, &o.CreditosIncentivosFiscais, &o.Movimento,
                      &o.SubstitutoTributario, &o.EscritaContabil};
    QComboBox* combos[] = {cbTipoDeclaracao, cbRegimeApuracao, cbPorteEmpresa, cbApuracaoConsolidada,
                           cbTransferenciaCredito, cbCreditosPresumidos, cbCreditosIncentivos, cbMovimento,
                           cbSubstitutoTributario, cbEscritaContabil};
    // Reads the value stored with the item, not its position: "3 - Normal" in cbPorteEmpresa gives
    // 3 although its index is 2.
    for (int i = 0; i < 10; ++i) *valores[i] = combos[i]->currentData().toInt();
    // No control in this window sets this option, so it is the same on every run.
    o.ApuracaoCentralizada = 1;
    o.QuantidadeTrabalhadores = seQuantidadeTrabalhadores->value();
    g.DeclaracaoIcms = CheckBox1->isChecked();
    g.ComplementarAnual = CheckBox2->isChecked();
    g.Quadro12.clear();
    // The values go in by position, so their order must match the fields of the row type. Blank
    // rows are not skipped: they arrive with Null numbers and an empty date.
    for (int l = 0; l < Q_Tipo33->rowCount(); ++l)
        g.Quadro12.push_back({Celula(Q_Tipo33, l, 0, "12"), Celula(Q_Tipo33, l, 1, "12"), Texto(Q_Tipo33, l, 2),
                              Celula(Q_Tipo33, l, 3, "12"), Celula(Q_Tipo33, l, 4, "12"), Celula(Q_Tipo33, l, 5, "12")});
    g.Quadro46.clear();
    for (int l = 0; l < Q_Tipo46->rowCount(); ++l)
        g.Quadro46.push_back({Celula(Q_Tipo46, l, 0, "46"), Celula(Q_Tipo46, l, 1, "46"), Celula(Q_Tipo46, l, 2, "46")});
    g.Quadro47.clear();
    for (int l = 0; l < Q_Tipo47->rowCount(); ++l)
        g.Quadro47.push_back({Celula(Q_Tipo47, l, 0, "47"), Celula(Q_Tipo47, l, 1, "47")});
    // Only the item and the amount are copied. Column 1 is left out because its text is derived
    // from the item.
    for (int q = 0; q < 5; ++q) {
        g.Anual[q].clear();
        // The quadro number as text, 80 for index 0, needed only for the message of a refused
        // cell.
        const std::string n = std::to_string(80 + q);
        for (int l = 0; l < Q_Tipo8x[q]->rowCount(); ++l)
            g.Anual[q].push_back({Celula(Q_Tipo8x[q], l, 0, n.c_str()), Celula(Q_Tipo8x[q], l, 2, n.c_str())});
    }
}

// A run ends in one of four ways: an abort passed on to the caller, an error shown here, a refusal
// shown by MostraRecusa, or success. Only the last one marks the file as generated.
void TF_ExportacaoDIME::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    TResultadoDeclaracao r;
    try {
        LeJanela();
        r = Gerador.Executar();
    } catch (const EAbort&) {
        // Passed on without the error message; this handler stands before the general one so that
        // an abort is not reported as a failure.
        throw;
    } catch (const std::exception& e) {
        // The reason goes with the message; an earlier file stays as it was.
        MessageDlg(std::string("Erro no  Processo !\n\n") + e.what(), TMsgDlgType::Information, mbOK);
        ShowNote(AvisoDaFalha(e));
        return;
    }
    // A refusal comes back in the result rather than as an exception, so it has to be tested
    // before success is announced.
    if (MostraRecusa(r)) return;
    // This method does not set it back to false, so after one success a later failed run leaves it
    // true.
    arquivoGerado_ = true;
    MessageDlg("Processamento Concluído!", TMsgDlgType::Information, mbOK);
    ShowNote(r.AvisoSobras);
}

} // namespace korvo
