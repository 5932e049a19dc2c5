#pragma once
// Rules that several bank adapters share, and the base that every adapter builds on.
#include <span>
#include <string>

#include "slips/engine/slCobranca.h"

namespace korvo {

// The printed texts of a slip that an adapter fills (see TslBancoAdapter::FormatarBoleto).
struct TslTextosBoleto {
    std::string AgenciaCodigoCedente, NossoNumero, Carteira, EspecieDocumento, UsoBanco;
};

class TslBancoBase : public TslBancoAdapter {
public:
    // Files: refused with a message, answered with false, or written by the adapter itself.
    enum class Arquivos { Recusa, Falso, Proprio };

    const std::string& Codigo() const { return codigo_; }
    std::string GetNomeBanco() const override { return nome_; }
    void FormatarBoleto(const TslTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira,
                        std::string& AEspecieDocumento, std::string& AUsoBanco) const override;
    bool GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const override;
    bool LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const override;

protected:
    TslBancoBase(std::string codigo, std::string nome, Arquivos arquivos)
        : codigo_(std::move(codigo)), nome_(std::move(nome)), arquivos_(arquivos) {}
    virtual void Formatar(const TslTitulo& ATitulo, TslTextosBoleto& Textos) const = 0;

private:
    std::string codigo_, nome_;
    Arquivos arquivos_;
};

// Declares the adapter class of one bank: its constructor and its three own rules.
#define KORVO_SL_BANCO(N)                                                                  \
    class TslBanco##N : public TslBancoBase {                                              \
    public:                                                                                \
        TslBanco##N();                                                                     \
        std::string CalcularDigitoNossoNumero(const TslTitulo& ATitulo) const override;    \
        std::string GetCampoLivreCodigoBarra(const TslTitulo& ATitulo) const override;     \
    protected:                                                                             \
        void Formatar(const TslTitulo& ATitulo, TslTextosBoleto& Textos) const override;   \
    };

// Adapters that write and read their own bank files.
#define KORVO_SL_BANCO_ARQUIVOS(N)                                                         \
    class TslBanco##N : public TslBancoBase {                                              \
    public:                                                                                \
        TslBanco##N();                                                                     \
        std::string CalcularDigitoNossoNumero(const TslTitulo& ATitulo) const override;    \
        std::string GetCampoLivreCodigoBarra(const TslTitulo& ATitulo) const override;     \
        bool GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const override;       \
        bool LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const override;   \
    protected:                                                                             \
        void Formatar(const TslTitulo& ATitulo, TslTextosBoleto& Textos) const override;   \
    };

// HSBC also answers the Julian date of its unregistered collection.
#define KORVO_SL_BANCO_399(N)                                                              \
    class TslBanco##N : public TslBancoBase {                                              \
    public:                                                                                \
        TslBanco##N();                                                                     \
        std::string CalcularDigitoNossoNumero(const TslTitulo& ATitulo) const override;    \
        std::string GetCampoLivreCodigoBarra(const TslTitulo& ATitulo) const override;     \
        int DataJuliano(TDateTime DT) const;                                               \
    protected:                                                                             \
        void Formatar(const TslTitulo& ATitulo, TslTextosBoleto& Textos) const override;   \
    };

