#include "efd/engine/U_ArquivoEFD.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Database.h"
#include "db/Query.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "frame/dados/U_ConferenciaArquivo.h"
#include "frame/dados/U_FuncoesExportacao.h"

#include <charconv>

namespace korvo {

namespace {

std::string Inteiro(double v) { return std::to_string(static_cast<long long>(v)); }

// An amount's or a quantity's decimal point made the file's comma: a query
// may give such a field as the number's own text.
void VirgulaDecimal(std::string& linha, const std::vector<bool>& decimais)
{
    size_t campo = 0;  // the line opens with a bar: REG is field 1 here
    for (char& c : linha) {
        if (c == '|') ++campo;
        else if (c == '.' && campo >= 1 && campo - 1 < decimais.size() && decimais[campo - 1]) c = ',';
    }
}

} // namespace

void ConfereArquivoEFD(const TArquivoDestino& arquivo, const TLeiauteEFD& leiaute, int linhasGravadas)
{
    TTotaisDeclarados totais(true);
    std::vector<std::string_view> campos;
    TCamposPorRegistro camposPorRegistro;
    int numero = 0;
    // The record of the line before: the lines of a record mostly come in runs.
    std::string registro;
    int esperados = 0;
    // Line by line from the disk: a large month's file is hundreds of MB.
    const TResumoSha256 lido = arquivo.PorLinha([&](std::string_view linha) {
        ++numero;
        CamposDaLinha(linha, true, campos);
        const std::string_view deste = campos.empty() ? std::string_view() : campos.front();
        const bool outro = numero == 1 || deste != registro;
        if (outro) registro.assign(deste);
        auto falha = [&](const std::string& motivo) { FalhaConferencia(registro, numero, motivo); };
        if (campos.empty()) falha("a linha não começa e termina com \"|\".");
        if (TemControle(linha)) falha("a linha tem um caractere de controle.");
        if (outro) esperados = camposPorRegistro.De(RegistroEFD(registro), leiaute).Numero;
        if (esperados == 0) falha("o registro não existe no leiaute " + leiaute.Codigo + ".");
        if (static_cast<int>(campos.size()) != esperados)
            falha("a linha tem " + std::to_string(campos.size()) + " campos; o leiaute " + leiaute.Codigo + " tem " +
                  std::to_string(esperados) + ".");
        totais.Linha(campos, numero);
    });
    totais.Confere();
    if (numero != linhasGravadas)
        throw EConferenciaArquivo("O arquivo gravado não confere com o que foi gerado: o arquivo tem " +
                                  std::to_string(numero) + " linhas; foram gravadas " +
                                  std::to_string(linhasGravadas) + ".");
    ConfereResumo(arquivo, lido);
}

const char* TArquivoEFD::SqlRegistro9900()
{
    // Record codes in byte order: digits before letters, whatever the database's collation.
    return "SELECT '9900' REG, CARACTER REG_BLC, NUMERO QTD_REG_BLC FROM KORVO.CLAUSULA_IN "
           "WHERE CHAVE = 2 AND NUMERO > 0 ORDER BY CARACTER COLLATE \"C\"";
}

std::string TArquivoEFD::SqlIncluirClausulaIN(const std::string& etiqueta)
{
    return "INSERT INTO " + etiqueta + " KORVO.CLAUSULA_IN ( CHAVE , CARACTER, NUMERO ) "
           "VALUES ( :CHAVE , :CARACTER, :NUMERO)";
}

void IncluirClausulaIN(int chave, const std::string& caracter, double numero, const std::string& etiqueta)
{
    TQuery q("Data_Base");
    q.SQL().SetText(TArquivoEFD::SqlIncluirClausulaIN(etiqueta));
    q.ParamByName("CHAVE").SetInteger(chave);
    q.ParamByName("CARACTER").SetString(caracter);
    q.ParamByName("NUMERO").SetFloat(numero);
    q.ExecSQL();
}

TArquivoEFD::TArquivoEFD()
    : TArquivoEFD([](const std::string& r, double n) { IncluirClausulaIN(2, r, n); })
{
}

TArquivoEFD::TArquivoEFD(GuardaContagem guarda, SaidaLinha saida)
    : guarda_(std::move(guarda)), saida_(std::move(saida))
{
}

TArquivoEFD::~TArquivoEFD()
{
    try {
        Fechar();
    } catch (const EInOutError&) {
    }
}

void TArquivoEFD::Criar(const std::string& caminho)
{
    Fechar();
    contadores_.clear();
    terminado_ = false;
    linhasBloco_ = 0;
    linhasArquivo_ = 0;
    avisoSobras_.clear();
    if (saida_) return;
    arquivo_ = std::make_unique<TArquivoDestino>(caminho);
    avisoSobras_ = arquivo_->AvisoSobras();
}

void TArquivoEFD::Confirmar(const RegistroArquivo& registrar)
{
    if (!arquivo_) return;  // lines go to a sink, or the file is already in place
    std::unique_ptr<TArquivoDestino> arquivo = std::move(arquivo_);
    if (linhas_) linhas_->Escrever(arquivo->Texto());
    arquivo->Fechar();
    // A finished file is read back from the disk and held to the layout and
    // to its own counts before anything of it is kept.
    if (terminado_) ConfereArquivoEFD(*arquivo, Leiaute(), LinhasArquivo());
    const std::string conteudo = registrar ? arquivo->Conteudo() : std::string();
    if (registrar) {
        TDatabase& db = TDatabase::Get("Data_Base");
        if (!db.InTransaction()) db.StartTransaction();
        try {
            registrar(conteudo);
            arquivo->Colocar();
            db.Commit();
        } catch (...) {
            if (db.InTransaction()) db.Rollback();
            try {
                arquivo->Desfazer();
            } catch (const EInOutError&) {
            }
            throw;
        }
    }
    arquivo->Concluir();
    avisoSobras_ = arquivo->AvisoSobras();
}

void TArquivoEFD::Fechar()
{
    // Discarded when not in place: a write error on closing changes nothing.
    arquivo_.reset();
}

void TArquivoEFD::Saida(const std::string& linha, const std::string& registro, TQuery* origem)
{
    if (linhas_) linhas_->Linha(linha, registro, origem);
    else if (saida_) saida_(linha);
    else if (arquivo_) arquivo_->Texto().WriteLn(linha);
    else throw EInOutError("File not open");
    contadores_[registro] += 1;
    ++linhasBloco_;
    ++linhasArquivo_;
}

const TLeiauteEFD& TArquivoEFD::Leiaute() const { return leiaute_ ? *leiaute_ : LinhaLeiauteEFD("019"); }

void TArquivoEFD::GravarRegistro(TQuery& query)
{
    const std::string reg = Trim(query.Fields(0).AsString());
    const TRegistroEFD* r = RegistroEFD(reg);
    const TCamposDoRegistro& forma = camposPorRegistro_.De(r, Leiaute());
    const int campos = forma.Numero;
    if (campos == 0) throw EDatabaseError("Registro " + reg + " não existe no leiaute " + Leiaute().Codigo);
    if (r->AteMarcador) {
        // The row's fields end at its "#FIM#" column: a marker elsewhere would
        // write a line of another form than the record's.
        int fim = 0;
        while (fim < query.FieldCount() && query.Fields(fim).AsString() != "#FIM#") ++fim;
        if (fim == query.FieldCount()) throw EDatabaseError("Registro " + reg + " sem a coluna #FIM#");
        if (fim != campos)
            throw EDatabaseError("Registro " + reg + " com " + std::to_string(fim) + " campos antes de #FIM#; o leiaute " +
                                 Leiaute().Codigo + " tem " + std::to_string(campos));
    }
    std::string linha = forma.Entrada.empty() ? MontaLinhaRegistro(query, campos, "|", 1) : LinhaFormada(query, forma);
    if (forma.ComDecimais) VirgulaDecimal(linha, forma.Decimais);
    Saida(linha, reg, &query);
}

std::string TArquivoEFD::LinhaFormada(TQuery& query, const TCamposDoRegistro& forma)
{
    // The side's column, found again only when the query's columns change.
    const bool porLado = !forma.Saida.empty();
    if (porLado && (colunaSaida_ < 0 || colunaSaida_ >= query.FieldCount() ||
                    query.Fields(colunaSaida_).FieldName() != kColunaSaida)) {
        TField* f = query.FindField(kColunaSaida);
        if (!f) throw EDatabaseError("Registro " + query.Fields(0).AsString() + " sem a coluna " + kColunaSaida);
        colunaSaida_ = f->Index();
    }
    const std::vector<TFormaCampoEFD>& formas =
        porLado && query.Fields(colunaSaida_).AsBoolean() ? forma.Saida : forma.Entrada;
    return MontaLinhaRegistro(query, forma.Numero, "|", 1, [this, &formas](int i, const Variant& v) -> const std::string* {
        const TFormaCampoEFD& f = formas[static_cast<size_t>(i)];
        if (f.Forma == TFormaProgramaEFD::Nenhuma || v.IsNull()) return nullptr;
        formado_.clear();
        if (const std::string* texto = v.TextPtr()) {
            FormaCampoEFD(f, *texto, formado_);
        } else if (v.IsFloat()) {
            // A number read as a double (a query without KeepNumericText): its
            // shortest text, the numeric's own up to fifteen digits.
            char buf[400];
            const auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble(), std::chars_format::fixed);
            FormaCampoEFD(f, std::string_view(buf, static_cast<size_t>(r.ptr - buf)), formado_);
        } else {
            FormaCampoEFD(f, v.AsString(), formado_);
        }
        return &formado_;
    });
}

