/*
 * Builds and reads the lines of fixed-width files from declared records, lists of fields with a
 * width and a type. To write, TEscritorFixo has Monta check and join the values, writes the line
 * and notes its record and width, which are later held against the closed file. To read,
 * TLeiauteFixo finds the record by its constants and Le cuts the line into fields. Both ways run
 * the same check on each field, so a value of the wrong width raises an exception rather than
 * being padded or cut. Positions count UTF-8 characters, not bytes.
 */
#include "frame/dados/U_RegistroFixo.h"

#include "core/Strings.h"
#include "core/TextFile.h"
#include "db/Query.h"
#include "frame/dados/U_Cadastro.h"
#include "frame/dados/U_ConferenciaArquivo.h"

#include <cctype>

namespace korvo {

namespace {

bool SoDigitos(const std::string& s)
{
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

// The byte offset of the n-th character of a UTF-8 text (its size when beyond).
size_t DeslocamentoUtf8(const std::string& s, int n)
{
    size_t i = 0;
    for (; i < s.size() && n > 0; --n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

std::string TrechoUtf8(const std::string& s, int inicio, int quantidade)
{
    // In "São1", 2 characters from position 1 start at byte 1 and take 3 bytes, giving "ão". A
    // start beyond the end gives an empty text, not an exception, which lets Reconhece test lines
    // shorter than the record.
    size_t a = DeslocamentoUtf8(s, inicio);
    size_t b = a + DeslocamentoUtf8(s.substr(a), quantidade);
    return s.substr(a, b - a);
}

} // namespace

bool DataValida(const std::string& valor, const std::string& forma)
{
    if (valor.size() != forma.size()) return false;
    // Each Y, M or D stands for a digit and other characters of the form must match exactly, so
    // std::stoi below gets digits alone.
    for (size_t i = 0; i < forma.size(); ++i) {
        const bool letra = forma[i] == 'Y' || forma[i] == 'M' || forma[i] == 'D';
        if (letra ? !std::isdigit(static_cast<unsigned char>(valor[i])) : valor[i] != forma[i]) return false;
    }
    // A part the form lacks stays -1: with no year, 29 February passes; a day with no month is
    // refused, as the table is indexed by month.
    int ano = -1, mes = -1, dia = -1;
    auto parte = [&](char letra) {
        std::string d;
        for (size_t i = 0; i < forma.size(); ++i)
            if (forma[i] == letra) d += valor[i];
        return d.empty() ? -1 : std::stoi(d);
    };
    ano = parte('Y');
    mes = parte('M');
    dia = parte('D');
    if (ano == 0) return false;
    if (mes != -1 && (mes < 1 || mes > 12)) return false;
    if (dia != -1) {
        static const int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (dia < 1 || mes == -1 || dia > dias[mes - 1]) return false;
        // The table gives February 29 days, so the leap rule is judged here: 29022023 in the form
        // DDMMYYYY fails, 29022024 passes.
        if (mes == 2 && dia == 29 && ano != -1 && !((ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0)) return false;
    }
    return true;
}

std::string NaoEData(const std::string& valor, const std::string& forma)
{
    return "\"" + valor + "\" não é uma data na forma " + forma + ".";
}

int CaracteresUtf8(const std::string& texto)
{
    int n = 0;
    for (unsigned char c : texto)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

TCampoFixo CampoTexto(std::string nome, int largura) { return {std::move(nome), largura, TTipoCampo::Texto, "", "", "", "", false}; }
TCampoFixo CampoNumero(std::string nome, int largura) { return {std::move(nome), largura, TTipoCampo::Numero, "", "", "", "", false}; }
TCampoFixo CampoValor(std::string nome, int largura) { return {std::move(nome), largura, TTipoCampo::Valor, "", "", "", "", false}; }
TCampoFixo CampoData(std::string nome, std::string forma)
{
    const int largura = static_cast<int>(forma.size());
    return {std::move(nome), largura, TTipoCampo::Data, "", std::move(forma), "", "", false};
}
TCampoFixo CampoFixo(std::string nome, std::string constante)
{
    const int largura = CaracteresUtf8(constante);
    return {std::move(nome), largura, TTipoCampo::Texto, std::move(constante), "", "", "", false};
}

TCampoFixo Exige(TCampoFixo campo, std::string informe)
{
    campo.Exigido = std::move(informe);
    return campo;
}

TCampoFixo Rotulado(TCampoFixo campo, std::string rotulo)
{
    campo.Rotulo = std::move(rotulo);
    return campo;
}

bool SemConteudo(const std::string& valor)
{
    // Zeros count as empty just as blanks and a text of no characters do, so a required field
    // holding "0000" asks for its setting.
    for (char c : valor)
        if (c != '0' && c != ' ') return false;
    return true;
}

void ExigeLinha(TQuery& consulta, const std::string& informe)
{
    if (consulta.IsEmpty()) throw EDeclaracaoIncompleta(informe);
}

TRegistroFixo::TRegistroFixo(std::string nome, std::vector<TCampoFixo> campos)
    : nome_(std::move(nome)), campos_(std::move(campos))
{
    for (size_t i = 0; i < campos_.size(); ++i) {
        const TCampoFixo& c = campos_[i];
        // largura_ sums the fixed widths alone. One field of width zero may take what is left of
        // the line; a second would leave the split between them undecided, and a constant or a
        // date has a width of its own.
        if (c.Largura > 0) {
            largura_ += c.Largura;
            continue;
        }
        // A declaration fault, found when the program starts rather than in a file.
        if (variavel_ >= 0 || !c.Constante.empty() || c.Tipo == TTipoCampo::Data)
            throw ERegistroFixo("Registro " + nome_ + ", campo " + c.Nome + ": declaração de largura inválida.");
        variavel_ = static_cast<int>(i);
    }
}

int TRegistroFixo::IndiceCampo(const std::string& nome) const
{
    for (size_t i = 0; i < campos_.size(); ++i)
        if (SameText(campos_[i].Nome, nome)) return static_cast<int>(i);
    return -1;
}

void TRegistroFixo::Falha(const TCampoFixo& campo, const std::string& motivo) const
{
    throw ERegistroFixo("Registro " + nome_ + ", campo " + (campo.Rotulo.empty() ? campo.Nome : campo.Rotulo) + ": " +
                        motivo);
}

void TRegistroFixo::Confere(const TCampoFixo& campo, const std::string& valor) const
{
    const int n = CaracteresUtf8(valor);
    if (!campo.Constante.empty()) {
        if (valor != campo.Constante) Falha(campo, "deve ser \"" + campo.Constante + "\", veio \"" + valor + "\".");
        return;
    }
    // A required value left empty asks for its setting before its width is judged.
    if (!campo.Exigido.empty() && SemConteudo(valor)) throw EDeclaracaoIncompleta(campo.Exigido);
    // "-0012" fits a width of 5. The digits rule below would refuse it too, but this message names
    // the sign as the cause.
    if (campo.Tipo == TTipoCampo::Valor && !valor.empty() && valor[0] == '-')
        Falha(campo, "valor negativo (\"" + valor + "\") não cabe no campo.");
    // A date's width is its form's, judged with the date itself.
    if (campo.Largura > 0 && n != campo.Largura && campo.Tipo != TTipoCampo::Data)
        Falha(campo, "o valor \"" + valor + "\" tem " + std::to_string(n) + " caracteres; o campo tem " +
                         std::to_string(campo.Largura) + ".");
    if (campo.Largura == 0 && n == 0) Falha(campo, "o valor está vazio.");
    switch (campo.Tipo) {
    case TTipoCampo::Texto:
        break;
    case TTipoCampo::Numero:
        // A sound CNPJ of the alphanumeric form is no error of its digits:
        // the layout's field is numeric and cannot hold it.
        if (!SoDigitos(valor) && CnpjAlfanumerico(valor))
            Falha(campo, "o CNPJ alfanumérico " + valor + " não cabe no campo numérico do leiaute.");
        [[fallthrough]];
    case TTipoCampo::Valor:
        if (!SoDigitos(valor)) Falha(campo, "o valor \"" + valor + "\" deve ter só dígitos.");
        break;
    case TTipoCampo::Data: {
        // DataZerada wins when both flags are set; with neither, no empty date is accepted. The
        // width is compared because a text of no characters also holds nothing other than vazio
        // and would otherwise pass.
        const char vazio = campo.DataZerada ? '0' : campo.DataEmBranco ? ' ' : '\0';
        if (!(vazio && n == campo.Largura && valor.find_first_not_of(vazio) == std::string::npos) &&
            !DataValida(valor, campo.FormaData))
            Falha(campo, NaoEData(valor, campo.FormaData));
        break;
    }
    }
}

std::string TRegistroFixo::Monta(const std::vector<std::string>& valores) const
{
    // Values come in the order of the fields and already at full width, since Confere refuses a
    // short one.
    if (valores.size() != campos_.size())
        throw ERegistroFixo("Registro " + nome_ + ": " + std::to_string(valores.size()) + " valores para " +
                            std::to_string(campos_.size()) + " campos.");
    std::string linha;
    for (size_t i = 0; i < campos_.size(); ++i) {
        // A control character of the database's text is a blank of the field:
        // a line end inside a name would cut the record in two.
        const std::string valor = TextoDeCampo(valores[i], false);
        Confere(campos_[i], valor);
        linha += valor;
    }
    return linha;
}

std::vector<std::string> TRegistroFixo::Valores(TQuery& consulta, const std::map<std::string, std::string>& dados) const
{
    std::vector<std::string> valores;
    valores.reserve(campos_.size());
    for (const TCampoFixo& c : campos_) {
        // A value in dados comes before the query's column, and the column before the constant. A
        // column returned for a constant field must still equal that constant when Monta checks
        // it.
        auto d = dados.find(c.Nome);
        if (d != dados.end()) {
            valores.push_back(d->second);
            continue;
        }
        TField* f = consulta.FindField(c.Nome);
        // A constant the query does not return is the declaration's own.
        if (!f && !c.Constante.empty()) {
            valores.push_back(c.Constante);
            continue;
        }
        if (!f) Falha(c, "a consulta não traz a coluna " + c.Nome + ".");
        valores.push_back(f->AsString());
    }
    return valores;
}

std::vector<std::string> TRegistroFixo::Le(const std::string& linha) const
{
    const int n = CaracteresUtf8(linha);
    // The varying field gets what the fixed ones leave: with largura_ 20, a line of 27 characters
    // gives it 7, and it needs at least 1. With no such field the line must measure exactly
    // largura_.
    const int variavel = n - largura_;
    if (variavel_ < 0 ? n != largura_ : variavel < 1)
        throw ERegistroFixo("Registro " + nome_ + ": a linha tem " + std::to_string(n) + " caracteres; o registro tem " +
                            std::to_string(largura_) + ".");
    std::vector<std::string> valores;
    int pos = 0;
    for (size_t i = 0; i < campos_.size(); ++i) {
        const int largura = static_cast<int>(i) == variavel_ ? variavel : campos_[i].Largura;
        valores.push_back(TrechoUtf8(linha, pos, largura));
        Confere(campos_[i], valores.back());
        pos += largura;
    }
    return valores;
}

bool TRegistroFixo::Reconhece(const std::string& linha) const
{
    // Looks at constants alone, not at the line's length or its other fields, which Le judges. A
    // record with no constant before its varying field is never recognised.
    int pos = 0;
    bool algum = false;
    for (const TCampoFixo& c : campos_) {
        if (c.Largura == 0) return algum;  // constants after a varying field are not looked at
        if (!c.Constante.empty()) {
            if (TrechoUtf8(linha, pos, c.Largura) != c.Constante) return false;
            algum = true;
        }
        pos += c.Largura;
    }
    return algum;
}

const TRegistroFixo* TLeiauteFixo::Registro(const std::string& linha) const
{
    // The first match wins, so a record whose constants also fit another's lines must come after
    // that one in registros_.
    for (const TRegistroFixo* r : registros_)
        if (r->Reconhece(linha)) return r;
    return nullptr;
}

void TEscritorFixo::Grava(const TRegistroFixo& registro, const std::vector<std::string>& valores)
{
    // The whole line is checked before any of it reaches the file.
    const std::string linha = registro.Monta(valores);
    arquivo_.WriteLn(linha);
    // Noted once for each line and in the order written, since the check goes line by line.
    // Characters are counted because the file on disk holds one byte for each.
    conferencia_.Linha(registro.Nome(), CaracteresUtf8(linha));
}

void TEscritorFixo::Confere(const TArquivoDestino& arquivo) const { conferencia_.Confere(arquivo); }

void TEscritorFixo::Grava(const TRegistroFixo& registro, TQuery& consulta, const std::map<std::string, std::string>& dados)
{
    // Takes the query's current row and does not advance it; moving to the next row is left to the
    // caller.
    Grava(registro, registro.Valores(consulta, dados));
}

} // namespace korvo