namespace regras {

// Field widths: [n] right/zero, [n, blank], [n, right] and [n, right blank].
inline std::string Z(const std::string& s, int n) { return FormatarCampo(s, n, false, '0'); }
inline std::string B(const std::string& s, int n) { return FormatarCampo(s, n, false, ' '); }
inline std::string ZR(const std::string& s, int n) { return FormatarCampo(s, n, true, '0'); }
inline std::string BR(const std::string& s, int n) { return FormatarCampo(s, n, true, ' '); }
inline std::string Primeiros(const std::string& s, size_t n) { return s.substr(0, n); }
// A field of the slip at [n] or [n, blank]: a value whose characters beyond the
// width are not all zeros is refused (ECampoBoleto naming the field), never cut.
std::string Z(const std::string& s, int n, const char* campo);
std::string B(const std::string& s, int n, const char* campo);

inline std::string M10(const std::string& s) { return CalcularModulo10(s); }
inline std::string M11(const std::string& s) { return CalcularModulo11(s, 9, false); }
inline std::string M11_7(const std::string& s) { return CalcularModulo11(s, 7, false); }
inline std::string MV(const std::string& s) { return CalcularModulo11Variante(s, 9, false); }
// Portfolio rule: remainder 1 is "P", 0 is "0", any other r is 11 - r.
std::string P(const std::string& s);
// Last two digits of the current year.
std::string YY();

inline const TslContaBancaria& Conta(const TslTitulo& t) { return t.Cedente.ContaBancaria; }
// The issuer code: 7 positions, or all of it when it has 8 or more.
std::string CedenteW(const TslTitulo& t);

// Own number of the banks with portfolio rule over portfolio + own number (133, 274, 329, 457).
std::string DvCarteiraNossoNumero11(const TslTitulo& t);
// Agency + portfolio + own number + account (133, 274, 329, 457).
std::string CampoLivreAgenciaCarteiraConta(const TslTitulo& t);
// Agency - digit / issuer code - digit, portfolio / own number - DV (133, 208, 274, 457).
void TextosCarteiraNossoNumero11(const TslTitulo& t, const std::string& dv, TslTextosBoleto& x);
// Agency/issuer code, agency/portfolio/own number with its digit, portfolio, "DM" (212, 246).
void TextosAgenciaCarteiraConvenio(const TslTitulo& t, const std::string& dv, TslTextosBoleto& x);

// Bradesco and its correspondents (208, 237).
std::string DvBradesco(const TslTitulo& t);
std::string CampoLivreBradesco(const TslTitulo& t);

// M10 over agency, portfolio and own number (212, 224, 246, 594, 604, 637, 643, 707).
std::string DvAgenciaCarteiraNossoNumero(const TslTitulo& t);
std::string CampoLivreAgenciaCarteiraConvenio(const TslTitulo& t);

// M10 over own number, agency and account (275, 356).
std::string DvNossoNumeroAgenciaConta(const TslTitulo& t);

// "UsoBanco"[7] when it holds text, else what the caller gave.
void UsoBanco7(const TslTitulo& t, TslTextosBoleto& x);

} // namespace regras

// A bank that only chooses among the shared rules (own number's check digit, free
// field of the bar code, texts of the slip): one row of the bank table.
struct TslBancoLinha {
    const char* Codigo;
    const char* Nome;
    TslBancoBase::Arquivos Arquivos;
    std::string (*DigitoNossoNumero)(const TslTitulo&);
    std::string (*CampoLivre)(const TslTitulo&);
    void (*Textos)(const TslTitulo&, const std::string& dv, TslTextosBoleto&);
};

// The adapter of a row of the bank table.
class TslBancoDaTabela : public TslBancoBase {
public:
    explicit TslBancoDaTabela(const TslBancoLinha& linha);
    std::string CalcularDigitoNossoNumero(const TslTitulo& ATitulo) const override;
    std::string GetCampoLivreCodigoBarra(const TslTitulo& ATitulo) const override;
protected:
    void Formatar(const TslTitulo& ATitulo, TslTextosBoleto& Textos) const override;
private:
    const TslBancoLinha& linha_;
};

// The rows of the bank table (each registered as "TslBanco" and its code).
std::span<const TslBancoLinha> BancosDaTabela();

} // namespace korvo

