#include "efd/engine/U_FormasEFD.h"

#include <algorithm>
#include <array>

namespace korvo {

namespace {

// A number as numeric_out writes it: sign, integer digits, decimals.
struct TNumeroTexto {
    bool negativo = false;
    std::string_view inteiro, decimais;
};
bool LeNumeroTexto(std::string_view v, TNumeroTexto& n)
{
    size_t i = 0;
    n.negativo = !v.empty() && v[0] == '-';
    if (n.negativo) ++i;
    const size_t inicio = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    n.inteiro = v.substr(inicio, i - inicio);
    if (n.inteiro.empty()) return false;  // NaN, Infinity
    while (n.inteiro.size() > 1 && n.inteiro[0] == '0') n.inteiro.remove_prefix(1);
    n.decimais = {};
    if (i < v.size()) {
        if (v[i] != '.') return false;
        const size_t d = ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        if (i != v.size()) return false;
        n.decimais = v.substr(d);
    }
    return true;
}

// Whether cutting to `casas` decimals rounds the last one up (half away from
// zero), and whether what is left is zero: then it has no sign.
bool Sobe(const TNumeroTexto& n, size_t casas) { return n.decimais.size() > casas && n.decimais[casas] >= '5'; }
bool Zero(const TNumeroTexto& n, size_t casas, bool sobe)
{
    return !sobe && n.inteiro.find_first_not_of('0') == std::string_view::npos &&
           n.decimais.substr(0, casas).find_first_not_of('0') == std::string_view::npos;
}

// Appends the number's digits cut to `casas` decimals, a comma before the
// decimals, one added to the last digit kept when it rounds up; no sign.
void AcrescentaCortado(const TNumeroTexto& n, size_t casas, bool sobe, std::string& saida)
{
    const size_t inicio = saida.size();
    saida.append(n.inteiro);
    if (casas > 0) {
        saida += ',';
        const size_t k = std::min(casas, n.decimais.size());
        saida.append(n.decimais.substr(0, k));
        saida.append(casas - k, '0');
    }
    if (!sobe) return;
    for (size_t i = saida.size(); i-- > inicio;) {
        char& c = saida[i];
        if (c == ',') continue;
        if (c != '9') {
            ++c;
            return;
        }
        c = '0';
    }
    saida.insert(inicio, 1, '1');
}

void FormaNumero(const TFormaCampoEFD& f, std::string_view v, std::string& saida)
{
    TNumeroTexto n;
    if (!LeNumeroTexto(v, n)) {
        saida.append(v);  // round and trunc keep NaN and the infinities
        return;
    }
    const size_t casas = f.Casas;
    const bool sobe = f.Forma == TFormaProgramaEFD::Arredondado && Sobe(n, casas);
    if (n.negativo && !Zero(n, casas, sobe)) saida += '-';
    AcrescentaCortado(n, casas, sobe, saida);
    if (f.Escritas > f.Casas) {
        if (casas == 0) saida += ',';
        saida.append(static_cast<size_t>(f.Escritas - f.Casas), '0');
    }
}

void FormaNatureza(std::string_view v, std::string& saida)
{
    TNumeroTexto n;
    if (!LeNumeroTexto(v, n)) {
        // to_char's own texts for NaN and the infinities
        if (v == "NaN") saida += "0NaN";
        else saida += !v.empty() && v[0] == '-' ? "-####" : "####";
        return;
    }
    const bool sobe = Sobe(n, 0);
    const size_t digitos = n.inteiro.size() + (sobe && n.inteiro.find_first_not_of('9') == std::string_view::npos);
    if (n.negativo && !Zero(n, 0, sobe)) saida += '-';
    if (digitos > 4) {
        saida += "####";
        return;
    }
    saida.append(4 - digitos, '0');
    AcrescentaCortado(n, 0, sobe, saida);
}

void FormaZerosAEsquerda(int tamanho, std::string_view v, std::string& saida)
{
    size_t b = 0, e = v.size();
    while (b < e && v[b] == ' ') ++b;
    while (e > b && v[e - 1] == ' ') --e;
    v = v.substr(b, e - b);
    // Characters, not bytes: a UTF-8 character's first byte is no 10xxxxxx.
    size_t caracteres = 0, corte = v.size();
    for (size_t i = 0; i < v.size(); ++i) {
        if ((static_cast<unsigned char>(v[i]) & 0xC0) == 0x80) continue;
        if (caracteres == static_cast<size_t>(tamanho)) {
            corte = i;
            break;
        }
        ++caracteres;
    }
    if (caracteres < static_cast<size_t>(tamanho)) saida.append(static_cast<size_t>(tamanho) - caracteres, '0');
    saida.append(v.substr(0, corte));
}

// korvo.tira_acento's list (db/schema/100_funcoes_korvo.sql): every letter
// of it is a two-byte character C3 xx, so a table by its second byte.
using TTabelaAcentos = std::array<char, 64>;
const TTabelaAcentos& AcentosDaTabela()
{
    static const TTabelaAcentos tabela = [] {
        const std::string_view de = "ÁÀÂÃÄÅáàâãäåÉÈÊËéèêëÍÌÎÏíìîïÓÒÔÕÖóòôõöÚÙÛÜúùûüÇçÑñÝýÿ";
        const std::string_view para = "AAAAAAaaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCcNnYyy";
        TTabelaAcentos t{};
        for (size_t i = 0; i < para.size(); ++i)
            t[static_cast<unsigned char>(de[2 * i + 1]) - 0x80] = para[i];
        return t;
    }();
    return tabela;
}

void FormaDescricao(std::string_view v, std::string& saida)
{
    const TTabelaAcentos& acentos = AcentosDaTabela();
    const size_t inicio = saida.size();
    size_t trecho = 0;  // the bytes since the last one changed go in one piece
    for (size_t i = 0; i < v.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        if (c == '\r' || c == '\n' || c == '\t') {
            saida.append(v.substr(trecho, i - trecho));
            trecho = i + 1;
        } else if (c == 0xC3 && i + 1 < v.size()) {
            const unsigned char s = static_cast<unsigned char>(v[i + 1]);
            if (s >= 0x80 && s <= 0xBF && acentos[s - 0x80]) {
                saida.append(v.substr(trecho, i - trecho));
                saida += acentos[s - 0x80];
                trecho = ++i + 1;
            }
        }
    }
    saida.append(v.substr(trecho));
    size_t b = inicio;
    while (b < saida.size() && saida[b] == ' ') ++b;
    saida.erase(inicio, b - inicio);
    while (saida.size() > inicio && saida.back() == ' ') saida.pop_back();
}

} // namespace

void FormaCampoEFD(const TFormaCampoEFD& forma, std::string_view valor, std::string& saida)
{
    switch (forma.Forma) {
    case TFormaProgramaEFD::Nenhuma: saida.append(valor); break;
    case TFormaProgramaEFD::Arredondado:
    case TFormaProgramaEFD::Truncado: FormaNumero(forma, valor, saida); break;
    case TFormaProgramaEFD::ZerosAEsquerda: FormaZerosAEsquerda(forma.Casas, valor, saida); break;
    case TFormaProgramaEFD::Natureza: FormaNatureza(valor, saida); break;
    case TFormaProgramaEFD::Descricao: FormaDescricao(valor, saida); break;
    }
}

} // namespace korvo
