/*
 * Reads the raw text of an EFD file, bar-delimited records one to a line, and checks that the file
 * agrees with itself, gathering each contradiction as a message. The constructor drives it all:
 * Forma cuts the text into linhas_, then the other checks read those lines and compare codes,
 * counts and totals across records. Fields are found by name through Posicao, which asks the
 * layout callback for a record's field names and caches them in nomes_. Findings go to erros_
 * without stopping the run, and Relatorio joins them. Forma has to come first, because the checks
 * pass around pointers into linhas_ and it must not change after that. A separate function at the
 * end compares two lists of lines by record.
 */
#include "support/ConferenciaEFD.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace korvo::test {

namespace {

// Amounts agree to the cent; sums of truncated parts may lose one cent per part.
bool Igual(double a, double b, double tolerancia = 0.005) { return std::fabs(a - b) <= tolerancia; }

// Formats an amount for the messages, with two decimals. Comparisons work on the unrounded
// doubles, so nothing here decides whether a check passes.
std::string Texto(double v)
{
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(2);
    s << v;
    return s.str();
}

// Where a record declares a code in block 0 (its field by name), and where others refer to it.
struct TCampoCodigo {
    // The record that carries the field.
    const char* reg;
    const char* campo;
    // The block 0 record under which Codigos groups the code. In kDeclaracoes it equals reg; in
    // kReferencias it names the table where the value must be found.
    const char* declarante;
};
// Adding a table here makes Codigos look for duplicates and resolve references to it. The check
// for codes that no record names has its own list of tables, which leaves out 0300.
const TCampoCodigo kDeclaracoes[] = {
    {"0150", "COD_PART", "0150"}, {"0190", "UNID", "0190"},    {"0200", "COD_ITEM", "0200"},
    {"0400", "COD_NAT", "0400"},  {"0450", "COD_INF", "0450"}, {"0460", "COD_OBS", "0460"},
    {"0500", "COD_CTA", "0500"},  {"0600", "COD_CCUS", "0600"}, {"0300", "COD_IND_BEM", "0300"},
};
// One row per referring field, so a record with three such fields has three rows. A row does two
// jobs: its value must be declared, and it marks that code as used. Leaving out a field that can
// hold a code would make Codigos report a declaration as unnamed when only that field refers to
// it.
const TCampoCodigo kReferencias[] = {
    {"0200", "UNID_INV", "0190"},      {"0220", "UNID_CONV", "0190"},   {"0210", "COD_ITEM_COMP", "0200"},
    {"0300", "COD_PRNC", "0300"},      {"0300", "COD_CTA", "0500"},     {"0305", "COD_CCUS", "0600"},
    {"C160", "COD_PART", "0150"},      {"C470", "COD_ITEM", "0200"},    {"C470", "UNID", "0190"},
    {"C490", "COD_OBS", "0460"},       {"C510", "UNID", "0190"},        {"D100", "COD_INF", "0450"},
    {"D100", "COD_CTA", "0500"},       {"D510", "UNID", "0190"},        {"G125", "COD_IND_BEM", "0300"},
    {"G140", "UNID", "0190"},
    {"C100", "COD_PART", "0150"},      {"C110", "COD_INF", "0450"},     {"C113", "COD_PART", "0150"},
    {"C170", "COD_ITEM", "0200"},      {"C170", "UNID", "0190"},        {"C170", "COD_NAT", "0400"},
    {"C170", "COD_CTA", "0500"},       {"C190", "COD_OBS", "0460"},     {"C195", "COD_OBS", "0460"},
    {"C197", "COD_ITEM", "0200"},      {"C500", "COD_PART", "0150"},    {"C500", "COD_INF", "0450"},
    {"C510", "COD_ITEM", "0200"},
    {"C176", "COD_PART_ULT_E", "0150"}, {"C321", "COD_ITEM", "0200"}, {"C321", "UNID", "0190"},
    {"C370", "COD_ITEM", "0200"},      {"C370", "UNID", "0190"},        {"C320", "COD_OBS", "0460"},
    {"C390", "COD_OBS", "0460"},
    {"C590", "COD_OBS", "0460"},       {"C850", "COD_OBS", "0460"},     {"C890", "COD_OBS", "0460"},
    {"C855", "COD_OBS", "0460"},       {"C895", "COD_OBS", "0460"},     {"D100", "COD_PART", "0150"},
    {"D110", "COD_ITEM", "0200"},
    {"D190", "COD_OBS", "0460"},       {"D195", "COD_OBS", "0460"},     {"D197", "COD_ITEM", "0200"},
    {"D500", "COD_PART", "0150"},      {"D500", "COD_INF", "0450"},     {"D500", "COD_CTA", "0500"},
    {"D510", "COD_ITEM", "0200"},
    {"D510", "COD_PART", "0150"},
    {"D590", "COD_OBS", "0460"},       {"G130", "COD_PART", "0150"},    {"G140", "COD_ITEM", "0200"},
    {"E113", "COD_PART", "0150"},      {"E113", "COD_ITEM", "0200"},    {"E240", "COD_PART", "0150"},
    {"E240", "COD_ITEM", "0200"},      {"E313", "COD_PART", "0150"},    {"E313", "COD_ITEM", "0200"},
    {"H010", "COD_ITEM", "0200"},      {"H010", "UNID", "0190"},        {"H010", "COD_PART", "0150"},
    {"H010", "COD_CTA", "0500"},
    {"K200", "COD_ITEM", "0200"},      {"K200", "COD_PART", "0150"},    {"K220", "COD_ITEM_ORI", "0200"},
    {"K220", "COD_ITEM_DEST", "0200"}, {"K230", "COD_ITEM", "0200"},    {"K235", "COD_ITEM", "0200"},
    {"K235", "COD_INS_SUBST", "0200"}, {"K250", "COD_ITEM", "0200"},    {"K255", "COD_ITEM", "0200"},
    {"K255", "COD_INS_SUBST", "0200"}, {"K260", "COD_ITEM", "0200"},    {"K265", "COD_ITEM", "0200"},
    {"K291", "COD_ITEM", "0200"},      {"K292", "COD_ITEM", "0200"},    {"K301", "COD_ITEM", "0200"},
    {"K302", "COD_ITEM", "0200"},
    {"1105", "COD_ITEM", "0200"},      {"1110", "COD_PART", "0150"},    {"1110", "UNID", "0190"},
    {"1400", "COD_ITEM_IPM", "0200"},  {"1600", "COD_PART", "0150"},    {"1601", "COD_PART_IP", "0150"},
    {"1601", "COD_PART_IT", "0150"},
};

// Tells outputs from inputs by the first digit of the CFOP: 5102 is an output, 1102 is not. An
// empty CFOP counts as an input, so sums split by this function put its amount with the credits.
bool Saida(const std::string& cfop) { return !cfop.empty() && cfop[0] >= '5'; }

// The records that summarise the month's documents by CST, CFOP and rate.
const char* const kResumos[] = {"C190", "C320", "C390", "C490", "C590", "C850", "C890", "D190", "D590"};

// A situation whose document carries its values (not cancelled, denied or voided).
bool Regular(const std::string& codSit)
{
    // Codes are compared as text with their leading zero. A code outside the list, an empty one
    // included, makes the callers pass the document over.
    return codSit == "00" || codSit == "01" || codSit == "06" || codSit == "07" || codSit == "08";
}

} // namespace

