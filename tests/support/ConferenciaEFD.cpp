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
    const char* reg;
    const char* campo;
    const char* declarante;
};
const TCampoCodigo kDeclaracoes[] = {
    {"0150", "COD_PART", "0150"}, {"0190", "UNID", "0190"},    {"0200", "COD_ITEM", "0200"},
    {"0400", "COD_NAT", "0400"},  {"0450", "COD_INF", "0450"}, {"0460", "COD_OBS", "0460"},
    {"0500", "COD_CTA", "0500"},  {"0600", "COD_CCUS", "0600"}, {"0300", "COD_IND_BEM", "0300"},
};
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
    {"C197", "COD_ITEM", "0200"},      {"C500", "COD_PART", "0150"},    {"C510", "COD_ITEM", "0200"},
    {"C590", "COD_OBS", "0460"},       {"C850", "COD_OBS", "0460"},     {"C890", "COD_OBS", "0460"},
    {"C855", "COD_OBS", "0460"},       {"C895", "COD_OBS", "0460"},     {"D100", "COD_PART", "0150"},
    {"D190", "COD_OBS", "0460"},       {"D195", "COD_OBS", "0460"},     {"D197", "COD_ITEM", "0200"},
    {"D500", "COD_PART", "0150"},      {"D510", "COD_ITEM", "0200"},    {"D510", "COD_PART", "0150"},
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

bool Saida(const std::string& cfop) { return !cfop.empty() && cfop[0] >= '5'; }

// A situation whose document carries its values (not cancelled, denied or voided).
bool Regular(const std::string& codSit)
{
    return codSit == "00" || codSit == "01" || codSit == "06" || codSit == "07" || codSit == "08";
}

} // namespace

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
            if (depois) fracao += (c - '0') / (escala *= 10);
            else inteiro = inteiro * 10 + (c - '0');
        }
    }
    return (negativo ? -1 : 1) * (inteiro + fracao);
}

TConferenciaEFD::TConferenciaEFD(const std::string& bruto, CamposDoRegistro campos) : campos_(std::move(campos))
{
    Forma(bruto);
    if (linhas_.empty()) return;
    Contagens();
    Codigos();
    Documentos();
    ApuracaoIcms();
    ApuracaoSt();
    ApuracaoDifal();
    ApuracaoIpi();
    Inventario();
}

const std::vector<std::string>& TConferenciaEFD::Nomes(const std::string& reg) const
{
    auto it = nomes_.find(reg);
    if (it == nomes_.end()) it = nomes_.emplace(reg, campos_(reg)).first;
    return it->second;
}

size_t TConferenciaEFD::Posicao(const TLinhaEFD& l, const std::string& campo)
{
    const std::vector<std::string>& nomes = Nomes(l.Reg());
    for (size_t i = 0; i < nomes.size(); ++i)
        if (nomes[i] == campo) return i + 1;
    // A name the layout does not give the record: the check itself is wrong.
    if (!nomes.empty()) Erro(&l, "the layout gives " + l.Reg() + " no field " + campo);
    return 0;
}

void TConferenciaEFD::Erro(const TLinhaEFD* l, const std::string& texto)
{
    erros_.push_back(l ? "line " + std::to_string(l->numero) + " (" + l->Reg() + "): " + texto : texto);
}

std::string TConferenciaEFD::Relatorio() const
{
    std::string r;
    for (const std::string& e : erros_) r += "\n  " + e;
    return r;
}

std::vector<const TLinhaEFD*> TConferenciaEFD::DoRegistro(const std::string& reg) const
{
    std::vector<const TLinhaEFD*> r;
    for (const TLinhaEFD& l : linhas_)
        if (l.Reg() == reg) r.push_back(&l);
    return r;
}

std::map<std::string, int> TConferenciaEFD::PorRegistro() const
{
    std::map<std::string, int> r;
    for (const TLinhaEFD& l : linhas_) ++r[l.Reg()];
    return r;
}