void TArquivoEFD::GravarRegistros(TQuery& query, const std::function<void()>& filhos)
{
    while (!query.Eof()) {
        GravarRegistro(query);
        if (filhos) filhos();
        query.Next();
    }
}

void TArquivoEFD::ArmazenarComFilhos(const std::string& registro)
{
    for (const std::string& r : RegistroEDescendentes(registro, Leiaute())) Armazenar(r);
}

void TArquivoEFD::GravarLinha(const std::vector<std::string>& campos)
{
    // A record that no query writes takes its form from the record table
    // alone: a line of other fields would be refused by the validator.
    if (!campos.empty()) {
        const TRegistroEFD* r = RegistroEFD(campos.front());
        if (r && r->Consulta.empty()) {
            const int esperados = r->NumeroCampos(Leiaute());
            if (esperados != static_cast<int>(campos.size()))
                throw EDatabaseError("Registro " + r->Codigo + " com " + std::to_string(campos.size()) +
                                     " campos; o leiaute " + Leiaute().Codigo + " tem " + std::to_string(esperados));
        }
    }
    Saida(MontaLinhaBarra(campos, true), campos.empty() ? std::string() : campos.front());
}

void TArquivoEFD::AbrirBloco(char bloco, bool temMovimento)
{
    linhasBloco_ = 0;
    blocoAtual_ = bloco;
    const std::string reg = std::string(1, bloco) + "001";
    GravarLinha({reg, temMovimento ? "0" : "1"});
    Armazenar(reg);
}