// Builds the number digit by digit, with the comma as the decimal mark. "-1234,56" gives 1234
// before the comma, 0.5 + 0.06 after it, and the sign last. An empty field gives 0, and any
// character that is not a digit, comma or minus is skipped.
double TLinhaEFD::Valor(size_t n) const
{
    // Read by hand: the process's locale may take another decimal separator.
    const std::string v = Campo(n);
    double inteiro = 0, fracao = 0, escala = 1;
    bool negativo = false, depois = false;
    for (char c : v) {
        if (c == '-') negativo = true;
        else if (c == ',') depois = true;
        else if (c >= '0' && c <= '9') {
            // escala is a double and grows before the division, so the first decimal is divided by
            // 10 and the second by 100, without integer truncation.
            if (depois) fracao += (c - '0') / (escala *= 10);
            else inteiro = inteiro * 10 + (c - '0');
        }
    }
    return (negativo ? -1 : 1) * (inteiro + fracao);
}

// Runs the whole conference at once, so the object holds its findings as soon as it is built.
// After Forma the checks do not depend on each other's results; their order only sets the order of
// the messages.
TConferenciaEFD::TConferenciaEFD(const std::string& bruto, CamposDoRegistro campos) : campos_(std::move(campos))
{
    Forma(bruto);
    // With no line kept there is nothing to compare, and only Forma's messages remain.
    if (linhas_.empty()) return;
    Contagens();
    Codigos();
    Substitutos();
    Documentos();
    ApuracaoIcms();
    ApuracaoSt();
    ApuracaoDifal();
    ApuracaoIpi();
    Ciap();
    Inventario();
    Producao();
}

// Asks the layout for a record's field names once and keeps the answer, since this is called for
// nearly every field read. An empty list means that the layout lacks the record, and that answer
// is cached too. Being const, the method needs nomes_ to be mutable.
const std::vector<std::string>& TConferenciaEFD::Nomes(const std::string& reg) const
{
    auto it = nomes_.find(reg);
    if (it == nomes_.end()) it = nomes_.emplace(reg, campos_(reg)).first;
    return it->second;
}

// Turns a field name into its position, counted from 1, with the record code itself as field 1: in
// "|9999|1234|" QTD_LIN is 2. Repeated on every read, so one wrong name in a check gives a message
// for each line it touches. For a record unknown to the layout it stays silent, as Forma has
// already reported that line.
size_t TConferenciaEFD::Posicao(const TLinhaEFD& l, const std::string& campo)
{
    const std::vector<std::string>& nomes = Nomes(l.Reg());
    for (size_t i = 0; i < nomes.size(); ++i)
        if (nomes[i] == campo) return i + 1;
    // A name the layout does not give the record: the check itself is wrong.
    if (!nomes.empty()) Erro(&l, "the layout gives " + l.Reg() + " no field " + campo);
    // Positions start at 1, so 0 stands for no field.
    return 0;
}

// Reads by name instead of by number, so the checks keep working when a layout inserts or moves a
// field.
std::string TConferenciaEFD::Campo(const TLinhaEFD& l, const char* campo) { return l.Campo(Posicao(l, campo)); }

double TConferenciaEFD::Valor(const TLinhaEFD& l, const char* campo) { return l.Valor(Posicao(l, campo)); }

void TConferenciaEFD::Erro(const TLinhaEFD* l, const std::string& texto)
{
    erros_.push_back(l ? "line " + std::to_string(l->numero) + " (" + l->Reg() + "): " + texto : texto);
}

// Puts each finding on a new indented line. The result is empty when the file passed, so a test
// can print it straight after its own message.
std::string TConferenciaEFD::Relatorio() const
{
    std::string r;
    for (const std::string& e : erros_) r += "\n  " + e;
    return r;
}

// Gives the record's lines in file order, as pointers into linhas_ that stay valid because only
// Forma adds to it. Each call scans the whole file.
std::vector<const TLinhaEFD*> TConferenciaEFD::DoRegistro(const std::string& reg) const
{
    std::vector<const TLinhaEFD*> r;
    for (const TLinhaEFD& l : linhas_)
        if (l.Reg() == reg) r.push_back(&l);
    return r;
}

// Counts the kept lines by record code, in the same form that Contagens gathers from the 9900
// lines, so the two maps can be compared directly.
std::map<std::string, int> TConferenciaEFD::PorRegistro() const
{
    std::map<std::string, int> r;
    for (const TLinhaEFD& l : linhas_) ++r[l.Reg()];
    return r;
}

// Finds the lines of one record that hang under a given parent line, in file order, by walking
// forward from the parent until its group ends.
std::vector<const TLinhaEFD*> TConferenciaEFD::Filhos(const TLinhaEFD& pai, const std::string& reg) const
{
    // Records of a block are ordered by their code's level: a child's code
    // sorts after its parent's, and the parent's next line ends its children.
    std::vector<const TLinhaEFD*> r;
    // numero counts from 1, so used as an index it is already the line after the parent. This
    // relies on each earlier line having been kept in linhas_.
    for (size_t i = static_cast<size_t>(pai.numero); i < linhas_.size(); ++i) {
        const TLinhaEFD& l = linhas_[i];
        // Under a C100 the walk passes C170, C176 and C190 and stops at the next C100. From a C170
        // it also runs over the C190 lines that follow, as their code is higher; the test on reg
        // leaves them out. Grandchildren are found as well when asked for by code.
        if (l.Reg()[0] != pai.Reg()[0] || l.Reg() <= pai.Reg()) break;
        if (l.Reg() == reg) r.push_back(&l);
    }
    return r;
}

// Splits the text at CR LF and each line at its bars, reporting faults of form on the way. A badly
// framed line is reported and left out of linhas_; one with a wrong number of fields or an unknown
// record is reported but kept, so the later checks still see it.
void TConferenciaEFD::Forma(const std::string& bruto)
{
    // The size is tested first because size() - 2 would wrap round on a shorter text and make
    // substr throw.
    if (bruto.size() < 2 || bruto.substr(bruto.size() - 2) != "\r\n") Erro(nullptr, "the file does not end with CR LF");
    size_t inicio = 0;
    int numero = 0;
    while (inicio < bruto.size()) {
        size_t fim = bruto.find("\r\n", inicio);
        // A last line without its CR LF is still read. inicio then goes past the end, which closes
        // the loop.
        if (fim == std::string::npos) fim = bruto.size();
        const std::string linha = bruto.substr(inicio, fim - inicio);
        inicio = fim + 2;
        TLinhaEFD l;
        // Numbers each physical line, the rejected ones included, so that messages point to the
        // right place in the file.
        l.numero = ++numero;
        // The split took the first CR LF pair, so a CR or LF still inside the line stands alone.
        // The line is parsed all the same.
        if (linha.find('\n') != std::string::npos || linha.find('\r') != std::string::npos)
            Erro(nullptr, "line " + std::to_string(numero) + ": a CR or LF inside the line");
        // At least two characters are required, because in a line of a single "|" the same bar
        // would pass as both the front and the back one.
        if (linha.size() < 2 || linha.front() != '|' || linha.back() != '|') {
            Erro(nullptr, "line " + std::to_string(numero) + ": not framed by bars: " + linha);
            continue;
        }
        std::string atual;
        // Walks between the two outer bars, each inner bar closing a field. "|H010||5|" gives
        // "H010", an empty field and "5"; the last one has no inner bar after it and is added
        // after the loop.
        for (size_t i = 1; i + 1 < linha.size(); ++i) {
            if (linha[i] == '|') {
                l.campos.push_back(atual);
                atual.clear();
            } else {
                atual += linha[i];
            }
        }
        l.campos.push_back(atual);
        linhas_.push_back(l);
        // The layout's list includes the record code, as l.campos does, so the two sizes compare
        // directly.
        const int esperados = static_cast<int>(Nomes(l.Reg()).size());
        if (esperados == 0) Erro(&linhas_.back(), "a record the layout does not have");
        else if (static_cast<int>(l.campos.size()) != esperados)
            Erro(&linhas_.back(), std::to_string(l.campos.size()) + " fields instead of " + std::to_string(esperados));
    }
    // front() and back() below need at least one line.
    if (linhas_.empty()) return;
    if (linhas_.front().Reg() != "0000") Erro(&linhas_.front(), "the file does not open with 0000");
    if (linhas_.back().Reg() != "9999") Erro(&linhas_.back(), "the file does not close with 9999");
}

