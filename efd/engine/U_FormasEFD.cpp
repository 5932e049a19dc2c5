#include "efd/engine/U_FormasEFD.h"

#include <array>

namespace korvo {

namespace {

// A number as numeric_out writes it: sign, integer digits, decimals.
struct TNumeroTexto {
    bool negativo = false;
    std::string_view inteiro, decimais;
};
bool LeNumero(std::string_view v, TNumeroTexto& n)
{
    size_t i = 0;
    n.negativo = !v.empty() && v[0] == '-';
    if (n.negativo) ++i;
    const size_t inicio = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    n.inteiro = v.substr(inicio, i - inicio);
    if (n.inteiro.empty()) return false;  // NaN, Infinity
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

// The digits of the number cut to `casas` decimals (rounded half away from
// zero when asked), the integer part first; false when it is zero.
bool Digitos(const TNumeroTexto& n, int casas, bool arredonda, std::string& d)
{
    d.assign(n.inteiro);
    const size_t k = static_cast<size_t>(casas);
    d.append(n.decimais.substr(0, std::min(k, n.decimais.size())));
    if (n.decimais.size() < k) d.append(k - n.decimais.size(), '0');
    if (arredonda && n.decimais.size() > k && n.decimais[k] >= '5') {
        size_t i = d.size();
        while (i > 0 && d[i - 1] == '9') d[--i] = '0';
        if (i == 0) d.insert(d.begin(), '1');
        else ++d[i - 1];
    }
    return d.find_first_not_of('0') != std::string::npos;
}

void Numero(const TFormaCampoEFD& f, std::string_view v, std::string& saida)
{
    TNumeroTexto n;
    if (!LeNumero(v, n)) {
        saida.append(v);  // round and trunc keep NaN and the infinities
        return;
    }
    std::string d;
    const bool naoZero = Digitos(n, f.Casas, f.Forma == TFormaProgramaEFD::Arredondado, d);
    if (n.negativo && naoZero) saida += '-';
    const size_t inteiros = d.size() - f.Casas;
    // The integer part keeps numeric_out's single leading zero only.
    size_t z = 0;
    while (z + 1 < inteiros && d[z] == '0') ++z;
    saida.append(d, z, inteiros - z);
    if (f.Escritas == 0) return;
    saida += ',';
    saida.append(d, inteiros, f.Casas);
    saida.append(static_cast<size_t>(f.Escritas - f.Casas), '0');
}

void Natureza(std::string_view v, std::string& saida)
{
    TNumeroTexto n;
    if (!LeNumero(v, n)) {
        // to_char's own texts for NaN and the infinities
        if (v == "NaN") saida += "0NaN";
        else saida += v[0] == '-' ? "-####" : "####";
        return;
    }
    std::string d;
    const bool naoZero = Digitos(n, 0, true, d);
    size_t z = 0;
    while (z + 1 < d.size() && d[z] == '0') ++z;
    if (n.negativo && naoZero) saida += '-';
    const size_t digitos = d.size() - z;
    if (digitos > 4) {
        saida += "####";
        return;
    }
    saida.append(4 - digitos, '0');
    saida.append(d, z, digitos);
}

void ZerosAEsquerda(int tamanho, std::string_view v, std::string& saida)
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
const TTabelaAcentos& Acentos()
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

void Descricao(std::string_view v, std::string& saida)
{
    const TTabelaAcentos& acentos = Acentos();
    const size_t inicio = saida.size();
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '\r' || c == '\n' || c == '\t') continue;
        if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < v.size()) {
            const unsigned char s = static_cast<unsigned char>(v[i + 1]);
            if (s >= 0x80 && s <= 0xBF && acentos[s - 0x80]) {
                saida += acentos[s - 0x80];
                ++i;
                continue;
            }
        }
        saida += c;
    }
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
    case TFormaProgramaEFD::Truncado: Numero(forma, valor, saida); break;
    case TFormaProgramaEFD::ZerosAEsquerda: ZerosAEsquerda(forma.Casas, valor, saida); break;
    case TFormaProgramaEFD::Natureza: Natureza(valor, saida); break;
    case TFormaProgramaEFD::Descricao: Descricao(valor, saida); break;
    }
}

} // namespace korvo