namespace korvo::arquivo {

// Remittance fields: amounts in cents zero-filled to the width; a date of 0 as zeros.
// A negative amount, or one wider than its field, is refused naming the slip and the field.
std::string Valor(Currency v, int width, const TslTitulo& t, const std::string& campo);
// A field the bank's layout gives as digits, 9(n): right-aligned with zeros (left-aligned
// with esquerda, as the postal code). A character that is not a digit, or a value wider
// than the field, is refused (ECampoBoleto naming the field), never written.
std::string Numerico(const std::string& s, int width, const char* campo, bool esquerda = false);
// The postal code, 9(8) left-aligned, checked as it was typed (the slip keeps its first 8).
std::string Cep(const TCEP& cep, const char* campo);
// A text field, left-aligned with blanks: a text longer than the field is refused, never cut
// (the digits, "seu número" and document numbers the layouts give as text).
std::string Texto(const std::string& s, int width, const char* campo);
// A free text (names, address, district, city, instructions, messages), left-aligned with
// blanks: a longer one keeps its first characters, as FormatarCampo cuts it, and the cut
// goes into the batch's TextosCortados naming the slip, the field and the whole value.
std::string TextoLivre(const std::string& s, int width, const char* campo, const TslTitulo& t, TslCobranca& lote);
std::string Data6(TDateTime d);   // ddmmyy
std::string Data8(TDateTime d);   // ddmmyyyy
std::string Hora6(TDateTime d);   // hhmmss
inline std::string Brancos(int n) { return std::string(static_cast<size_t>(n), ' '); }
inline std::string Zeros(int n) { return std::string(static_cast<size_t>(n), '0'); }
// A remittance of that many slips whose record sequence (porTitulo records a slip, extras
// more up to the last numbered one) would pass the field's width is refused naming the count:
// the bank would read the sequence cut to its last digits.
void ConfereSequencia(int titulos, int porTitulo, int extras, int largura, const char* layout);
// The slip's bank code as three digits.
std::string CodigoBanco(const TslTitulo& t);

// Return fields, 1-based; a short line gives a shorter or empty text.
std::string Campo(const std::string& linha, int pos, int width);
// A field the reader keeps, as its bytes. A NUL is no byte of the layout, and bytes above
// 127 in a line that is valid UTF-8 come from a file saved in another encoding than the
// layout's 8-bit text (Windows-1252): both are an EConvertError naming the field.
std::string Campo(const std::string& linha, int pos, int width, const std::string& nome);
// That field as text of the system code page, turned into our own text.
std::string CampoTexto(const std::string& linha, int pos, int width, const std::string& nome);
// Numbers are digits in every position: a sign, a blank or a missing position
// is an EConvertError naming the field and its positions.
int64_t CampoInteiro(const std::string& linha, int pos, int width, const std::string& nome);
Currency CampoValor(const std::string& linha, int pos, int width, const std::string& nome);
// A number or amount field that the layout reads trimmed: blanks around the
// digits are allowed, nothing else is.
int64_t CampoInteiroAparado(const std::string& linha, int pos, int width, const std::string& nome);
Currency CampoValorAparado(const std::string& linha, int pos, int width, const std::string& nome);
// An amount the bank may leave blank (the amount received of a slip not paid): all blanks
// is zero, anything else is read as CampoValorAparado reads it.
Currency CampoValorOpcional(const std::string& linha, int pos, int width, const std::string& nome);
// ddmmyy (years above 69 are 19yy) or ddmmyyyy; all zeros or all blanks is no date.
TDateTime CampoData6(const std::string& linha, int pos, const std::string& nome);
TDateTime CampoData8(const std::string& linha, int pos, const std::string& nome);
// A record has the layout's width exactly: a CNAB 400 record ends with its sequence
// number (positions 395 to 400), so a shorter line lost more than blanks, and a longer
// one holds what the layout does not place. Both are refused (EConvertError).
void ConfereTamanho(const std::string& linha, size_t tamanho);
// Reads one detail; what fails becomes "Linha N: cause" in the batch's errors,
// N being the line (0-based index) being read when it failed.
void LerDetalhe(TslCobranca& ACobranca, const int& indice, const std::function<void()>& ler);
// Reads a header line: what fails is refused as "Linha N: cause".
void LerCabecalho(int indice, const std::function<void()>& ler);
// Where a refusal of a whole file points: " (linha N, posições a a b, field: 'value')".
std::string Onde(const std::string& linha, int indice, int pos, int width, const std::string& nome);
// The width of the lines of a return file (240 or 400) by its first line, or 0.
// Lines of a CNAB 240 file are padded with blanks to 240: tools that drop
// trailing blanks leave them short, and FEBRABAN's records end in blank fields.
int PrepararLinhasRetorno(TStrings& linhas);

} // namespace korvo::arquivo