// Checks the three levels of the file's own counters: lines per block, lines of the whole file and
// lines per record. The block counts are complete before the second pass, because a closing line
// must be compared with its whole block, itself included.
void TConferenciaEFD::Contagens()
{
    std::map<char, int> porBloco;
    for (const TLinhaEFD& l : linhas_) ++porBloco[l.Reg()[0]];
    std::map<std::string, int> declarados;
    for (const TLinhaEFD& l : linhas_) {
        const std::string& r = l.Reg();
        // Matches the closing line of any block and takes the field name from its first character:
        // C990 is read through QTD_LIN_C, 0990 through QTD_LIN_0.
        if (r.size() == 4 && r.substr(1) == "990") {
            // 9990 counts 9999 as a line of block 9.
            const std::string linhas = Campo(l, ("QTD_LIN_" + r.substr(0, 1)).c_str());
            // atoi gives 0 for an empty or non-numeric field, which can never match, since the
            // block has at least this line.
            if (std::atoi(linhas.c_str()) != porBloco[r[0]]) Erro(&l, "counts " + linhas + " lines of its block");
        } else if (r == "9999") {
            const std::string linhas = Campo(l, "QTD_LIN");
            if (std::atoi(linhas.c_str()) != static_cast<int>(linhas_.size())) Erro(&l, "counts " + linhas + " lines of the file");
        } else if (r == "9900") {
            const std::string registro = Campo(l, "REG_BLC");
            // The later line then replaces the earlier count, so the comparison at the end uses
            // the last one.
            if (declarados.count(registro)) Erro(&l, "a second 9900 line of " + registro);
            declarados[registro] = std::atoi(Campo(l, "QTD_REG_BLC").c_str());
        }
    }
    // Comparing whole maps catches a wrong count, a record without its 9900 line and a 9900 line
    // for a record that is absent, all in one message.
    if (declarados != PorRegistro()) Erro(nullptr, "the 9900 lines do not count the file's records");
}

// Checks block 0 both ways: what records refer to must be declared, and what is declared must be
// referred to. Declarations are gathered in a full pass first, since a 0300 line may name another
// 0300 that comes after it.
void TConferenciaEFD::Codigos()
{
    std::map<std::string, std::map<std::string, int>> declarados;
    std::map<std::string, std::set<std::string>> usados;
    for (const TLinhaEFD& l : linhas_)
        for (const TCampoCodigo& d : kDeclaracoes)
            if (l.Reg() == d.reg) ++declarados[d.declarante][l.Campo(Posicao(l, d.campo))];
    for (const auto& [tabela, codigos] : declarados)
        for (const auto& [codigo, vezes] : codigos)
            if (vezes > 1) Erro(nullptr, tabela + " declares '" + codigo + "' " + std::to_string(vezes) + " times");
    for (const TLinhaEFD& l : linhas_)
        for (const TCampoCodigo& r : kReferencias) {
            if (l.Reg() != r.reg) continue;
            // A field that the file's layout does not give the record (G140's UNID before 3.0.3), or
            // one whose table the layout lacks (0500 before 2011), names nothing declared.
            const std::vector<std::string>& nomes = Nomes(l.Reg());
            // Tested before Posicao is called, because Posicao would report the absent name as an
            // error in the check.
            if (!nomes.empty() && std::find(nomes.begin(), nomes.end(), r.campo) == nomes.end()) continue;
            if (Nomes(r.declarante).empty()) continue;
            const std::string codigo = l.Campo(Posicao(l, r.campo));
            // A field with a single space counts as unfilled, like an empty one.
            if (codigo.empty() || codigo == " ") continue;
            // Kept by table, because the same text may be a code in two of them, such as an item
            // and a participant both called "1".
            usados[r.declarante].insert(codigo);
            if (!declarados[r.declarante].count(codigo))
                Erro(&l, std::string(r.campo) + " refers to '" + codigo + "', not declared in " + r.declarante);
        }
    // A participant, unit, item, nature, information or observation is declared only for a record that refers to it.
    for (const char* tabela : {"0150", "0190", "0200", "0400", "0450", "0460", "0500", "0600"})
        for (const auto& [codigo, vezes] : declarados[tabela])
            if (!usados[tabela].count(codigo)) Erro(nullptr, std::string(tabela) + " declares '" + codigo + "', which no record names");
}

void TConferenciaEFD::Substitutos()
{
    // 0015 lists the registrations as a substitute in the other states; the company's own is 0000's.
    const auto r0000 = DoRegistro("0000");
    // Without a 0000 line there is no state to compare with; Forma has already reported a file
    // that does not open with it.
    if (r0000.empty()) return;
    const std::string uf = Campo(*r0000.front(), "UF");
    for (const TLinhaEFD* l : DoRegistro("0015"))
        if (Campo(*l, "UF_ST") == uf) Erro(l, "the company's own state " + uf + " as a substitute's");
}

