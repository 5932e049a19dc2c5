/*
 * Checks a generated file against what was meant to be written. While generating,
 * TConferenciaLinhas::Linha notes the record and size of each line; Confere then walks the file in
 * the same order, comparing line by line, then the line count and, for a file on disk, the digest.
 * TTotaisDeclarados instead checks the file against itself, comparing the totals its closing
 * records declare with the lines counted. The field helpers replace control characters and
 * separators beforehand, so that a value cannot break a line or add a field. A mismatch is thrown
 * as EConferenciaArquivo with a message for the user.
 */
#include "frame/dados/U_ConferenciaArquivo.h"

#include <algorithm>
#include <charconv>

namespace korvo {

namespace {

// Bytes that a field never holds: a line end, any other control character and,
// in a "|" file, the separator. C1 controls come as the two bytes C2 80..9F.
inline bool ByteProibido(unsigned char c, bool barra) { return c < 0x20 || c == 0x7F || (barra && c == '|'); }

// The bound on i + 1 matters when the value ends in a lone C2 byte, which is then kept as it is.
inline bool C1(std::string_view v, size_t i)
{
    return static_cast<unsigned char>(v[i]) == 0xC2 && i + 1 < v.size() &&
           static_cast<unsigned char>(v[i + 1]) >= 0x80 && static_cast<unsigned char>(v[i + 1]) <= 0x9F;
}

std::string Motivo(const std::string& registro, int linha, const std::string& motivo)
{
    return "O arquivo gravado não confere com o que foi gerado: registro " + (registro.empty() ? "?" : registro) +
           ", linha " + std::to_string(linha) + ": " + motivo;
}

// Takes the whole text or nothing: "0012" gives 12, while "", "12 " and a number too large for
// long long give -1. A negative number comes back as itself, so callers test for n < 0.
long long Numero(std::string_view v)
{
    long long n = -1;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() ? n : -1;
}

} // namespace

// Does not return; the code after a failed check relies on that.
void FalhaConferencia(const std::string& registro, int linha, const std::string& motivo)
{
    throw EConferenciaArquivo(Motivo(registro, linha, motivo));
}

bool TemControle(std::string_view linha)
{
    // The cast is needed where char is signed: a byte of an accented letter would be negative and
    // pass for a control character.
    return std::any_of(linha.begin(), linha.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F; });
}

void AcrescentaCampo(std::string& linha, std::string_view valor, bool separadoPorBarra)
{
    size_t i = 0;
    // Finds the clean prefix, which is appended in one go; a value with nothing to replace ends
    // here. With the bar as separator, "A|B" stops at 1, appends "A" and the loop below adds " B".
    for (; i < valor.size(); ++i)
        if (ByteProibido(static_cast<unsigned char>(valor[i]), separadoPorBarra) || C1(valor, i)) break;
    linha.append(valor.data(), i);
    while (i < valor.size()) {
        if (C1(valor, i)) {
            linha += ' ';
            // Two bytes but one character, so a single space takes its place.
            i += 2;
        } else {
            const char c = valor[i++];
            linha += ByteProibido(static_cast<unsigned char>(c), separadoPorBarra) ? ' ' : c;
        }
    }
}

std::string TextoDeCampo(std::string_view valor, bool separadoPorBarra)
{
    std::string r;
    r.reserve(valor.size());
    AcrescentaCampo(r, valor, separadoPorBarra);
    return r;
}

// The views point into conteudo, which must outlive them. A final line end opens no further line:
// "a\r\nb\r\n" and "a\r\nb" both give two lines, while an empty line in the middle is kept. A lone
// "\n" does not split; it stays in the line, where TemControle finds it.
std::vector<std::string_view> LinhasDoArquivo(std::string_view conteudo)
{
    std::vector<std::string_view> linhas;
    size_t inicio = 0;
    while (inicio < conteudo.size()) {
        const size_t fim = conteudo.find("\r\n", inicio);
        if (fim == std::string_view::npos) {
            linhas.push_back(conteudo.substr(inicio));
            break;
        }
        linhas.push_back(conteudo.substr(inicio, fim - inicio));
        inicio = fim + 2;
    }
    return linhas;
}

