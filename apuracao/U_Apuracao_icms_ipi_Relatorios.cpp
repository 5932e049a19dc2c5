// Layout of the four assessment books. One set of section builders serves
// every book; the books differ in their columns, lists and headers.
#include "apuracao/U_Apuracao_icms_ipi.h"

#include <array>
#include <functional>

namespace korvo {

namespace {

constexpr double kMargem = 6.35;
// Width left between the side margins of a page 210 wide: 210 - 12.7 = 197.3. The margins set in
// NovoRelatorio must stay equal to kMargem for this to hold.
constexpr double kLargura = 210 - 2 * kMargem;
constexpr double kLinha = 4.2;
constexpr double kColValor = 150;  // totals column
constexpr double kLargValor = kLargura - kColValor;
// The list amounts are 35 wide and end at 140, left of the totals column at 150, so a listed
// amount is not mistaken for a total.
constexpr double kColLista = 105;  // amounts of the listed adjustments
constexpr const char* kMoeda = ",0.00;-,0.00";
constexpr const char* kResumo = "#,0.00";

TReportItem& Texto(TReportBand& b, const std::string& caption, double l, double t, double w, bool bold = false,
                   double size = 8, const std::string& nome = "")
{
    // The name matters only for labels filled in later, which are looked up by it; fixed captions
    // leave it empty. The item is returned so the caller can adjust its alignment or font.
    TReportItem& it = b.AddLabel(nome, caption, l, t, w, kLinha);
    it.Font.family = "Arial";
    it.Font.size = size;
    it.Font.bold = bold;
    return it;
}

TReportItem& Campo(TReportBand& b, TQuery* ds, const std::string& field, double l, double t, double w,
                   const char* formato = kMoeda, TAlign align = TAlign::Right, const std::string& nome = "")
{
    TReportItem& it = b.AddDBText(nome, field, l, t, w, kLinha);
    // Only the pointer is kept, so the query must outlive the report. The defaults suit an amount;
    // text fields pass an empty format and left alignment.
    it.DataSet = ds;
    it.DisplayFormat = formato;
    it.Alignment = align;
    it.Font.family = "Arial";
    it.Font.size = 8;
    return it;
}

// A caption with its amount in the totals column; the amount's item bears
// the field's name, so the balance can be read back from the pages.
void Valor(TReportBand& b, double& y, const std::string& caption, TQuery* ds, const char* field, bool bold = false,
           double recuo = 2)
{
    // Advances y by one line, so consecutive calls stack. The caption stops 2 short of the totals
    // column: with the default indent its width is 150 - 2 - 2 = 146.
    Texto(b, caption, recuo, y, kColValor - recuo - 2, bold);
    Campo(b, ds, field, kColValor, y, kLargValor, kMoeda, TAlign::Right, field).Font.bold = bold;
    y += kLinha;
}

void Titulo(TReportBand& b, double& y, const std::string& esquerda, bool valores = true)
{
    Texto(b, esquerda, 0, y, 100, true, 9);
    if (valores) Texto(b, "VALORES", kColValor, y, kLargValor, true, 9).Alignment = TAlign::Right;
    y += kLinha + 1;
}

struct NomesCabecalho {
    const char* titulo;    // label name of the title (may carry the state)
    // Filled by Imprimir_Relatorio before the run. These names must match the ones used there and
    // in the numbering handlers: a name that is not found is skipped silently and its label stays
    // blank.
    const char* periodo;
    // This and folha are filled by Numera each time the band prints.
    const char* livro;
    const char* folha;
};

// Title, company, period, book and page: the page header of the ICMS and IPI
// books, repeated by their exits summary and opening each state of the ST
// and DIFAL books.
double Cabecalho(TReportBand& b, TQuery* ds, const std::string& titulo, const NomesCabecalho& n, double y = 0)
{
    // Returns the first free position below the header, 22.6 when y starts at 0. Callers use it as
    // the band's height or as the start of what follows.
    Texto(b, titulo, 0, y, kLargura, true, 12, n.titulo).Alignment = TAlign::Center;
    y += 7;
    Texto(b, "Empresa:", 0, y, 22, true);
    Campo(b, ds, "RAZAO_SOCIAL", 22, y, 120, "", TAlign::Left);
    Texto(b, "Livro:", 155, y, 12, true);
    Texto(b, "", 167, y, 30, false, 8, n.livro);
    y += kLinha;
    Texto(b, "CNPJ:", 0, y, 22, true);
    // The middle part of the mask, 0, says the stored value has digits only and the punctuation is
    // added on display.
    Campo(b, ds, "CGC", 22, y, 40, "99.999.999/9999-99;0;_", TAlign::Left);
    Texto(b, "Inscrição Estadual:", 68, y, 32, true);
    Campo(b, ds, "INSCRICAO_ESTADUAL", 101, y, 40, "999.999.999.999;0;_", TAlign::Left);
    Texto(b, "Folha:", 155, y, 12, true);
    Texto(b, "", 167, y, 30, false, 8, n.folha);
    y += kLinha;
    Texto(b, "Período:", 0, y, 22, true);
    Texto(b, "", 22, y, 80, false, 8, n.periodo);
    y += kLinha + 1;
    b.AddLine("", 0, y, kLargura);
    return y + 2;
}

void Rodape(TReport& r, TQuery* ds)
{
    TReportBand& b = r.Band(TBandKind::PageFooter);
    b.Height = 7;
    b.AddLine("", 0, 0.5, kLargura);
    Texto(b, "TALVENRO Software", 0, 1.5, 40);
    Texto(b, "Usuário:", 45, 1.5, 13);
    // The user comes from a column of the book's own query, so each main query has to supply
    // USUARIO.
    Campo(b, ds, "USUARIO", 58, 1.5, 35, "", TAlign::Left);
    TReportItem& emissao = b.AddSysData("", TSysKind::DateTime, 95, 1.5, 50, kLinha);
    emissao.Caption = "Emissão: ";
    emissao.DisplayFormat = "dd/mm/yyyy hh:nn";
    emissao.Font.family = "Arial";
    TReportItem& pagina = b.AddSysData("", TSysKind::PageDesc, 150, 1.5, kLargura - 150, kLinha);
    pagina.Alignment = TAlign::Right;
    pagina.Font.family = "Arial";
}

// ---- CFOP summaries ------------------------------------------------------------

struct ColunaResumo {
    const char* titulo;  // nullptr: the summary's own tax caption
    // Also the stem of the subtotal fields: VALOR with the suffix _FORA gives VALOR_FORA.
    const char* campo;
};
// The order counts: the IPI book prints only the first five, so a column meant for ICMS alone must
// come after OUTRAS.
constexpr ColunaResumo kColunasIcms[] = {{"VALOR CONTÁBIL", "VALOR_CONTABIL"}, {"BASE DE CÁLCULO", "BASE_CALCULO"},
                                         {nullptr, "VALOR"},  {"ISENTAS", "VALOR_ISENTAS"},
                                         {"OUTRAS", "VALOR_OUTRAS"}, {"IPI", "VALOR_IPI"},
                                         {"Substituição", "VALOR_ST"}, {"Difal", "VALOR_DIFAL"}};

struct Resumo {
    // Also used to name the summary's bands, so the two summaries of one report need different
    // titles.
    const char* titulo;  // "ENTRADAS" / "SAÍDAS"
    const char* imposto; // "IMPOSTO CREDITADO" / "IMPOSTO DEBITADO"
    std::array<const char*, 3> linhas;  // the state, other states, abroad
};
constexpr Resumo kEntradas{"ENTRADAS", "IMPOSTO CREDITADO", {"1.00 DO ESTADO", "2.00  DE OUTROS ESTADOS", "3.00  DO EXTERIOR"}};
constexpr Resumo kSaidas{"SAÍDAS", "IMPOSTO DEBITADO", {"5.00 DO ESTADO", "6.00  DE OUTROS ESTADOS", "7.00  DO EXTERIOR"}};

// The summary as a list of the band: headings in the band, one line per CFOP,
// the subtotals after the last.
void ResumoCFOP(TReport& r, TReportBand& b, double y, TQuery& q, const Resumo& resumo, bool icms)
{
    const size_t colunas = icms ? std::size(kColunasIcms) : 5;
    const double largCfop = 34;
    // The columns share what the CFOP column leaves: 163.3 / 8 = 20.4 each for ICMS and 163.3 / 5
    // = 32.7 for IPI.
    const double larg = (kLargura - largCfop) / double(colunas);
    Texto(b, resumo.titulo, 0, y, 60, true, 10);
    y += kLinha + 1;
    Texto(b, "CODIFICAÇÃO", 0, y, largCfop, true, 7);
    // Headings wrap within their column.
    for (size_t i = 0; i < colunas; ++i) {
        TReportItem& h = b.AddMemo("", kColunasIcms[i].titulo ? kColunasIcms[i].titulo : resumo.imposto,
                                   largCfop + double(i) * larg + 1, y, larg - 1, 2 * kLinha - 0.5);
        h.Font.family = "Arial";
        h.Font.size = 7;
        h.Font.bold = true;
        h.Alignment = TAlign::Right;
        // The height stays fixed at two lines, because the rule below and the band's height are
        // computed from it.
        h.Stretch = false;
    }
    y += 2 * kLinha - 0.5;
    b.AddLine("", 0, y, kLargura);
    b.Height = y + 1;

    // The amounts use the same column step as the headings, so both loops must change together.
    TReportBand& linha = r.NewBand(TBandKind::Detail, std::string("Linha") + resumo.titulo);
    linha.Height = kLinha;
    Campo(linha, &q, "CFOP", 0, 0, largCfop, "", TAlign::Left);
    for (size_t i = 0; i < colunas; ++i)
        Campo(linha, &q, kColunasIcms[i].campo, largCfop + double(i) * larg, 0, larg, kResumo);

    TReportBand& totais = r.NewBand(TBandKind::GroupFooter, std::string("Subtotais") + resumo.titulo);
    double t = 1;
    totais.AddLine("", 0, 0.5, kLargura);
    Texto(totais, "SUBTOTAIS", 0, t, 60, true);
    t += kLinha;
    // The rows follow resumo.linhas (state, other states, abroad) with the grand total as a
    // fourth, so the order of the suffixes is tied to it.
    const char* sufixos[] = {"_DENTRO", "_FORA", "_EXTERIOR", "_TOTAL"};
    for (int l = 0; l < 4; ++l) {
        Texto(totais, l < 3 ? resumo.linhas[size_t(l)] : "TOTAIS", 0, t, largCfop, l == 3, 7);
        for (size_t i = 0; i < colunas; ++i)
            Campo(totais, &q, std::string(kColunasIcms[i].campo) + sufixos[l], largCfop + double(i) * larg, t, larg,
                  kResumo)
                .Font.bold = l == 3;
        t += kLinha;
    }
    totais.Height = t + 2;
    // The totals are on every row: read them from the first.
    totais.BeforePrint = [pq = &q](TReportBand&) {
        // Printing the lines moves the query on, so it goes back to the first row before the
        // totals are read; with no rows it is left alone.
        if (pq->Active() && !pq->IsEmpty()) pq->First();
    };
    // The parts are query, header, detail and footer. The header is null because the headings are
    // already in the band that carries the list.
    b.SubReports().push_back({&q, nullptr, &linha, &totais});
}

// ---- debits, credits and balances -------------------------------------------------

struct CamposSaldos {
    // Each member is a column of the book's main query, which is what lets one Saldos print all
    // four books. Valor also names the printed item after it.
    const char* debito;
    const char* outrosDebitos;
    const char* estornosCredito;
    const char* totalDebito;
    const char* credito;
    const char* devolucao;  // nullptr: no devolution line
    const char* outrosCreditos;
    const char* estornosDebito;
    // Credits of the period alone, printed before the previous balance; totalCredito is printed
    // after it.
    const char* subtotal;
    const char* saldoAnterior;
    const char* totalCredito;
    const char* saldoDevedor;
    const char* deducao;
    const char* recolher;
    const char* transportar;
};

constexpr CamposSaldos kSaldosIcms{"VALOR_IMPOSTO_ICMS_DEBITO", "OUTROS_DEBITOS_ICMS", "ESTORNOS_CREDITO_ICMS",
                                   "TOTAL_DEBITO_IMPOSTO_ICMS", "VALOR_IMPOSTO_ICMS_CREDITO", nullptr,
                                   "OUTROS_CREDITO_ICMS", "ESTORNOS_DEBITO_ICMS", "SUBTOTAL_ICMS", "SALDO_CREDOR_ICMS",
                                   "TOTAL_CREDITO_IMPOSTO_ICMS", "SALDO_DEVEDOR_ICMS", "DEDUCAO_ICMS",
                                   "IMPOSTO_RECOLHER_ICMS", "SALDOCR_TRANS_SEGUINTE_ICMS"};
constexpr CamposSaldos kSaldosIpi{"VALOR_IMPOSTO_IPI_DEBITO", "OUTROS_DEBITOS_IPI", "ESTORNOS_CREDITO_IPI",
                                  "TOTAL_DEBITO_IMPOSTO_IPI", "VALOR_IMPOSTO_IPI_CREDITO", nullptr,
                                  "OUTROS_CREDITO_IPI", "ESTORNOS_DEBITO_IPI", "SUBTOTAL_IPI", "SALDO_CREDOR_IPI",
                                  "TOTAL_CREDITO_IMPOSTO_IPI", "SALDO_DEVEDOR_IPI", "DEDUCAO_IPI",
                                  "IMPOSTO_RECOLHER_IPI", "SALDOCR_TRANS_SEGUINTE_IPI"};
// The ST query gives its columns the ICMS names, so this differs from kSaldosIcms only in having a
// devolution line.
constexpr CamposSaldos kSaldosSt{"VALOR_IMPOSTO_ICMS_DEBITO", "OUTROS_DEBITOS_ICMS", "ESTORNOS_CREDITO_ICMS",
                                 "TOTAL_DEBITO_IMPOSTO_ICMS", "VALOR_IMPOSTO_ICMS_CREDITO", "VALOR_DEVOLUCAO_ICMS",
                                 "OUTROS_CREDITO_ICMS", "ESTORNOS_DEBITO_ICMS", "SUBTOTAL_ICMS", "SALDO_CREDOR_ICMS",
                                 "TOTAL_CREDITO_IMPOSTO_ICMS", "SALDO_DEVEDOR_ICMS", "DEDUCAO_ICMS",
                                 "IMPOSTO_RECOLHER_ICMS", "SALDOCR_TRANS_SEGUINTE_ICMS"};
constexpr CamposSaldos kSaldosDifal{"VALOR_DIFAL_DEBITO", "OUTROS_DEBITOS_DIFAL", "ESTORNOS_CREDITO_DIFAL",
                                    "TOTAL_DEBITO_IMPOSTO_DIFAL", "VALOR_DIFAL_CREDITO", "VALOR_DEVOLUCAO_DIFAL",
                                    "OUTROS_CREDITO_DIFAL", "ESTORNOS_DEBITO_DIFAL", "SUBTOTAL_DIFAL",
                                    "SALDO_CREDOR_DIFAL", "TOTAL_CREDITO_IMPOSTO_DIFAL", "SALDO_DEVEDOR_DIFAL",
                                    "DEDUCAO_DIFAL", "IMPOSTO_RECOLHER_DIFAL", "SALDOCR_TRANS_SEGUINTE_DIFAL"};

// The four adjustment lists of a book: other debits, credit reversals,
// other credits, debit reversals.
using Listas = std::array<TQuery*, 4>;

TReportBand& LinhaLista(TReport& r, TQuery* lista, const char* descricao, const std::string& nome)
{
    // The description field is an argument because the other debits list calls it DESCICAO and the
    // other three DESCRICAO.
    TReportBand& b = r.NewBand(TBandKind::Detail, nome);
    b.Height = kLinha;
    Campo(b, lista, descricao, 8, 0, kColLista - 10, "", TAlign::Left);
    Campo(b, lista, "VALOR", kColLista, 0, 35);
    return b;
}

// Debits, credits and balances: the lines in order, each list after its
// total. The fixed lines between two lists go into the bands around them.
void Saldos(TReport& r, TReportBand& b, double y, TQuery* ds, const CamposSaldos& c, const Listas& listas,
            const std::string& prefixo)
{
    // The first two lines go into the caller's band, and the first list follows it. The remaining
    // fixed lines are split so that each total is printed just before the list that details it.
    Titulo(b, y, "DÉBITO DO IMPOSTO");
    Valor(b, y, "Por Saídas com Débito do Imposto", ds, c.debito);
    Valor(b, y, "Outros Débitos", ds, c.outrosDebitos);
    b.Height = y;

    TReportBand& ec = r.NewBand(TBandKind::GroupHeader, prefixo + "EstornoCreditos");
    double t = 0;
    Valor(ec, t, "Estorno de Créditos", ds, c.estornosCredito);
    ec.Height = t;

    // Footer of the credit reversals list: it closes the debits with their total and opens the
    // credits, ending on the line that the other credits list details.
    TReportBand& credito = r.NewBand(TBandKind::GroupFooter, prefixo + "Credito");
    t = 0;
    Valor(credito, t, "TOTAL", ds, c.totalDebito, true);
    t += 2;
    Titulo(credito, t, "CRÉDITO DO IMPOSTO");
    Valor(credito, t, "Por entradas com Crédito do Imposto", ds, c.credito);
    // ICMS and IPI have no such column and skip the line, which moves the lines after it up.
    if (c.devolucao) Valor(credito, t, "Devolução de Notas de Saída", ds, c.devolucao);
    Valor(credito, t, "Outros Créditos", ds, c.outrosCreditos);
    credito.Height = t;

    TReportBand& ed = r.NewBand(TBandKind::GroupHeader, prefixo + "EstornoDebitos");
    t = 0;
    Valor(ed, t, "Estorno de Débitos", ds, c.estornosDebito);
    ed.Height = t;

    // Footer of the last list, so the balances come after every debit and credit line.
    TReportBand& saldos = r.NewBand(TBandKind::GroupFooter, prefixo + "ApuracaoSaldos");
    t = 0;
    Valor(saldos, t, "Subtotal", ds, c.subtotal);
    Valor(saldos, t, "Saldo Credor do Período Anterior", ds, c.saldoAnterior);
    Valor(saldos, t, "TOTAL", ds, c.totalCredito, true);
    t += 2;
    Titulo(saldos, t, "APURAÇÃO DE SALDOS");
    Valor(saldos, t, "Saldo Devedor", ds, c.saldoDevedor);
    Valor(saldos, t, "Deduções", ds, c.deducao);
    Valor(saldos, t, "Imposto a Recolher", ds, c.recolher, true);
    Valor(saldos, t, "Saldo Credor a Transportar para o Período Seguinte", ds, c.transportar);
    saldos.Height = t + 2;

    // The push order is the print order and follows Listas. The bands hold lines that are needed
    // even when a list is empty, so this layout relies on a header and footer printing without
    // rows.
    auto& subs = b.SubReports();
    subs.push_back({listas[0], nullptr, &LinhaLista(r, listas[0], "DESCICAO", prefixo + "LinhaOD"), nullptr});
    subs.push_back({listas[1], &ec, &LinhaLista(r, listas[1], "DESCRICAO", prefixo + "LinhaEC"), &credito});
    subs.push_back({listas[2], nullptr, &LinhaLista(r, listas[2], "DESCRICAO", prefixo + "LinhaOC"), nullptr});
    subs.push_back({listas[3], &ed, &LinhaLista(r, listas[3], "DESCRICAO", prefixo + "LinhaED"), &saldos});
}

// ---- complementary information and observations ------------------------------------

double Complementares(TReportBand& b, double y, TQuery* ds, const char* numero, const char* data,
                      const char* valor)
{
    y += 2;
    Texto(b, "INFORMAÇÕES COMPLEMENTARES", 0, y, 100, true, 9);
    y += kLinha + 1;
    Texto(b, "Guia de Recolhimento (GA)", 0, y, 80, true);
    y += kLinha;
    Texto(b, "Número", 0, y, 30, true);
    Texto(b, "Data", 35, y, 30, true);
    Texto(b, "Valor", 70, y, 35, true).Alignment = TAlign::Right;
    Texto(b, "Orgão Arrecadador", 115, y, 60, true);
    y += kLinha;
    Campo(b, ds, numero, 0, y, 30, "", TAlign::Left);
    // Left blank here and filled by Imprimir_Relatorio with the print date typed in the form.
    Texto(b, "", 35, y, 30, false, 8, data);
    // The payment slip carries the tax paid, as E116 declares it.
    Campo(b, ds, valor, 70, y, 35, kMoeda, TAlign::Right, "ValorGuia");
    y += kLinha + 1;
    Texto(b, "Guia de Informação (DMA)", 0, y, 80, true);
    y += kLinha;
    Texto(b, "Data Entrega", 0, y, 30, true);
    Texto(b, "Local Entrega", 35, y, 60, true);
    // From a start at 0 this gives 31.2, which the callers use as the height of the footer band.
    return y + kLinha + 2;
}

struct SecaoObservacao {
    const char* titulo;
    // The sections print other credits before credit reversals, while Listas has them the other
    // way round; the index links the two orders.
    int lista;        // index in Listas
    const char* descricao;
};
constexpr SecaoObservacao kObservacoes[] = {{"Outros Débitos", 0, "DESCICAO"},
                                            {"Outros Créditos", 2, "DESCRICAO"},
                                            {"Estorno de Créditos", 1, "DESCRICAO"},
                                            {"Estorno de Débitos", 3, "DESCRICAO"}};

// The observations: per history its description, legal basis and amount,
// and the total of each kind. Sections without adjustments are left out, and
// the whole page when there are none.
void Observacoes(TReport& r, TReportBand& b, TQuery* ds, const Listas& listas, const CamposSaldos& c,
                 const std::string& prefixo)
{
    // Rearranged to the order of Listas, so that one index picks a list and its total.
    const std::array<const char*, 4> totais = {c.outrosDebitos, c.estornosCredito, c.outrosCreditos,
                                               c.estornosDebito};
    auto valor = [pr = &r, ds](const char* campo) { return pr->FieldValue(ds, campo).AsDouble(); };
    b.NewPageBefore = true;
    b.Height = 8;
    Texto(b, "OBSERVAÇÕES", 0, 0, kLargura, true, 11).Alignment = TAlign::Center;
    // Decided at print time from the totals of the current row. A kind is judged by its total and
    // not by its rows, so entries of +10 and -10 that cancel out leave the section hidden.
    b.BeforePrint = [valor, totais](TReportBand& band) {
        band.Visible = false;
        for (const char* t : totais)
            if (valor(t) != 0) band.Visible = true;
    };
    for (const SecaoObservacao& s : kObservacoes) {
        TQuery* lista = listas[size_t(s.lista)];
        const char* total = totais[size_t(s.lista)];
        // The same test goes on heading, lines and total, so a section appears or disappears as a
        // whole.
        auto visivel = [valor, total](TReportBand& band) { band.Visible = valor(total) != 0; };
        TReportBand& cab = r.NewBand(TBandKind::GroupHeader, prefixo + "Obs" + s.titulo);
        cab.Height = 2 * kLinha + 3;
        Texto(cab, s.titulo, 0, 2, 80, true, 9);
        Texto(cab, "Descrição", 0, 2 + kLinha + 1, 70, true);
        Texto(cab, "Fundamentação Legal", 72, 2 + kLinha + 1, 90, true);
        Texto(cab, "Valor", kColValor + 10, 2 + kLinha + 1, kLargValor - 10, true).Alignment = TAlign::Right;
        cab.BeforePrint = visivel;
        TReportBand& linha = r.NewBand(TBandKind::Detail, prefixo + "ObsLinha" + s.titulo);
        linha.Height = kLinha + 0.5;
        Campo(linha, lista, s.descricao, 0, 0, 70, "", TAlign::Left);
        // A memo because a legal basis can be longer than a line; it ends at 157, before the
        // amount at 160.
        TReportItem& base = linha.AddDBMemo("", "DESCRICAO_FUNDAMENTACAO_LEGAL", 72, 0, 85, kLinha);
        base.DataSet = lista;
        base.Font.family = "Arial";
        Campo(linha, lista, "VALOR", kColValor + 10, 0, kLargValor - 10);
        linha.BeforePrint = visivel;
        TReportBand& rodape = r.NewBand(TBandKind::GroupFooter, prefixo + "ObsTotal" + s.titulo);
        rodape.Height = kLinha + 1;
        Texto(rodape, "Total", 0, 0.5, 60, true);
        Campo(rodape, ds, total, kColValor + 10, 0.5, kLargValor - 10).Font.bold = true;
        rodape.BeforePrint = visivel;
        // Sections are appended to the same band, so they print in the order of kObservacoes.
        b.SubReports().push_back({lista, &cab, &linha, &rodape});
    }
}

std::unique_ptr<TReport> NovoRelatorio(const std::string& titulo, TQuery* ds)
{
    auto r = std::make_unique<TReport>();
    r->Title = titulo;
    r->DataSet = ds;
    // kLargura is computed from this margin on both sides, so other values here would push the
    // right-hand columns off the printable area.
    r->MarginLeft = r->MarginRight = r->MarginTop = r->MarginBottom = kMargem;
    return r;
}

// The part of the ICMS and IPI books the two share.
struct LivroImposto {
    const char* titulo;
    NomesCabecalho cabecalho;
    NomesCabecalho cabecalhoSaidas;
    const char* data;
    // A reference, so it must be bound to one of the constants above and not to a temporary.
    const CamposSaldos& saldos;
    // Also selects the prefix of the band names and the fields that the inner groups break on.
    bool icms;  // all summary columns
};

} // namespace

// Runs once, from the constructor. It only describes the layout and attaches hooks; the data is
// read when a report runs. The tables below are local and gone by then, so the hooks copy what
// they need from them and otherwise keep pointers to members of the form.
void TF_Apuracao_icms_ipi::MontaRelatorios()
{
    const LivroImposto icms{"Registro de Apuração do ICMS",
                            {"ppLbl_TituloICMS", "ppLbl_PeriodoICMS", "ppLbl_Livro", "ppLbl_Folha"},
                            {"ppLbl_TituloICMS1", "ppLbl_PeriodoICMS1", "ppLbl_Livro2", "ppLbl_Folha2"},
                            "ppLblDataImpressao", kSaldosIcms, true};
    const LivroImposto ipi{"Registro de Apuração do IPI",
                           {"ppLbl_TituloIPI", "ppLbl_PeriodoIPI", "ppLbl_LivroIPI", "ppLbl_FolhaIPI"},
                           {"ppLbl_TituloIPI1", "ppLbl_PeriodoIPI1", "ppLbl_LivroIPI2", "ppLbl_FolhaIPI2"},
                           "ppLbl_DataIPI", kSaldosIpi, false};
    struct Livro {
        const LivroImposto& def;
        // Refers to the form's own pointer, so the assignment in the loop hands the new report to
        // the form.
        std::unique_ptr<TReport>& report;
        TQuery& entradas;
        TQuery& saidas;
        Listas listas;
        std::function<void(TReportBand&)> numeraPagina, numeraSaidas;
    };
    Livro livros[] = {
        {icms, ppReportIcms, Q_ResumoCFOP, Q_ResumoCFOPSaidas,
         {&Q_OutrosDebitosICMS, &Q_EstornosCreditoICMS, &Q_OutrosCreditosICMS, &Q_EstornosDebitosICMS},
         [this](TReportBand& b) { ppHeaderBand1BeforePrint(b); },
         [this](TReportBand& b) { ppGroupHeaderBand48BeforePrint(b); }},
        {ipi, ppReportIPI, Q_ResumoCFOPIPI, Q_ResumoCFOPIPISaida,
         {&Q_OutrosDebitosIPI, &Q_EstornosCreditoIPI, &Q_OutrosCreditosIPI, &Q_EstornosDebitosIPI},
         [this](TReportBand& b) { ppHeaderBand2BeforePrint(b); },
         [this](TReportBand& b) { ppGroupHeaderBand47BeforePrint(b); }},
    };
    for (Livro& l : livros) {
        l.report = NovoRelatorio(l.def.titulo, &Q_Relatorio);
        TReport& r = *l.report;
        const std::string prefixo = l.def.icms ? "ICMS" : "IPI";
        // The IPI report uses the ICMS reset too, since both print summaries and share the flags
        // that go with them.
        r.BeforePrint = [this](TReport&) { ppReportIcmsBeforePrint(); };

        TReportBand& topo = r.Band(TBandKind::PageHeader);
        topo.Height = Cabecalho(topo, &Q_Relatorio, l.def.titulo, l.def.cabecalho);
        const double alturaTopo = topo.Height;
        // The page that the exits summary opens shows the summary's own header.
        topo.BeforePrint = [this, alturaTopo, numera = l.numeraPagina](TReportBand& b) {
            // The exits summary sets the flag before its page opens. This header then hides its
            // items, shrinks to height 0 and skips the numbering, which the summary has already
            // done. The flag is used up here, so the next page finds it clear and gets the full
            // header and height back.
            const bool proprio = !cabecalhoSaidas_;
            cabecalhoSaidas_ = false;
            for (auto& it : b.Items()) it->Visible = proprio;
            b.Height = proprio ? alturaTopo : 0;
            if (proprio) numera(b);
        };
        Rodape(r, &Q_Relatorio);

        // Observations, after everything else.
        TReportGroup& fim = r.AddGroup("QUEBRA_OUTROS_DEBITOS");
        fim.Header->Visible = false;
        Observacoes(r, *fim.Footer, &Q_Relatorio, l.listas, l.def.saldos, prefixo);

        TReportGroup& entradas = r.AddGroup("ID_APURACAO_ICMS");
        ResumoCFOP(r, *entradas.Header, 1, l.entradas, kEntradas, l.def.icms);
        // The summary prints once per run: AfterPrint sets the flag and any later header of this
        // group stays hidden. ppReportIcmsBeforePrint clears it for the next run.
        entradas.Header->BeforePrint = [this](TReportBand& b) { b.Visible = ImprimiuResumoEntrada == 0; };
        entradas.Header->AfterPrint = [this](TReportBand&) { ImprimiuResumoEntrada = 1; };
        TReportBand& compl_ = *entradas.Footer;
        compl_.Height = Complementares(compl_, 0, &Q_Relatorio, "ID_APURACAO_ICMS", l.def.data,
                                       l.def.saldos.recolher);

        TReportGroup& saidas = r.AddGroup(l.def.icms ? "RESUMO_CFOP" : "APURACAO_SALDOS");
        TReportBand& hs = *saidas.Header;
        saidas.Footer->Visible = false;
        hs.NewPageBefore = true;
        // Uses the second set of label names, since the page header of the same report already has
        // the first.
        const double y = Cabecalho(hs, &Q_Relatorio, l.def.titulo, l.def.cabecalhoSaidas);
        ResumoCFOP(r, hs, y + 1, l.saidas, kSaidas, l.def.icms);
        hs.BeforePrint = [this, numera = l.numeraSaidas](TReportBand& b) {
            b.Visible = ImprimiuResumoSaida == 0;
            // Returning before the flag is set matters: a hidden summary would otherwise suppress
            // the header of the next page.
            if (!b.Visible) return;
            cabecalhoSaidas_ = true;
            numera(b);
        };
        hs.AfterPrint = [this](TReportBand&) { ImprimiuResumoSaida = 1; };
        // Once the summary's own header is on the page, later pages show the page header again.
        hs.SubReports().front().Detail->BeforePrint = [this](TReportBand&) { cabecalhoSaidas_ = false; };
        // Covers a summary with no CFOP lines, where no detail prints to clear the flag.
        hs.SubReports().front().Footer->AfterPrint = [this](TReportBand&) { cabecalhoSaidas_ = false; };

        TReportGroup& apuracao = r.AddGroup(l.def.icms ? "APURACAO_SALDOS" : "DEBITO_IMPOSTO");
        // The balances start on a page of their own after the exits summary.
        apuracao.Header->NewPageBefore = true;
        apuracao.Footer->Visible = false;
        Saldos(r, *apuracao.Header, 1, &Q_Relatorio, l.def.saldos, l.listas, prefixo);
    }

    // ICMS ST and DIFAL: one part per state, each opening with its own header.
    struct LivroUF {
        std::unique_ptr<TReport>& report;
        TQuery& linhas;
        // Used three ways: the field the state groups break on, the id handed to the lists and the
        // prefix of the band names.
        const char* chave;
        const char* titulo;
        const char* tituloFcp;  // FCP rows of the DIFAL table; nullptr: none
        NomesCabecalho cabecalho;
        // Field printed as the number of the payment slip: the state's own id for ST, the id of
        // the ICMS assessment for DIFAL.
        const char* numero;
        const char* data;
        const CamposSaldos& saldos;
        Listas listas;
        const char* parametro;  // of the lists; nullptr: the lists read it themselves
        std::function<void(TReportBand&)> numera;
    };
    LivroUF porUF[] = {
        {ppReportST, Q_RelatorioIcmsST, "ID_APURACAO_ICMS_ST", "Registro de Apuração do ICMS ST", nullptr,
         {"ppl_RegistroApuracaoSt", "ppLbl_PeriodoST", "ppLbl_LivroST", "ppLbl_FolhaST"}, "ID_APURACAO_ICMS_ST",
         "ppLblDataImpressaoST", kSaldosSt,
         {&Q_OutrosDebitosST, &Q_EstornosCreditoST, &Q_OutrosCreditosST, &Q_EstornosDebitosST}, "ID_APURACAO_ICMS_ST",
         [this](TReportBand& b) { ppGroupHeaderBand34BeforePrint(b); }},
        {ppReportDifal, Q_RelatorioDifal, "ID_APURACAO_DIFAL", "Registro de Apuração do DIFAL",
         "Registro de Apuração do FCP",
         {"ppLabelDifal_Titulo", "ppTextDifal_periodo", "ppTextDifal_livro", "ppTextDifal_folha"}, "ID_APURACAO_ICMS",
         "ppDBTextDifal_data", kSaldosDifal,
         {&Q_OutrosDebitosDifal, &Q_EstornosCreditoDifal, &Q_OutrosCreditos, &Q_EstornosDebitosDifal}, nullptr,
         [this](TReportBand& b) { DIFALppGroupHeaderBand53BeforePrint(b); }},
    };
    for (LivroUF& l : porUF) {
        l.report = NovoRelatorio(l.titulo, &l.linhas);
        TReport& r = *l.report;
        const std::string prefixo = l.chave;
        // Only the numbering is reset, for DIFAL as well as ST; these books have no CFOP summaries
        // and so no summary flags to clear.
        r.BeforePrint = [this](TReport&) { ppReportSTBeforePrint(); };
        Rodape(r, &l.linhas);
        // Pages a state runs on to count as well, so the next book starts after them.
        r.Band(TBandKind::PageFooter).BeforePrint = [this, pr = &r](TReportBand&) { Numera(*pr, nullptr, nullptr); };

        TReportGroup& parte = r.AddGroup(l.chave);
        // Each state starts on a new page, so its header can show that page's book and number.
        parte.NewPage = true;
        TReportBand& cab = *parte.Header;
        cab.Height = Cabecalho(cab, &l.linhas, l.titulo, l.cabecalho);
        cab.BeforePrint = [linhas = &l.linhas, chave = std::string(l.chave), listas = l.listas,
                           parametro = l.parametro, numera = l.numera, titulo = std::string(l.titulo),
                           fcp = std::string(l.tituloFcp ? l.tituloFcp : ""),
                           nome = std::string(l.cabecalho.titulo)](TReportBand& b) {
            // The DIFAL table holds each state's FCP in rows of their own.
            const bool ehFcp = !fcp.empty() && linhas->FieldByName("ORIGEM").AsString() == "F";
            // A DIFAL row of state SP with origin F is titled "Registro de Apuração do FCP (SP)".
            // For ST the FCP title is empty, and the test above then stops before reading ORIGEM,
            // a column its query does not have.
            b.Item(nome).Caption = (ehFcp ? fcp : titulo) + " (" + linhas->FieldByName("UF").AsString() + ")";
            // The state's own adjustments.
            const Variant id = linhas->FieldByName(chave).Value();
            // The lists must be reloaded before the detail band prints them, and the header comes
            // first. ST gets its id here; for DIFAL the name is null and opening the list makes it
            // read the id of the current row itself.
            for (TQuery* q : listas) {
                q->Close();
                if (parametro) q->ParamByName(parametro).SetValue(id);
                q->Open();
            }
            numera(b);
        };
        // In the footer of the outer group, so the observations close the state's part, after the
        // complementary information.
        Observacoes(r, *parte.Footer, &l.linhas, l.listas, l.saldos, prefixo);

        // A second group on the same field, nested in the first. It exists for its footer, which
        // prints before the outer one.
        TReportGroup& informacoes = r.AddGroup(l.chave);
        informacoes.Header->Visible = false;
        informacoes.Footer->Height = Complementares(*informacoes.Footer, 0, &l.linhas, l.numero, l.data,
                                                    l.saldos.recolher);
        // The balances are the detail of the main query: one row of the state query fills one set
        // of lines.
        Saldos(r, r.Band(TBandKind::Detail), 1, &l.linhas, l.saldos, l.listas, prefixo);
    }
}

} // namespace korvo