// Takes each regular C100 through four questions: whether it has the lines its model asks for,
// whether its C190 lines add up to it, whether its C170 lines add up to each C190, and whether
// each item has a C190. The D100 rules follow as separate passes. A document whose situation is
// not regular is skipped, as its values may be blank.
void TConferenciaEFD::Documentos()
{
    for (const TLinhaEFD* c100 : DoRegistro("C100")) {
        const std::string mod = Campo(*c100, "COD_MOD");
        if (!Regular(Campo(*c100, "COD_SIT"))) continue;
        const auto c190 = Filhos(*c100, "C190");
        const auto c170 = Filhos(*c100, "C170");
        if (c190.empty()) Erro(c100, "a document of situation " + Campo(*c100, "COD_SIT") + " without C190 lines");
        // Inputs issued by third parties of the models with items describe their
        // items; the company's own NF-e lists an item only for the records
        // that hang under it (refunds, tax-exempt zone, ST operations).
        const bool itens = mod == "01" || mod == "1B" || mod == "04" || mod == "55";
        // propria and terceiros are tested apart, not as opposites: an IND_EMIT that is neither
        // "0" nor "1" triggers neither of the rules that depend on them.
        const bool entrada = Campo(*c100, "IND_OPER") == "0", propria = Campo(*c100, "IND_EMIT") == "0",
                   terceiros = Campo(*c100, "IND_EMIT") == "1";
        if (itens && entrada && terceiros && c170.empty()) Erro(c100, "an input of model " + mod + " without C170 lines");
        if (mod == "55" && propria)
            for (const TLinhaEFD* item : c170) {
                // One child of the four records is enough to justify the item's line.
                bool filho = false;
                for (const char* reg : {"C176", "C177", "C180", "C181"}) filho = filho || !Filhos(*item, reg).empty();
                if (!filho) Erro(item, "a C170 line under the company's own NF-e without C176, C177, C180 or C181");
            }

        // The summaries add up to the document.
        struct TTotal {
            // The field of C100 that holds the total, paired below with the C190 field whose sum
            // must equal it.
            const char* c100;
            const char* c190;
        };
        const TTotal totais[] = {{"VL_DOC", "VL_OPR"},         {"VL_ICMS", "VL_ICMS"},       {"VL_BC_ICMS", "VL_BC_ICMS"},
                                 {"VL_ICMS_ST", "VL_ICMS_ST"}, {"VL_BC_ICMS_ST", "VL_BC_ICMS_ST"}, {"VL_IPI", "VL_IPI"}};
        // A document without C190 was reported above; comparing it with a sum of zero would only
        // repeat that for each total.
        if (!c190.empty())
            for (const TTotal& t : totais) {
                double soma = 0;
                for (const TLinhaEFD* s : c190) soma += Valor(*s, t.c190);
                // Wrapping one side in std::string compares the texts and not the addresses of the
                // literals. Equal names are shown once, the first pair as VL_DOC/VL_OPR.
                const std::string nome = t.c100 == std::string(t.c190) ? t.c100 : std::string(t.c100) + "/" + t.c190;
                if (!Igual(soma, Valor(*c100, t.c100)))
                    Erro(c100, nome + " " + Texto(Valor(*c100, t.c100)) + " but its C190 lines add up to " + Texto(soma));
            }
        // And each summary to its items, which carry the same fields.
        if (c170.empty()) continue;
        // The goods' value is its items', where the lines list every item (the
        // company's own NF-e and NFC-e list only some).
        if (!(propria && (mod == "55" || mod == "65"))) {
            double mercadorias = 0;
            for (const TLinhaEFD* i : c170) mercadorias += Valor(*i, "VL_ITEM");
            // One cent of allowance per item on top of the half cent: three items allow a
            // difference of 0.035.
            if (!Igual(mercadorias, Valor(*c100, "VL_MERC"), 0.005 + 0.01 * static_cast<double>(c170.size())))
                Erro(c100, "VL_MERC " + Texto(Valor(*c100, "VL_MERC")) + " but its C170 lines add up to " + Texto(mercadorias));
        }
        // An item belongs to a summary when CST, CFOP and rate agree. The rate is compared as a
        // number, so "18" and "18,00" are the same.
        auto doResumo = [&](const TLinhaEFD& i, const TLinhaEFD& s) {
            return Campo(i, "CST_ICMS") == Campo(s, "CST_ICMS") && Campo(i, "CFOP") == Campo(s, "CFOP") &&
                   Igual(Valor(i, "ALIQ_ICMS"), Valor(s, "ALIQ_ICMS"));
        };
        // The names exist in both C170 and C190. somas below runs parallel to this list, so its
        // size and the loops' limit of 5 must change with it.
        const char* valores[] = {"VL_BC_ICMS", "VL_ICMS", "VL_BC_ICMS_ST", "VL_ICMS_ST", "VL_IPI"};
        for (const TLinhaEFD* s : c190) {
            double somas[5] = {};
            bool tem = false;
            for (const TLinhaEFD* i : c170) {
                if (!doResumo(*i, *s)) continue;
                tem = true;
                for (size_t k = 0; k < 5; ++k) somas[k] += Valor(*i, valores[k]);
            }
            const std::string chave = Campo(*s, "CST_ICMS") + "/" + Campo(*s, "CFOP") + "/" + Campo(*s, "ALIQ_ICMS");
            // Without this stop the summary would also give a message for each of its nonzero
            // values.
            if (!tem) {
                Erro(s, "summary " + chave + " without items");
                continue;
            }
            // The allowance grows with all the items of the document, not just those of this
            // summary: four items give 0.045.
            for (size_t k = 0; k < 5; ++k)
                if (!Igual(somas[k], Valor(*s, valores[k]), 0.005 + 0.01 * static_cast<double>(c170.size())))
                    Erro(s, std::string(valores[k]) + " of " + chave + " is " + Texto(Valor(*s, valores[k])) +
                                " but its items add up to " + Texto(somas[k]));
        }
        // The loop above starts from the summaries and cannot see an item that matches none of
        // them, so the items are walked as well.
        for (const TLinhaEFD* i : c170) {
            bool tem = false;
            for (const TLinhaEFD* s : c190) tem = tem || doResumo(*i, *s);
            if (!tem)
                Erro(i, "item of CST " + Campo(*i, "CST_ICMS") + " and CFOP " + Campo(*i, "CFOP") + " without its C190 line");
        }
    }
    // Every Guia has D110 and D120 "Não apresentar" in the entries' column.
    for (const TLinhaEFD* d100 : DoRegistro("D100"))
        if (Campo(*d100, "IND_OPER") == "0")
            for (const char* reg : {"D110", "D120"})
                for (const TLinhaEFD* l : Filhos(*d100, reg)) Erro(l, std::string("a ") + reg + " line under an entry");
    // D100's Exceção 6 in the Guias of the layouts with COD_MUN_ORIG (2.0.22 on): a BP-e
    // (model 63) without COD_PART, SUB and IND_FRT, never an entry; and, as every D100 of
    // a regular situation, with its D190.
    const std::vector<std::string>& d100 = Nomes("D100");
    // The layout's version is told by whether D100 has this field, so no version number has to be
    // passed in.
    const bool excecao6 = std::find(d100.begin(), d100.end(), "COD_MUN_ORIG") != d100.end();
    for (const TLinhaEFD* l : DoRegistro("D100")) {
        if (Campo(*l, "COD_MOD") != "63") continue;
        if (Regular(Campo(*l, "COD_SIT")) && Filhos(*l, "D190").empty()) Erro(l, "a BP-e without D190 lines");
        // The D190 rule above holds in every layout; the ones below only where the layout has the
        // field looked up in excecao6.
        if (!excecao6) continue;
        if (Campo(*l, "IND_OPER") == "0") Erro(l, "a BP-e taken in D100");
        for (const char* campo : {"COD_PART", "SUB", "IND_FRT"})
            if (!Campo(*l, campo).empty()) Erro(l, std::string("a BP-e with ") + campo);
    }
}