void CamposDaLinha(std::string_view linha, bool barrasNasPontas, std::vector<std::string_view>& campos)
{
    campos.clear();
    if (barrasNasPontas) {
        // A line without both end bars leaves campos empty, which TTotaisDeclarados::Linha reports
        // as an invalid record code.
        if (linha.size() < 2 || linha.front() != '|' || linha.back() != '|') return;
        linha = linha.substr(1, linha.size() - 2);
    }
    size_t inicio = 0;
    for (;;) {
        const size_t fim = linha.find('|', inicio);
        // Empty fields are kept: "|C100||5|" gives "C100", "" and "5". The views point into the
        // caller's line.
        campos.push_back(linha.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
        if (fim == std::string_view::npos) break;
        inicio = fim + 1;
    }
}

void ConfereResumo(const TArquivoDestino& arquivo, const TResumoSha256& lido)
{
    // Widths and counts hold when a letter changed on its way to the disk: the digests do not.
    if (lido != arquivo.ResumoGravado())
        throw EConferenciaArquivo("O arquivo gravado não confere com o que foi gerado: os bytes lidos do disco não são "
                                  "os que foram gravados.");
}

void ConfereBytes(const TArquivoDestino& arquivo)
{
    // No line is examined; the reading is done for the digest it returns.
    ConfereResumo(arquivo, arquivo.PorLinha([](std::string_view) {}));
}

// The lines written, one after another.
class TConferenciaLinhas::Cursor {
public:
    explicit Cursor(const std::vector<Trecho>& trechos) : trechos_(trechos) {}
    // Gives the run that the next line belongs to, or null past the last line written. With runs
    // of 2 and 1 lines, the calls return the first run twice, the second once, then null. It needs
    // runs of at least one line, which Linha ensures by starting them at 1.
    const Trecho* Proximo()
    {
        if (trecho_ >= trechos_.size()) return nullptr;
        const Trecho* t = &trechos_[trecho_];
        if (++dentro_ == t->linhas) {
            ++trecho_;
            dentro_ = 0;
        }
        return t;
    }

private:
    const std::vector<Trecho>& trechos_;
    size_t trecho_ = 0;
    uint32_t dentro_ = 0;
};

// Lines are stored as runs of equal record and size, so a long file takes little memory: three
// lines of C100 with size 10 and one with size 12 make two runs. The order of calls must be the
// order of the lines in the file.
void TConferenciaLinhas::Linha(const std::string& registro, int tamanho)
{
    auto it = indices_.find(registro);
    if (it == indices_.end()) {
        it = indices_.emplace(registro, static_cast<uint32_t>(registros_.size())).first;
        registros_.push_back(registro);
    }
    ++linhas_;
    if (!trechos_.empty()) {
        Trecho& ultimo = trechos_.back();
        // A full counter starts a new run instead of wrapping to zero.
        if (ultimo.registro == it->second && ultimo.tamanho == tamanho && ultimo.linhas < UINT32_MAX) {
            ++ultimo.linhas;
            return;
        }
    }
    trechos_.push_back({it->second, tamanho, 1});
}

void TConferenciaLinhas::Confere(std::string_view conteudo) const
{
    const std::vector<std::string_view> linhas = LinhasDoArquivo(conteudo);
    Cursor escritas(trechos_);
    for (size_t i = 0; i < linhas.size(); ++i) ConfereLinha(escritas.Proximo(), i, linhas[i]);
    ConfereNumeroDeLinhas(linhas.size());
}

void TConferenciaLinhas::Confere(const TArquivoDestino& arquivo) const
{
    size_t i = 0;
    Cursor escritas(trechos_);
    const TResumoSha256 lido =
        arquivo.PorLinha([&](std::string_view linha) { ConfereLinha(escritas.Proximo(), i++, linha); });
    ConfereNumeroDeLinhas(i);
    // Compared last, so that a wrong line is reported by its record and number before the general
    // message about the bytes.
    ConfereResumo(arquivo, lido);
}

void TConferenciaLinhas::ConfereLinha(const Trecho* esperado, size_t i, std::string_view linha) const
{
    // The file has more lines than were written.
    if (!esperado) return;  // the count says it
    const std::string& registro = registros_[esperado->registro];
    const int numero = static_cast<int>(i) + 1;
    if (TemControle(linha)) throw EConferenciaArquivo(Motivo(registro, numero, "a linha tem um caractere de controle."));
    const int tamanho = esperado->tamanho;
    if (medida_ == TConferenciaLinhas::Medida::Largura) {
        const int largura = static_cast<int>(linha.size());
        if (largura != tamanho)
            throw EConferenciaArquivo(Motivo(registro, numero, "a linha tem " + std::to_string(largura) +
                                                                   " caracteres; o registro tem " +
                                                                   std::to_string(tamanho) + "."));
    } else {
        // Bars plus one: "a|b|c" counts 3 and "|a|b|" counts 4, so the size given to Linha must
        // count the same way.
        const int campos = static_cast<int>(std::count(linha.begin(), linha.end(), '|')) + 1;
        if (campos != tamanho)
            throw EConferenciaArquivo(Motivo(registro, numero, "a linha tem " + std::to_string(campos) +
                                                                   " campos; foram gravados " +
                                                                   std::to_string(tamanho) + "."));
    }
}

void TConferenciaLinhas::ConfereNumeroDeLinhas(size_t linhas) const
{
    if (linhas == linhas_) return;
    const size_t comuns = std::min(linhas, linhas_);
    // The record of the first line one side lacks: the one written after the common lines.
    std::string registro;
    if (comuns < linhas_) {
        Cursor escritas(trechos_);
        const Trecho* t = nullptr;
        for (size_t i = 0; i <= comuns; ++i) t = escritas.Proximo();
        if (t) registro = registros_[t->registro];
    }
    throw EConferenciaArquivo(Motivo(registro, static_cast<int>(comuns) + 1,
                                     "o arquivo tem " + std::to_string(linhas) + " linhas; foram gravadas " +
                                         std::to_string(linhas_) + "."));
}

void TTotaisDeclarados::Falha(const std::string& registro, int numero, const std::string& motivo)
{
    FalhaConferencia(registro, numero, motivo);
}

// Takes the lines in file order, numbered from 1, since a zero in linha9999_ means that record
// 9999 has not come yet. Block totals are checked at once; the 9900 totals wait for Confere,
// because records they declare may still follow.
void TTotaisDeclarados::Linha(const std::vector<std::string_view>& campos, int numero)
{
    const std::string_view deste = campos.empty() ? std::string_view() : campos.front();
    // The record's count, found again only when the record changes.
    if (!contagem_ || deste != ultimo_) {
        // Copied, because the view belongs to the caller's line and the name is compared again on
        // the next call.
        ultimo_.assign(deste);
        contagem_ = nullptr;
    }
    const std::string& registro = ultimo_;
    if (linha9999_) Falha(registro, numero, "linha depois do registro 9999.");
    ++linhas_;
    if (registro.size() != 4) Falha(registro, numero, "código de registro inválido.");
    if (!contagem_) contagem_ = &porRegistro_[registro];
    ++*contagem_;
    const char bloco = registro.front();
    const long long noBloco = ++porBloco_[static_cast<unsigned char>(bloco)];
    auto valor = [&](size_t i) {
        const long long n = i < campos.size() ? Numero(campos[i]) : -1;
        if (n < 0) Falha(registro, numero, "a quantidade declarada não é um número.");
        return n;
    };
    if (registro == "9900") {
        if (campos.size() < 3) Falha(registro, numero, "faltam campos.");
        const std::string declarado(campos[1]);
        // The line number is kept with the quantity so that Confere can point at the declaring
        // line.
        if (!declarados_.emplace(declarado, std::make_pair(valor(2), numero)).second)
            Falha(registro, numero, "o registro " + declarado + " é declarado mais de uma vez.");
    } else if (registro == "9999") {
        linha9999_ = numero;
        total9999_ = valor(1);
    } else if (registro.compare(1, 3, "990") == 0) {
        // The count already includes this closing line. Record 9999 comes later, so when
        // bloco9ContaFim_ is set block 9 expects one more: 5 lines up to 9990 must be declared as
        // 6.
        const long long esperado = noBloco + (bloco == '9' && bloco9ContaFim_ ? 1 : 0);
        const long long declarado = valor(1);
        if (declarado != esperado)
            Falha(registro, numero, "declara " + std::to_string(declarado) + " linhas do bloco; o bloco tem " +
                                        std::to_string(esperado) + ".");
    }
}

// To be called after the last line. Records 9900 and 9999 are counted like the others and need
// their own 9900 lines.
void TTotaisDeclarados::Confere() const
{
    if (!linha9999_) Falha("9999", linhas_ + 1, "o arquivo não tem o registro 9999.");
    if (total9999_ != linhas_)
        Falha("9999", linha9999_, "declara " + std::to_string(total9999_) + " linhas; o arquivo tem " +
                                      std::to_string(linhas_) + ".");
    for (const auto& [registro, quantidade] : porRegistro_) {
        auto d = declarados_.find(registro);
        if (d == declarados_.end())
            Falha(registro, linha9999_, "o registro não tem a sua linha 9900 (" + std::to_string(quantidade) +
                                            " no arquivo).");
        if (d->second.first != quantidade)
            Falha("9900", d->second.second, "declara " + std::to_string(d->second.first) + " linhas do registro " +
                                                registro + "; o arquivo tem " + std::to_string(quantidade) + ".");
    }
    // The opposite direction: records declared but absent. A declared quantity of zero is
    // accepted.
    for (const auto& [registro, declarado] : declarados_)
        if (declarado.first != 0 && !porRegistro_.count(registro))
            Falha("9900", declarado.second, "declara " + std::to_string(declarado.first) + " linhas do registro " +
                                                registro + "; o arquivo não tem nenhuma.");
}

} // namespace korvo