std::vector<const TLinhaEFD*> TConferenciaEFD::Filhos(const TLinhaEFD& pai, const std::string& reg) const
{
    // Records of a block are ordered by their code's level: a child's code
    // sorts after its parent's, and the parent's next line ends its children.
    std::vector<const TLinhaEFD*> r;
    for (size_t i = static_cast<size_t>(pai.numero); i < linhas_.size(); ++i) {
        const TLinhaEFD& l = linhas_[i];
        if (l.Reg()[0] != pai.Reg()[0] || l.Reg() <= pai.Reg()) break;
        if (l.Reg() == reg) r.push_back(&l);
    }
    return r;
}

void TConferenciaEFD::Forma(const std::string& bruto)
{
    if (bruto.size() < 2 || bruto.substr(bruto.size() - 2) != "\r\n") Erro(nullptr, "the file does not end with CR LF");
    size_t inicio = 0;
    int numero = 0;
    while (inicio < bruto.size()) {
        size_t fim = bruto.find("\r\n", inicio);
        if (fim == std::string::npos) fim = bruto.size();
        const std::string linha = bruto.substr(inicio, fim - inicio);
        inicio = fim + 2;
        TLinhaEFD l;
        l.numero = ++numero;
        if (linha.find('\n') != std::string::npos || linha.find('\r') != std::string::npos)
            Erro(nullptr, "line " + std::to_string(numero) + ": a CR or LF inside the line");
        if (linha.size() < 2 || linha.front() != '|' || linha.back() != '|') {
            Erro(nullptr, "line " + std::to_string(numero) + ": not framed by bars: " + linha);
            continue;
        }
        std::string atual;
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
        const int esperados = static_cast<int>(Nomes(l.Reg()).size());
        if (esperados == 0) Erro(&linhas_.back(), "a record the layout does not have");
        else if (static_cast<int>(l.campos.size()) != esperados)
            Erro(&linhas_.back(), std::to_string(l.campos.size()) + " fields instead of " + std::to_string(esperados));
    }
    if (linhas_.empty()) return;
    if (linhas_.front().Reg() != "0000") Erro(&linhas_.front(), "the file does not open with 0000");
    if (linhas_.back().Reg() != "9999") Erro(&linhas_.back(), "the file does not close with 9999");
}

void TConferenciaEFD::Contagens()
{
    std::map<char, int> porBloco;
    for (const TLinhaEFD& l : linhas_) ++porBloco[l.Reg()[0]];
    std::map<std::string, int> declarados;
    for (const TLinhaEFD& l : linhas_) {
        const std::string& r = l.Reg();
        if (r.size() == 4 && r.substr(1) == "990") {
            // 9990 counts 9999 as a line of block 9.
            if (std::atoi(l.Campo(2).c_str()) != porBloco[r[0]]) Erro(&l, "counts " + l.Campo(2) + " lines of its block");
        } else if (r == "9999") {
            if (std::atoi(l.Campo(2).c_str()) != static_cast<int>(linhas_.size()))
                Erro(&l, "counts " + l.Campo(2) + " lines of the file");
        } else if (r == "9900") {
            if (declarados.count(l.Campo(2))) Erro(&l, "a second 9900 line of " + l.Campo(2));
            declarados[l.Campo(2)] = std::atoi(l.Campo(3).c_str());
        }
    }
    if (declarados != PorRegistro()) Erro(nullptr, "the 9900 lines do not count the file's records");
}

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
            const std::string codigo = l.Campo(Posicao(l, r.campo));
            if (codigo.empty() || codigo == " ") continue;
            usados[r.declarante].insert(codigo);
            if (!declarados[r.declarante].count(codigo))
                Erro(&l, std::string(r.campo) + " refers to '" + codigo + "', not declared in " + r.declarante);
        }
    // A participant, unit, item, nature, information or observation is declared only for a record that refers to it.
    for (const char* tabela : {"0150", "0190", "0200", "0400", "0450", "0460", "0500", "0600"})
        for (const auto& [codigo, vezes] : declarados[tabela])
            if (!usados[tabela].count(codigo)) Erro(nullptr, std::string(tabela) + " declares '" + codigo + "', which no record names");
}