// Checks E110 from the outside in: its totals against the documents' summaries and the adjustment
// lines, then its balance, then the payments in E116. The balance is worked out from E110's own
// fields, so a wrong total is reported once and does not spread to the lines that follow from it.
// With several E110 lines only the first is checked.
void TConferenciaEFD::ApuracaoIcms()
{
    const auto e110 = DoRegistro("E110");
    if (e110.size() > 1) Erro(e110[1], "a second E110");
    if (e110.empty()) return;
    const TLinhaEFD& e = *e110.front();
    auto v = [&](const char* campo) { return Valor(e, campo); };
    // Debits and credits of the documents' summaries, by the CFOP's direction.
    double debitos = 0, creditos = 0;
    // The conditional chooses the variable that receives the amount, so each summary line lands in
    // exactly one of the two sums.
    for (const char* reg : kResumos)
        for (const TLinhaEFD* l : DoRegistro(reg)) (Saida(Campo(*l, "CFOP")) ? debitos : creditos) += Valor(*l, "VL_ICMS");
    if (!Igual(v("VL_TOT_DEBITOS"), debitos))
        Erro(&e, "VL_TOT_DEBITOS " + Texto(v("VL_TOT_DEBITOS")) + " but the documents' debits are " + Texto(debitos));
    if (!Igual(v("VL_TOT_CREDITOS"), creditos))
        Erro(&e, "VL_TOT_CREDITOS " + Texto(v("VL_TOT_CREDITOS")) + " but the documents' credits are " + Texto(creditos));
    // The adjustments of the assessment by the kind their code tells (its fourth character).
    double ajustes[6] = {};
    for (const TLinhaEFD* l : DoRegistro("E111")) {
        const std::string cod = Campo(*l, "COD_AJ_APUR");
        // Also guards the array: the size is tested before the characters are read, and only
        // digits 0 to 5 go on to be an index.
        if (cod.size() < 4 || cod[2] != '0' || cod[3] < '0' || cod[3] > '5') {
            Erro(l, "adjustment code " + cod + " is not one of ICMS's own assessment");
            continue;
        }
        ajustes[cod[3] - '0'] += Valor(*l, "VL_AJ_APUR");
    }
    // The order carries the meaning: position k must be the field for digit k. A code such as
    // "XX020001" has 2 as its fourth character and so counts in VL_TOT_AJ_CREDITOS.
    const char* porTipo[] = {"VL_TOT_AJ_DEBITOS", "VL_ESTORNOS_CRED", "VL_TOT_AJ_CREDITOS", "VL_ESTORNOS_DEB", "VL_TOT_DED"};
    for (size_t k = 0; k < 5; ++k)
        if (!Igual(v(porTipo[k]), ajustes[k]))
            Erro(&e, std::string(porTipo[k]) + " " + Texto(v(porTipo[k])) + " but its E111 lines add up to " + Texto(ajustes[k]));
    // The adjustments of the documents (C197, D197 and their kin) by their code's
    // third character (the reflex: credits, debits, special debits) and fourth
    // (the kind of ICMS: own operations alone count here).
    double ajDocumentos[3] = {};  // credits, debits, special debits
    for (const char* reg : {"C197", "C597", "C857", "C897", "D197", "D737"})
        for (const TLinhaEFD* l : DoRegistro(reg)) {
            const std::string cod = Campo(*l, "COD_AJ");
            // A fourth character of 0 or from 3 to 8 goes on; 1, 2 and 9 are left out, as is a
            // code too short to have one.
            if (cod.size() < 4 || (cod[3] != '0' && (cod[3] < '3' || cod[3] > '8'))) continue;
            // The third character picks the sum: 0 to 2 credits, 3 to 5 debits, 7 special debits.
            // Others give -1 and are passed over, so "XX10..." is a credit and "XX60..." counts
            // nowhere.
            const int reflexo = cod[2] >= '0' && cod[2] <= '2' ? 0 : cod[2] >= '3' && cod[2] <= '5' ? 1 : cod[2] == '7' ? 2 : -1;
            if (reflexo >= 0) ajDocumentos[reflexo] += Valor(*l, "VL_ICMS");
        }
    if (!Igual(v("VL_AJ_CREDITOS"), ajDocumentos[0]))
        Erro(&e, "VL_AJ_CREDITOS " + Texto(v("VL_AJ_CREDITOS")) + " but the documents' credit adjustments add up to " +
                     Texto(ajDocumentos[0]));
    if (!Igual(v("VL_AJ_DEBITOS"), ajDocumentos[1]))
        Erro(&e, "VL_AJ_DEBITOS " + Texto(v("VL_AJ_DEBITOS")) + " but the documents' debit adjustments add up to " +
                     Texto(ajDocumentos[1]));
    // Checked from below only: DEB_ESP may exceed these two sources without a message, but may not
    // fall short of them by more than half a cent.
    if (v("DEB_ESP") + 0.005 < ajustes[5] + ajDocumentos[2])
        Erro(&e, "DEB_ESP " + Texto(v("DEB_ESP")) + " below its E111 and documents' special debits " +
                     Texto(ajustes[5] + ajDocumentos[2]));
    // The balance.
    const double saldo = v("VL_TOT_DEBITOS") + v("VL_AJ_DEBITOS") + v("VL_TOT_AJ_DEBITOS") + v("VL_ESTORNOS_CRED") -
                         (v("VL_TOT_CREDITOS") + v("VL_AJ_CREDITOS") + v("VL_TOT_AJ_CREDITOS") + v("VL_ESTORNOS_DEB") +
                          v("VL_SLD_CREDOR_ANT"));
    // One signed balance feeds two fields. Debits of 100 against credits of 130 give -30, so
    // VL_SLD_APURADO must be 0 and VL_SLD_CREDOR_TRANSPORTAR 30; with +30 they change places.
    if (!Igual(v("VL_SLD_APURADO"), std::max(0.0, saldo)))
        Erro(&e, "VL_SLD_APURADO " + Texto(v("VL_SLD_APURADO")) + ", the balance is " + Texto(saldo));
    // The difference is not held at zero, so deductions above the balance pass here and are caught
    // by the next test.
    if (!Igual(v("VL_ICMS_RECOLHER"), v("VL_SLD_APURADO") - v("VL_TOT_DED")))
        Erro(&e, "VL_ICMS_RECOLHER " + Texto(v("VL_ICMS_RECOLHER")) + " is not VL_SLD_APURADO less VL_TOT_DED");
    if (v("VL_ICMS_RECOLHER") < -0.005) Erro(&e, "VL_ICMS_RECOLHER below zero");
    if (!Igual(v("VL_SLD_CREDOR_TRANSPORTAR"), std::max(0.0, -saldo)))
        Erro(&e, "VL_SLD_CREDOR_TRANSPORTAR " + Texto(v("VL_SLD_CREDOR_TRANSPORTAR")) + ", the balance is " + Texto(saldo));
    // What is due is what the payments list.
    double e116 = 0;
    // Takes the E116 lines of the whole file, which must cover both the ordinary amount and the
    // special debits.
    for (const TLinhaEFD* l : DoRegistro("E116")) e116 += Valor(*l, "VL_OR");
    const double devido = v("VL_ICMS_RECOLHER") + v("DEB_ESP");
    if (!Igual(e116, devido)) Erro(&e, "E116 adds up to " + Texto(e116) + ", VL_ICMS_RECOLHER plus DEB_ESP is " + Texto(devido));
}

// Checks each E210 by itself, with the same signed balance as ApuracaoIcms: a positive result is
// owed, a negative one is carried forward. The totals are not compared with the documents, only
// with each other and with the E250 lines under that E210.
void TConferenciaEFD::ApuracaoSt()
{
    for (const TLinhaEFD* e : DoRegistro("E210")) {
        auto v = [&](const char* campo) { return Valor(*e, campo); };
        const double saldo = v("VL_RETENCAO_ST") + v("VL_OUT_DEB_ST") + v("VL_AJ_DEBITOS_ST") -
                             (v("VL_SLD_CRED_ANT_ST") + v("VL_DEVOL_ST") + v("VL_RESSARC_ST") + v("VL_OUT_CRED_ST") +
                              v("VL_AJ_CREDITOS_ST"));
        if (!Igual(v("VL_SLD_DEV_ANT_ST"), std::max(0.0, saldo)))
            Erro(e, "VL_SLD_DEV_ANT_ST " + Texto(v("VL_SLD_DEV_ANT_ST")) + ", the balance is " + Texto(saldo));
        if (!Igual(v("VL_ICMS_RECOL_ST"), v("VL_SLD_DEV_ANT_ST") - v("VL_DEDUCOES_ST")))
            Erro(e, "VL_ICMS_RECOL_ST is not VL_SLD_DEV_ANT_ST less VL_DEDUCOES_ST");
        if (!Igual(v("VL_SLD_CRED_ST_TRANSPORTAR"), std::max(0.0, -saldo)))
            Erro(e, "VL_SLD_CRED_ST_TRANSPORTAR " + Texto(v("VL_SLD_CRED_ST_TRANSPORTAR")) + ", the balance is " + Texto(saldo));
        double e250 = 0;
        for (const TLinhaEFD* l : Filhos(*e, "E250")) {
            // Added before the code is examined, so a line with an unaccepted COD_OR still counts
            // towards what is due.
            e250 += Valor(*l, "VL_OR");
            // The obligations of the tax withheld (table 5.4).
            const std::string cod = Campo(*l, "COD_OR");
            if (cod != "001" && cod != "002" && cod != "006" && cod != "999")
                Erro(l, "COD_OR '" + cod + "' is no obligation of the ICMS withheld");
        }
        const double devido = v("VL_ICMS_RECOL_ST") + v("DEB_ESP_ST");
        if (!Igual(e250, devido))
            Erro(e, "E250 adds up to " + Texto(e250) + ", VL_ICMS_RECOL_ST plus DEB_ESP_ST is " + Texto(devido));
    }
}