void TArquivoEFD::FecharBloco(char bloco)
{
    const std::string reg = std::string(1, bloco) + "990";
    const int linhas = linhas_ ? linhas_->Contar(std::string(1, bloco), "") : linhasBloco_;
    GravarLinha({reg, std::to_string(linhas + 1)});
    Guardar(reg, 1);
}

void TArquivoEFD::Guardar(const std::string& registro, double linhas)
{
    if (!linhas_) guarda_(registro, linhas);
}

void TArquivoEFD::Armazenar(const std::string& registro) { Guardar(registro, Contador(registro)); }

int TArquivoEFD::LinhasBloco() const
{
    // Blocks may be built inside one another when lines are held: count the block last opened.
    return linhas_ && blocoAtual_ ? linhas_->Contar(std::string(1, blocoAtual_), "") : linhasBloco_;
}

int TArquivoEFD::LinhasArquivo() const { return linhas_ ? linhas_->Contar("", "") : linhasArquivo_; }

void TArquivoEFD::Armazenar(std::initializer_list<const char*> registros)
{
    for (const char* r : registros) Armazenar(r);
}

double TArquivoEFD::Contador(const std::string& registro) const
{
    auto it = contadores_.find(registro);
    return it == contadores_.end() ? 0.0 : it->second;
}

void TArquivoEFD::GravarBloco9(TQuery& registro9900)
{
    AbrirBloco('9', true);
    registro9900.Close();
    registro9900.Open();
    GravarRegistros(registro9900);
    registro9900.Close();
    const double linhas9900 = linhas_ ? linhas_->Contar("9", "9900") : Contador("9900");
    GravarLinha({"9900", "9900", Inteiro(linhas9900 + 3)});
    GravarLinha({"9900", "9990", "1"});
    GravarLinha({"9900", "9999", "1"});
    GravarLinha({"9990", std::to_string(LinhasBloco() + 2)});
    GravarLinha({"9999", std::to_string(LinhasArquivo() + 1)});
    terminado_ = true;
    if (!linhas_ && arquivo_) arquivo_->Fechar();  // held lines reach the file when it is confirmed
}

} // namespace korvo