void TConferenciaEFD::Documentos()
{
    for (const TLinhaEFD* c100 : DoRegistro("C100")) {
        const std::string mod = c100->Campo(5);
        if (!Regular(c100->Campo(6))) continue;
        const auto c190 = Filhos(*c100, "C190");
        const auto c170 = Filhos(*c100, "C170");
        if (c190.empty()) Erro(c100, "a document of situation " + c100->Campo(6) + " without C190 lines");
        // Inputs issued by third parties of the models with items describe their
        // items; the company's own NF-e lists an item only for the records
        // that hang under it (refunds, tax-exempt zone, ST operations).
        const bool itens = mod == "01" || mod == "1B" || mod == "04" || mod == "55";
        if (itens && c100->Campo(2) == "0" && c100->Campo(3) == "1" && c170.empty())
            Erro(c100, "an input of model " + mod + " without C170 lines");
        if (mod == "55" && c100->Campo(3) == "0")
            for (const TLinhaEFD* item : c170) {
                bool filho = false;
                for (const char* reg : {"C176", "C177", "C180", "C181"}) filho = filho || !Filhos(*item, reg).empty();
                if (!filho) Erro(item, "a C170 line under the company's own NF-e without C176, C177, C180 or C181");
            }

        // The summaries add up to the document.
        struct TTotal {
            int c100, c190;
            const char* nome;
        };
        const TTotal totais[] = {{12, 5, "VL_DOC/VL_OPR"}, {22, 7, "VL_ICMS"}, {21, 6, "VL_BC_ICMS"},
                                 {24, 9, "VL_ICMS_ST"}, {23, 8, "VL_BC_ICMS_ST"}, {25, 11, "VL_IPI"}};
        if (!c190.empty())
            for (const TTotal& t : totais) {
                double soma = 0;
                for (const TLinhaEFD* s : c190) soma += s->Valor(t.c190);
                if (!Igual(soma, c100->Valor(t.c100)))
                    Erro(c100, std::string(t.nome) + " " + Texto(c100->Valor(t.c100)) + " but its C190 lines add up to " +
                                   Texto(soma));
            }
        // And each summary to its items.
        if (c170.empty()) continue;
        for (const TLinhaEFD* s : c190) {
            double bc = 0, icms = 0, bcSt = 0, st = 0, ipi = 0;
            bool tem = false;
            for (const TLinhaEFD* i : c170) {
                if (i->Campo(10) != s->Campo(2) || i->Campo(11) != s->Campo(3) || !Igual(i->Valor(14), s->Valor(4))) continue;
                tem = true;
                bc += i->Valor(13);
                icms += i->Valor(15);
                bcSt += i->Valor(16);
                st += i->Valor(18);
                ipi += i->Valor(24);
            }
            const std::string chave = s->Campo(2) + "/" + s->Campo(3) + "/" + s->Campo(4);
            if (!tem) {
                Erro(s, "summary " + chave + " without items");
                continue;
            }
            const std::pair<double, double> pares[] = {{bc, s->Valor(6)}, {icms, s->Valor(7)}, {bcSt, s->Valor(8)},
                                                       {st, s->Valor(9)}, {ipi, s->Valor(11)}};
            const char* nomes[] = {"VL_BC_ICMS", "VL_ICMS", "VL_BC_ICMS_ST", "VL_ICMS_ST", "VL_IPI"};
            for (size_t k = 0; k < 5; ++k)
                if (!Igual(pares[k].first, pares[k].second, 0.005 + 0.01 * static_cast<double>(c170.size())))
                    Erro(s, std::string(nomes[k]) + " of " + chave + " is " + Texto(pares[k].second) +
                                " but its items add up to " + Texto(pares[k].first));
        }
        for (const TLinhaEFD* i : c170) {
            bool tem = false;
            for (const TLinhaEFD* s : c190)
                tem = tem || (i->Campo(10) == s->Campo(2) && i->Campo(11) == s->Campo(3) && Igual(i->Valor(14), s->Valor(4)));
            if (!tem) Erro(i, "item of CST " + i->Campo(10) + " and CFOP " + i->Campo(11) + " without its C190 line");
        }
    }
}