// Works in two passes over E310. The first adds up the C101 lines by state and compares them with
// the debit and credit totals; the second checks the balance inside each E310 and its E316
// payments. The field names are held in tables, so that one loop serves a layout with two balances
// and a layout with one.
void TConferenciaEFD::ApuracaoDifal()
{
    // DIFAL and FCP, each with the same form under names of their own.
    struct TParte {
        // The label used in the messages; the other members are names of E310 fields.
        const char* nome;
        const char *credorAnterior, *debitos, *outrosDebitos, *creditos, *outrosCreditos, *devedor, *deducoes, *recolher,
            *transportar, *especial;
    };
    // Used when the layout keeps the two balances apart, each with its own amount due and its own
    // credit to carry.
    const TParte partes[] = {
        {"DIFAL", "VL_SLD_CRED_ANT_DIFAL", "VL_TOT_DEBITOS_DIFAL", "VL_OUT_DEB_DIFAL", "VL_TOT_CREDITOS_DIFAL",
         "VL_OUT_CRED_DIFAL", "VL_SLD_DEV_ANT_DIFAL", "VL_DEDUCOES_DIFAL", "VL_RECOL_DIFAL", "VL_SLD_CRED_TRANSPORTAR_DIFAL",
         "DEB_ESP_DIFAL"},
        {"FCP", "VL_SLD_CRED_ANT_FCP", "VL_TOT_DEB_FCP", "VL_OUT_DEB_FCP", "VL_TOT_CRED_FCP", "VL_OUT_CRED_FCP",
         "VL_SLD_DEV_ANT_FCP", "VL_DEDUCOES_FCP", "VL_RECOL_FCP", "VL_SLD_CRED_TRANSPORTAR_FCP", "DEB_ESP_FCP"},
    };
    // 2.0.18: one balance, the FCP's totals among the DIFAL's.
    const TParte juntos = {"DIFAL", "VL_SLD_CRED_ANT_DIFAL", "VL_TOT_DEBITOS_DIFAL", "VL_OUT_DEB_DIFAL",
                           "VL_TOT_CREDITOS_DIFAL", "VL_OUT_CRED_DIFAL", "VL_SLD_DEV_ANT_DIFAL", "VL_DEDUCOES_DIFAL",
                           "VL_RECOL", "VL_SLD_CRED_TRANSPORTAR", "DEB_ESP_DIFAL"};
    // The C101 sums each state's E310 holds: of an output, the destination's
    // share and fund to the buyer's state and the sender's share to the
    // company's; of an entry (a return), the company's share back to the
    // company's state and the sender's share and fund to the sender's state.
    // Documents of situation 01 or 07 count as special debits instead. (The
    // transport documents' D101 are not part of the period's assessment.)
    static const std::map<std::string, std::string> kUfs = {
        {"11", "RO"}, {"12", "AC"}, {"13", "AM"}, {"14", "RR"}, {"15", "PA"}, {"16", "AP"}, {"17", "TO"},
        {"21", "MA"}, {"22", "PI"}, {"23", "CE"}, {"24", "RN"}, {"25", "PB"}, {"26", "PE"}, {"27", "AL"},
        {"28", "SE"}, {"29", "BA"}, {"31", "MG"}, {"32", "ES"}, {"33", "RJ"}, {"35", "SP"}, {"41", "PR"},
        {"42", "SC"}, {"43", "RS"}, {"50", "MS"}, {"51", "MT"}, {"52", "GO"}, {"53", "DF"}};
    // A participant's state comes from the first two digits of its seven-digit COD_MUN: 3550308
    // starts with 35, which gives SP. Participants without such a code, or with a prefix not in
    // the table, are not entered.
    std::map<std::string, std::string> ufDoParticipante;
    for (const TLinhaEFD* p : DoRegistro("0150")) {
        const std::string mun = Campo(*p, "COD_MUN");
        if (mun.size() == 7 && kUfs.count(mun.substr(0, 2))) ufDoParticipante[Campo(*p, "COD_PART")] = kUfs.at(mun.substr(0, 2));
    }
    // Stays empty when there is no 0000 line, so the company's share then gathers under the empty
    // key.
    const std::string ufEmpresa = DoRegistro("0000").empty() ? std::string() : Campo(*DoRegistro("0000").front(), "UF");
    struct TSomas {
        // Running totals of one state, starting from zero when the map creates the entry.
        double debitos = 0, debitosFcp = 0, creditos = 0, creditosFcp = 0;
    };
    std::map<std::string, TSomas> somas;
    for (const TLinhaEFD* d : DoRegistro("C100")) {
        const std::string sit = Campo(*d, "COD_SIT");
        if (!Regular(sit) || sit == "01" || sit == "07") continue;
        // A participant without a known state gathers under the empty key, apart from the sums of
        // the real states.
        const std::string uf = ufDoParticipante.count(Campo(*d, "COD_PART")) ? ufDoParticipante.at(Campo(*d, "COD_PART")) : "";
        const bool saida = Campo(*d, "IND_OPER") == "1";
        for (const TLinhaEFD* x : Filhos(*d, "C101")) {
            if (saida) {
                // For a company in SP selling to RJ with 80 for the destination, 20 for the sender
                // and 10 of fund, RJ gets debits of 80 and fund debits of 10, and SP gets debits
                // of 20.
                somas[uf].debitos += Valor(*x, "VL_ICMS_UF_DEST");
                somas[uf].debitosFcp += Valor(*x, "VL_FCP_UF_DEST");
                somas[ufEmpresa].debitos += Valor(*x, "VL_ICMS_UF_REM");
            } else {
                // The same figures on a return from RJ become credits the other way round: 80 for
                // SP, then 20 and a fund of 10 for RJ.
                somas[ufEmpresa].creditos += Valor(*x, "VL_ICMS_UF_DEST");
                somas[uf].creditos += Valor(*x, "VL_ICMS_UF_REM");
                somas[uf].creditosFcp += Valor(*x, "VL_FCP_UF_DEST");
            }
        }
    }
    // The state is on the E300 line and not on E310, so the lines are walked in file order,
    // remembering the last E300 seen.
    std::string estado;
    for (const TLinhaEFD& l : linhas_) {
        if (l.Reg() == "E300") estado = Campo(l, "UF");
        if (l.Reg() != "E310") continue;
        // A state without C101 lines gets zeros, so its E310 totals are expected to be zero as
        // well.
        const TSomas s = somas.count(estado) ? somas.at(estado) : TSomas{};
        const std::pair<const char*, double> campos[] = {{"VL_TOT_DEBITOS_DIFAL", s.debitos}, {"VL_TOT_DEB_FCP", s.debitosFcp},
                                                         {"VL_TOT_CREDITOS_DIFAL", s.creditos}, {"VL_TOT_CRED_FCP", s.creditosFcp}};
        for (const auto& [campo, soma] : campos)
            if (!Igual(Valor(l, campo), soma, 0.01))
                Erro(&l, std::string(campo) + " of " + estado + " " + Texto(Valor(l, campo)) + ", its C101 add up to " +
                             Texto(soma));
    }
    for (const TLinhaEFD* e : DoRegistro("E310")) {
        auto v = [&](const char* campo) { return Valor(*e, campo); };
        const std::vector<std::string>& nomes = Nomes("E310");
        // The name VL_RECOL belongs to the layout with one balance; the other has VL_RECOL_DIFAL
        // and VL_RECOL_FCP.
        const bool umSaldo = std::find(nomes.begin(), nomes.end(), "VL_RECOL") != nomes.end();
        double devido = 0;
        for (const TParte& p : umSaldo ? std::vector<TParte>{juntos} : std::vector<TParte>(std::begin(partes), std::end(partes))) {
            const std::string t = p.nome;
            // With one balance the fund's totals have no entry of their own in the table, so their
            // net is added here. DIFAL debits of 100, credits of 30, fund debits of 10 and nothing
            // else give 80. With two balances the FCP entry already reads them, and adding them
            // again would count them twice.
            const double fcp = umSaldo ? v("VL_TOT_DEB_FCP") - v("VL_TOT_CRED_FCP") : 0.0;
            const double saldo =
                v(p.debitos) + v(p.outrosDebitos) + fcp - (v(p.credorAnterior) + v(p.creditos) + v(p.outrosCreditos));
            if (!Igual(v(p.devedor), std::max(0.0, saldo)))
                Erro(e, "debit balance of " + t + " " + Texto(v(p.devedor)) + ", the balance is " + Texto(saldo));
            if (!Igual(v(p.recolher), v(p.devedor) - v(p.deducoes)))
                Erro(e, "amount due of " + t + " is not the balance less the deductions");
            if (!Igual(v(p.transportar), std::max(0.0, -saldo)))
                Erro(e, "credit to carry of " + t + " " + Texto(v(p.transportar)) + ", the balance is " + Texto(saldo));
            // Adds up over the balances, because the E316 lines under an E310 list the payments of
            // both together.
            devido += v(p.recolher) + v(p.especial);
        }
        double e316 = 0;
        for (const TLinhaEFD* l : Filhos(*e, "E316")) e316 += Valor(*l, "VL_OR");
        if (!Igual(e316, devido)) Erro(e, "E316 adds up to " + Texto(e316) + ", the amounts due are " + Texto(devido));
    }
}

// First checks each E520 against the E510 and E530 lines and its own balance, then checks that
// E510 covers what the documents show. The E510 lines are taken from the whole file, the E530
// lines only from under their E520.
void TConferenciaEFD::ApuracaoIpi()
{
    for (const TLinhaEFD* e : DoRegistro("E520")) {
        auto v = [&](const char* campo) { return Valor(*e, campo); };
        double debitos = 0, creditos = 0;
        for (const TLinhaEFD* l : DoRegistro("E510")) (Saida(Campo(*l, "CFOP")) ? debitos : creditos) += Valor(*l, "VL_IPI");
        if (!Igual(v("VL_DEB_IPI"), debitos))
            Erro(e, "VL_DEB_IPI " + Texto(v("VL_DEB_IPI")) + " but E510 debits are " + Texto(debitos));
        if (!Igual(v("VL_CRED_IPI"), creditos))
            Erro(e, "VL_CRED_IPI " + Texto(v("VL_CRED_IPI")) + " but E510 credits are " + Texto(creditos));
        const double saldo = v("VL_DEB_IPI") + v("VL_OD_IPI") - (v("VL_SD_ANT_IPI") + v("VL_CRED_IPI") + v("VL_OC_IPI"));
        if (!Igual(v("VL_SD_IPI"), std::max(0.0, saldo)))
            Erro(e, "VL_SD_IPI " + Texto(v("VL_SD_IPI")) + ", the balance is " + Texto(saldo));
        if (!Igual(v("VL_SC_IPI"), std::max(0.0, -saldo)))
            Erro(e, "VL_SC_IPI " + Texto(v("VL_SC_IPI")) + ", the balance is " + Texto(saldo));
        // Other debits and credits are the sums of their E530 lines.
        double od = 0, oc = 0;
        // An IND_AJ of "0" is a debit; any other value is added to the credits.
        for (const TLinhaEFD* l : Filhos(*e, "E530")) (Campo(*l, "IND_AJ") == "0" ? od : oc) += Valor(*l, "VL_AJ");
        if (!Igual(v("VL_OD_IPI"), od))
            Erro(e, "VL_OD_IPI " + Texto(v("VL_OD_IPI")) + " but its E530 debits add up to " + Texto(od));
        if (!Igual(v("VL_OC_IPI"), oc))
            Erro(e, "VL_OC_IPI " + Texto(v("VL_OC_IPI")) + " but its E530 credits add up to " + Texto(oc));
    }
    // An IPI establishment lists every operation of the period in E510, with
    // IPI or without: each CFOP of the documents' summaries, each CFOP and IPI
    // CST of their items, and per CFOP the IPI of the summaries.
    if (DoRegistro("E500").empty()) return;
    // Pairs of CFOP and IPI CST, for the items. The C190 lines are matched by CFOP alone.
    std::set<std::pair<std::string, std::string>> pares;
    std::map<std::string, double> ipiE510, ipiC190;
    for (const TLinhaEFD* l : DoRegistro("E510")) {
        pares.insert({Campo(*l, "CFOP"), Campo(*l, "CST_IPI")});
        // Adding even a zero amount creates the entry, so the keys of this map also serve as the
        // list of CFOPs that E510 has.
        ipiE510[Campo(*l, "CFOP")] += Valor(*l, "VL_IPI");
    }
    for (const TLinhaEFD* c100 : DoRegistro("C100")) {
        if (!Regular(Campo(*c100, "COD_SIT"))) continue;
        for (const TLinhaEFD* s : Filhos(*c100, "C190")) {
            const std::string cfop = Campo(*s, "CFOP");
            ipiC190[cfop] += Valor(*s, "VL_IPI");
            // Uses count because reading with [] would add the CFOP and make it look present to
            // the later lines.
            if (!ipiE510.count(cfop)) Erro(s, "CFOP " + cfop + " without its E510 line");
        }
        for (const TLinhaEFD* i : Filhos(*c100, "C170"))
            if (!pares.count({Campo(*i, "CFOP"), Campo(*i, "CST_IPI")}))
                Erro(i, "CFOP " + Campo(*i, "CFOP") + " and IPI CST " + Campo(*i, "CST_IPI") + " without their E510 line");
    }
    // A CFOP missing from E510 was reported above and is passed over. The allowance is one cent
    // for each C190 line of the whole file, so 200 lines allow 2.005.
    for (const auto& [cfop, ipi] : ipiC190)
        if (ipiE510.count(cfop) && !Igual(ipiE510[cfop], ipi, 0.005 + 0.01 * static_cast<double>(DoRegistro("C190").size())))
            Erro(nullptr, "E510 of CFOP " + cfop + " carries IPI " + Texto(ipiE510[cfop]) + " but its C190 lines " + Texto(ipi));
}

// Follows G110 from its sources to its result: the month's outputs give VL_TOTAL, the G125
// instalments give SOM_PARC, the ratio of the two output totals gives IND_PER_SAI, and the last
// two multiplied give ICMS_APROP.
void TConferenciaEFD::Ciap()
{
    for (const TLinhaEFD* g : DoRegistro("G110")) {
        auto v = [&](const char* campo) { return Valor(*g, campo); };
        // The taxed share is of every output the month declares, whichever record summarises it.
        double saidas = 0;
        // Counts the lines added, since the allowance for VL_TOTAL is one cent for each.
        size_t resumos = 0;
        for (const char* reg : kResumos)
            for (const TLinhaEFD* l : DoRegistro(reg))
                if (Saida(Campo(*l, "CFOP"))) {
                    saidas += Valor(*l, "VL_OPR");
                    ++resumos;
                }
        if (!Igual(v("VL_TOTAL"), saidas, 0.005 + 0.01 * static_cast<double>(resumos)))
            Erro(g, "VL_TOTAL " + Texto(v("VL_TOTAL")) + " but the month's outputs add up to " + Texto(saidas));
        if (v("VL_TRIB_EXP") > v("VL_TOTAL") + 0.005) Erro(g, "VL_TRIB_EXP above VL_TOTAL");
        double parcelas = 0;
        for (const TLinhaEFD* l : Filhos(*g, "G125")) parcelas += Valor(*l, "VL_PARC_PASS");
        if (!Igual(v("SOM_PARC"), parcelas))
            Erro(g, "SOM_PARC " + Texto(v("SOM_PARC")) + " but its G125 instalments add up to " + Texto(parcelas));
        // The share to the decimals it is written with, and the credit it gives.
        const std::string indice = Campo(*g, "IND_PER_SAI");
        // The precision is read from the text: "0,8571" has four decimals, so half a unit is
        // 0.00005. A ratio of 6 to 7 is 0.857143, which is 0.000043 away and passes.
        const size_t virgula = indice.find(',');
        const size_t decimais = virgula == std::string::npos ? 0 : indice.size() - virgula - 1;
        const double meiaUnidade = 0.5 * std::pow(10.0, -static_cast<double>(decimais));
        // A month without outputs has no ratio to work out; 0 is expected instead of dividing by
        // zero.
        const double razao = v("VL_TOTAL") > 0 ? v("VL_TRIB_EXP") / v("VL_TOTAL") : 0;
        // The extra 1e-9 absorbs the error of binary fractions when the ratio falls exactly half
        // way.
        if (std::fabs(v("IND_PER_SAI") - razao) > meiaUnidade + 1e-9)
            Erro(g, "IND_PER_SAI " + indice + " is not VL_TRIB_EXP over VL_TOTAL");
        // Multiplies by the share as written, not by the exact ratio, so its rounding carries
        // over: 1000,00 times 0,8571 must give 857,10 and not 857,14.
        if (!Igual(v("ICMS_APROP"), v("SOM_PARC") * v("IND_PER_SAI")))
            Erro(g, "ICMS_APROP " + Texto(v("ICMS_APROP")) + " is not SOM_PARC times IND_PER_SAI");
    }
}