void TConferenciaEFD::ApuracaoIcms()
{
    const auto e110 = DoRegistro("E110");
    if (e110.size() > 1) Erro(e110[1], "a second E110");
    if (e110.empty()) return;
    const TLinhaEFD& e = *e110.front();
    // Debits and credits of the documents' summaries, by the CFOP's direction.
    double debitos = 0, creditos = 0;
    auto soma = [&](const char* reg, int cfop, int icms) {
        for (const TLinhaEFD* l : DoRegistro(reg)) (Saida(l->Campo(cfop)) ? debitos : creditos) += l->Valor(icms);
    };
    soma("C190", 3, 7);
    soma("C590", 3, 7);
    soma("C850", 3, 7);
    soma("C890", 3, 7);
    soma("D190", 3, 7);
    soma("D590", 3, 7);
    for (const TLinhaEFD* l : DoRegistro("C490")) debitos += l->Valor(7);
    if (!Igual(e.Valor(2), debitos)) Erro(&e, "VL_TOT_DEBITOS " + Texto(e.Valor(2)) + " but the documents' debits are " + Texto(debitos));
    if (!Igual(e.Valor(6), creditos))
        Erro(&e, "VL_TOT_CREDITOS " + Texto(e.Valor(6)) + " but the documents' credits are " + Texto(creditos));
    // The adjustments of the assessment by the kind their code tells (its fourth character).
    double ajustes[6] = {};
    for (const TLinhaEFD* l : DoRegistro("E111")) {
        const std::string cod = l->Campo(2);
        if (cod.size() < 4 || cod[2] != '0' || cod[3] < '0' || cod[3] > '5') {
            Erro(l, "adjustment code " + cod + " is not one of ICMS's own assessment");
            continue;
        }
        ajustes[cod[3] - '0'] += l->Valor(4);
    }
    const std::pair<int, int> campos[] = {{4, 0}, {5, 1}, {8, 2}, {9, 3}, {12, 4}};
    const char* nomes[] = {"VL_TOT_AJ_DEBITOS", "VL_ESTORNOS_CRED", "VL_TOT_AJ_CREDITOS", "VL_ESTORNOS_DEB", "VL_TOT_DED"};
    for (size_t k = 0; k < 5; ++k)
        if (!Igual(e.Valor(campos[k].first), ajustes[campos[k].second]))
            Erro(&e, std::string(nomes[k]) + " " + Texto(e.Valor(campos[k].first)) + " but its E111 lines add up to " +
                         Texto(ajustes[campos[k].second]));
    if (e.Valor(15) + 0.005 < ajustes[5])
        Erro(&e, "DEB_ESP " + Texto(e.Valor(15)) + " below its E111 special debits " + Texto(ajustes[5]));
    // The balance.
    const double saldo = e.Valor(2) + e.Valor(3) + e.Valor(4) + e.Valor(5) -
                         (e.Valor(6) + e.Valor(7) + e.Valor(8) + e.Valor(9) + e.Valor(10));
    if (!Igual(e.Valor(11), std::max(0.0, saldo))) Erro(&e, "VL_SLD_APURADO " + Texto(e.Valor(11)) + ", the balance is " + Texto(saldo));
    if (!Igual(e.Valor(13), e.Valor(11) - e.Valor(12)))
        Erro(&e, "VL_ICMS_RECOLHER " + Texto(e.Valor(13)) + " is not VL_SLD_APURADO less VL_TOT_DED");
    if (e.Valor(13) < -0.005) Erro(&e, "VL_ICMS_RECOLHER below zero");
    if (!Igual(e.Valor(14), std::max(0.0, -saldo)))
        Erro(&e, "VL_SLD_CREDOR_TRANSPORTAR " + Texto(e.Valor(14)) + ", the balance is " + Texto(saldo));
    // What is due is what the payments list.
    double e116 = 0;
    for (const TLinhaEFD* l : DoRegistro("E116")) e116 += l->Valor(3);
    if (!Igual(e116, e.Valor(13) + e.Valor(15)))
        Erro(&e, "E116 adds up to " + Texto(e116) + ", VL_ICMS_RECOLHER plus DEB_ESP is " + Texto(e.Valor(13) + e.Valor(15)));
}

void TConferenciaEFD::ApuracaoSt()
{
    for (const TLinhaEFD* e : DoRegistro("E210")) {
        const double saldo = e->Valor(8) + e->Valor(9) + e->Valor(10) -
                             (e->Valor(3) + e->Valor(4) + e->Valor(5) + e->Valor(6) + e->Valor(7));
        if (!Igual(e->Valor(11), std::max(0.0, saldo))) Erro(e, "VL_SLD_DEV_ANT_ST " + Texto(e->Valor(11)) + ", the balance is " + Texto(saldo));
        if (!Igual(e->Valor(13), e->Valor(11) - e->Valor(12)))
            Erro(e, "VL_ICMS_RECOL_ST is not VL_SLD_DEV_ANT_ST less VL_DEDUCOES_ST");
        if (!Igual(e->Valor(14), std::max(0.0, -saldo)))
            Erro(e, "VL_SLD_CRED_ST_TRANSPORTAR " + Texto(e->Valor(14)) + ", the balance is " + Texto(saldo));
        double e250 = 0;
        for (const TLinhaEFD* l : Filhos(*e, "E250")) e250 += l->Valor(3);
        if (!Igual(e250, e->Valor(13) + e->Valor(15)))
            Erro(e, "E250 adds up to " + Texto(e250) + ", VL_ICMS_RECOL_ST plus DEB_ESP_ST is " + Texto(e->Valor(13) + e->Valor(15)));
    }
}

void TConferenciaEFD::ApuracaoDifal()
{
    for (const TLinhaEFD* e : DoRegistro("E310")) {
        // DIFAL in fields 3 to 12, FCP in 13 to 22, each with the same form.
        for (int b : {3, 13}) {
            const double saldo = e->Valor(b + 1) + e->Valor(b + 2) - (e->Valor(b) + e->Valor(b + 3) + e->Valor(b + 4));
            const char* t = b == 3 ? "DIFAL" : "FCP";
            if (!Igual(e->Valor(b + 5), std::max(0.0, saldo))) Erro(e, std::string("debit balance of ") + t + " " + Texto(e->Valor(b + 5)) + ", the balance is " + Texto(saldo));
            if (!Igual(e->Valor(b + 7), e->Valor(b + 5) - e->Valor(b + 6))) Erro(e, std::string("amount due of ") + t + " is not the balance less the deductions");
            if (!Igual(e->Valor(b + 8), std::max(0.0, -saldo))) Erro(e, std::string("credit to carry of ") + t + " " + Texto(e->Valor(b + 8)) + ", the balance is " + Texto(saldo));
        }
        double e316 = 0;
        for (const TLinhaEFD* l : Filhos(*e, "E316")) e316 += l->Valor(3);
        const double devido = e->Valor(10) + e->Valor(12) + e->Valor(20) + e->Valor(22);
        if (!Igual(e316, devido)) Erro(e, "E316 adds up to " + Texto(e316) + ", the amounts due are " + Texto(devido));
    }
}

void TConferenciaEFD::ApuracaoIpi()
{
    for (const TLinhaEFD* e : DoRegistro("E520")) {
        double debitos = 0, creditos = 0;
        for (const TLinhaEFD* l : DoRegistro("E510")) (Saida(l->Campo(2)) ? debitos : creditos) += l->Valor(6);
        if (!Igual(e->Valor(3), debitos)) Erro(e, "VL_DEB_IPI " + Texto(e->Valor(3)) + " but E510 debits are " + Texto(debitos));
        if (!Igual(e->Valor(4), creditos)) Erro(e, "VL_CRED_IPI " + Texto(e->Valor(4)) + " but E510 credits are " + Texto(creditos));
        const double saldo = e->Valor(3) + e->Valor(5) - (e->Valor(2) + e->Valor(4) + e->Valor(6));
        if (!Igual(e->Valor(8), std::max(0.0, saldo))) Erro(e, "VL_SD_IPI " + Texto(e->Valor(8)) + ", the balance is " + Texto(saldo));
        if (!Igual(e->Valor(7), std::max(0.0, -saldo))) Erro(e, "VL_SC_IPI " + Texto(e->Valor(7)) + ", the balance is " + Texto(saldo));
    }
}

void TConferenciaEFD::Inventario()
{
    for (const TLinhaEFD* h : DoRegistro("H005")) {
        double soma = 0;
        for (const TLinhaEFD* l : Filhos(*h, "H010")) soma += l->Valor(6);
        if (!Igual(soma, h->Valor(3))) Erro(h, "VL_INV " + Texto(h->Valor(3)) + " but its H010 lines add up to " + Texto(soma));
    }
}

} // namespace korvo::test