// Looks up the type of each item that the production records name. The types come from 0200 and
// are compared as text, zero included.
void TConferenciaEFD::Producao()
{
    // What block K says was produced is a product in process or finished (types 03 and 04 of 0200).
    std::map<std::string, std::string> tipos;
    for (const TLinhaEFD* l : DoRegistro("0200")) tipos[Campo(*l, "COD_ITEM")] = Campo(*l, "TIPO_ITEM");
    for (const char* reg : {"K230", "K250", "K291", "K301"})
        for (const TLinhaEFD* l : DoRegistro(reg)) {
            const std::string item = Campo(*l, "COD_ITEM");
            auto it = tipos.find(item);
            // An item absent from 0200 is passed over, because Codigos already reports it as
            // undeclared.
            if (it != tipos.end() && it->second != "03" && it->second != "04")
                Erro(l, "produces item " + item + " of type " + it->second);
        }
}

// Checks the inventory in three steps: what each H010 line must fill in, the total of each H005,
// and the owners of each item against the K200 stock of the same date.
void TConferenciaEFD::Inventario()
{
    // The quantities of an item by owner: the ownership indicator and the participant.
    using TPorDono = std::map<std::string, double>;
    // Makes a key such as "1/P001" from the indicator and the participant. The indicator's field
    // is a parameter because H010 calls it IND_PROP and K200 IND_EST. Leading spaces are dropped,
    // so a blank COD_PART and an empty one give the same owner.
    const auto dono = [this](const TLinhaEFD& l, const char* indicador) {
        std::string part = Campo(l, "COD_PART");
        part.erase(0, part.find_first_not_of(' '));
        return Campo(l, indicador) + "/" + part;
    };
    const auto texto = [](const TPorDono& d) {
        std::string t;
        for (const auto& [quem, qtd] : d) t += " " + quem + ":" + Texto(qtd);
        return t;
    };
    // Every Guia: IND_PROP 1 or 2 names the other party (COD_PART). COD_CTA is required of every
    // profile up to the layout of 2012 (Guia 2.0.10), of profiles A and B alone from 2013 (2.0.13).
    const auto r0000 = DoRegistro("0000");
    const std::string versao = r0000.empty() ? std::string() : Campo(*r0000.front(), "COD_VER");
    const std::string perfil = r0000.empty() ? std::string() : Campo(*r0000.front(), "IND_PERFIL");
    // A text comparison is enough for COD_VER, which is written with three digits and leading
    // zeros: "006" comes before "007". Without a version nothing is required.
    const bool contaExigida = !versao.empty() && (versao < "007" || perfil == "A" || perfil == "B");
    const auto vazio = [](std::string t) { return t.find_first_not_of(' ') == std::string::npos; };
    for (const TLinhaEFD* l : DoRegistro("H010")) {
        const std::string ind = Campo(*l, "IND_PROP");
        if ((ind == "1" || ind == "2") && vazio(Campo(*l, "COD_PART"))) Erro(l, "IND_PROP " + ind + " without COD_PART");
        if (contaExigida && vazio(Campo(*l, "COD_CTA")))
            Erro(l, "no COD_CTA, which layout " + versao + " requires of profile " + perfil);
    }
    for (const TLinhaEFD* h : DoRegistro("H005")) {
        double soma = 0;
        std::map<std::string, TPorDono> inventario, estoque;
        // The first H010 line of each item, to which a message about the item as a whole is
        // attached.
        std::map<std::string, const TLinhaEFD*> primeira;
        for (const TLinhaEFD* l : Filhos(*h, "H010")) {
            soma += Valor(*l, "VL_ITEM");
            // Several lines of the same item and owner are added together, so splitting a quantity
            // over lines makes no difference.
            inventario[Campo(*l, "COD_ITEM")][dono(*l, "IND_PROP")] += Valor(*l, "QTD");
            // emplace leaves an existing entry alone, which keeps the first line and not the last.
            primeira.emplace(Campo(*l, "COD_ITEM"), l);
        }
        if (!Igual(soma, Valor(*h, "VL_INV")))
            Erro(h, "VL_INV " + Texto(Valor(*h, "VL_INV")) + " but its H010 lines add up to " + Texto(soma));
        // An item whose inventory is the stock that block K books for the same day
        // (a count typed apart from it is the user's) has the same owners in both.
        for (const TLinhaEFD* k : DoRegistro("K200"))
            if (Campo(*k, "DT_EST") == Campo(*h, "DT_INV"))
                estoque[Campo(*k, "COD_ITEM")][dono(*k, "IND_EST")] += Valor(*k, "QTD");
        const auto total = [](const TPorDono& d) {
            double t = 0;
            for (const auto& [quem, qtd] : d) t += qtd;
            return t;
        };
        for (const auto& [item, porDono] : inventario) {
            auto it = estoque.find(item);
            // Different totals mean that the inventory is not block K's stock, so the owners are
            // compared only when the totals agree within 0.0005. An item without K200 on that date
            // is passed over too.
            if (it == estoque.end() || std::fabs(total(porDono) - total(it->second)) >= 0.0005) continue;
            // The sizes are compared because the loop only walks the inventory's owners and would
            // miss one found in K200 alone. With 10 under "0/" here against 6 under "0/" and 4
            // under "1/P001" there, the totals agree but the item is reported.
            bool iguais = porDono.size() == it->second.size();
            for (const auto& [quem, qtd] : porDono)
                iguais = iguais && it->second.count(quem) && std::fabs(it->second.at(quem) - qtd) < 0.0005;
            if (!iguais)
                Erro(primeira.at(item), "item " + item + " by owner" + texto(porDono) + " but K200 of the day" +
                                            texto(it->second));
        }
    }
}

// Names the records of the lines in the first list that have no equal line in the second. Lines
// are matched whole and one for one: two equal lines against a single one leave one over. Lines
// that only the second list has are not reported.
std::set<std::string> RegistrosQueFaltam(const std::vector<std::string>& de, const std::vector<std::string>& em)
{
    std::multiset<std::string> resto(de.begin(), de.end());
    for (const std::string& x : em) {
        auto it = resto.find(x);
        // Erasing by iterator removes a single copy; erasing by value would remove all the equal
        // lines.
        if (it != resto.end()) resto.erase(it);
    }
    std::set<std::string> r;
    // The record code is the four characters after the first bar. A 9900 line also tells which
    // record it counts: "|9900|C100|25|" gives "9900:C100". An empty line must not get here, as
    // substr(1, 4) would throw. The set keeps each name once.
    for (const std::string& x : resto) r.insert(x.substr(1, 4) == "9900" ? "9900:" + x.substr(6, 4) : x.substr(1, 4));
    return r;
}

} // namespace korvo::test
