#include "frame/dados/U_RotinasBanco.h"
#include "frame/dados/U_Cadastro.h"
#include "db/Query.h"

#include <initializer_list>
#include <stdexcept>

namespace korvo {

bool PermiteLogAuditoria = false;

namespace {

const char* kDb = "Data_Base";

Variant SingleValue(const std::string& sql, const char* column)
{
    TQuery q(kDb);
    q.SQL().SetText(sql);
    q.Open();
    if (q.Eof()) return Variant();
    return q.FieldByName(column).Value();
}

} // namespace

Variant ValorConfig(SqlConst coluna)
{
    TQuery q(kDb);
    q.SQL().SetText("SELECT " + coluna.str() + " FROM KORVO.CONFIG_KORVO");
    q.Open();
    if (q.Eof()) return Variant();
    return q.Fields(0).Value();
}

void GravaLogAuditoria(const std::string& observacao, const std::string& acao, const std::string& form)
{
    if (!(ValorConfig("ativa_log_auditoria") == Variant(0))) return;
    if (UsuarioBanco() == "KORVO") return;
    if (!PermiteLogAuditoria) return;
    // The server function records the row inside its own exception block, so
    // a failed insert leaves the caller's transaction as it was; nothing is committed here.
    try {
        TQuery q(kDb);
        q.SQL().SetText("SELECT korvo.grava_log_korvo(:form, :action, :log)");
        q.ParamByName("form").SetString(form);
        q.ParamByName("action").SetString(acao);
        q.ParamByName("log").SetString(observacao);
        q.ExecSQL();
    } catch (const EDatabaseError&) {
    }
}

Variant EmpresaAtual()
{
    Variant v = SingleValue("SELECT pkg_korvo.get_empresa() AS EMPRESA", "EMPRESA");
    return Variant(v.IsNull() ? 0 : v.AsInteger());
}

std::string NomeEmpresa(double empresa)
{
    if (empresa <= 0) return "<Todas>";
    TQuery q(kDb);
    q.SQL().SetText("SELECT RAZAO_SOCIAL FROM KORVO_FIS.EMPRESA WHERE Codigo_Empresa = :empresa");
    q.ParamByName("empresa").SetFloat(empresa);
    q.Open();
    std::string nome = q.Eof() ? std::string() : q.FieldByName("RAZAO_SOCIAL").AsString();
    return UpperCaseAscii(nome);
}

std::string LegendaComEmpresa(const std::string& base, const Variant& codigoEmpresa)
{
    if (codigoEmpresa.IsNull() || codigoEmpresa.AsDouble() <= 0) return base;
    TQuery q(kDb);
    q.SQL().SetText("SELECT '(' || to_char(codigo_empresa, 'FM09') || ') ' || razao_social AS razao,\n"
                    "       CASE WHEN tipo_pessoa = 'F' THEN 'CPF' ELSE 'CNPJ' END AS documento,\n"
                    "       substr(korvo.formata_cnpj(cgc), 1, 22) AS cgc\n"
                    "  FROM korvo_fis.empresa WHERE codigo_empresa = :empresa");
    q.ParamByName("empresa").SetValue(codigoEmpresa);
    q.Open();
    if (q.Eof()) return base;
    return base + " - " + q.FieldByName("RAZAO").AsString() + " - " + q.FieldByName("DOCUMENTO").AsString() + ": " +
           q.FieldByName("CGC").AsString();
}

std::string UsuarioBanco()
{
    // The login user, in capitals as the original server reported it; a role
    // set afterwards does not change it.
    return SingleValue("SELECT upper(session_user::text) AS \"USER\"", "USER").AsString();
}

TDateTime DataHoraServidor()
{
    return SingleValue("SELECT localtimestamp(0) AS Data", "Data").AsDateTime();
}

Variant BuscaValor(SqlConst tabela, SqlConst coluna, SqlConst colunaChave, SqlConst condicao, const Variant& valor)
{
    TQuery q(kDb);
    q.SQL().Add("SELECT " + coluna.str() + " FROM " + tabela.str() + " WHERE " + colunaChave.str() + " = :1");
    if (!condicao.empty()) q.SQL().Add("AND (" + condicao.str() + ")");
    q.ParamByName("1").SetString(ServerText(valor));
    q.Open();
    if (q.Eof()) return Variant();
    return q.Fields(0).Value();
}

double ProximoSequencial(const std::string& sequencia)
{
    std::string nome = sequencia;
    size_t b = nome.find_first_not_of(' '), e = nome.find_last_not_of(' ');
    nome = b == std::string::npos ? std::string() : nome.substr(b, e - b + 1);
    TQuery q(kDb);
    q.SQL().SetText("SELECT nextval(CAST(:sequencia AS regclass)) AS SEQUENCIAL");
    q.ParamByName("sequencia").SetString(nome);
    try {
        q.Open();
    } catch (const EDBEngineError& e) {
        // undefined object, not a sequence, or a name that cannot be one
        const std::string& st = e.SqlState();
        if (st == "42P01" || st == "42809" || st == "42602" || st == "3F000" || st == "22023")
            throw EDatabaseError("Sequence " + nome + " não existe!");
        throw;
    }
    return q.FieldByName("SEQUENCIAL").AsFloat();
}

std::string SubstituiTexto(const std::string& texto, const std::string& busca, const std::string& troca)
{
    if (busca.empty()) return texto;
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = texto.find(busca, pos)) != std::string::npos; pos = hit + busca.size())
        out.append(texto, pos, hit - pos).append(troca);
    out.append(texto, pos, std::string::npos);
    return out;
}

std::string JuntaLinhas(const std::string& texto)
{
    std::string out;
    for (const std::string& linha : SplitLines(texto)) out += Trim(linha) + " ";
    size_t b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

void AlternaBlocosSQL(TQuery& query, const std::vector<std::string>& nomes, bool ativar)
{
    std::string sql = query.SQL().Text();
    for (const std::string& x : nomes) {
        const std::string inactiveStart = "/*" + x + "(R)", inactiveEnd = x + "(R)*/";
        const std::string activeStart = "/*" + x + "(I)*/", activeEnd = "/*" + x + "(F)*/";
        const std::string& fromStart = ativar ? inactiveStart : activeStart;
        const std::string& fromEnd = ativar ? inactiveEnd : activeEnd;
        const std::string& toStart = ativar ? activeStart : inactiveStart;
        const std::string& toEnd = ativar ? activeEnd : inactiveEnd;
        for (;;) {
            size_t s = sql.find(fromStart);
            if (s == std::string::npos) break;
            size_t e = sql.find(fromEnd, s + fromStart.size());
            if (e == std::string::npos) break;
            std::string body = sql.substr(s + fromStart.size(), e - s - fromStart.size());
            body = ativar ? SubstituiTexto(body, "::", ":") : SubstituiTexto(body, ":", "::");
            sql = sql.substr(0, s) + toStart + body + toEnd + sql.substr(e + fromEnd.size());
        }
    }
    query.SQL().SetText(sql);
}

Variant IIF(const Variant& condicao, const Variant& verdadeiro, const Variant& falso)
{
    return condicao.AsBoolean() ? verdadeiro : falso;
}

void LimpaClausulaIN(int chave)
{
    TQuery q(kDb);
    q.SQL().SetText("DELETE FROM KORVO.CLAUSULA_IN WHERE CHAVE = :Chave");
    q.ParamByName("Chave").SetInteger(chave);
    q.ExecSQL();
}

namespace {

// The column of the scratch keys that takes a value of that type, and the
// type the server reads the value's text as.
struct TColunaClausulaIN {
    const char* nome;
    const char* tipo;
};

TColunaClausulaIN ColunaClausulaIN(const Variant& valor)
{
    switch (valor.Type()) {
    case VarType::SmallInt: case VarType::Integer: case VarType::Single: case VarType::Double:
    case VarType::Currency: case VarType::Byte:
        return {"NUMERO", "numeric"};
    case VarType::Date:
        return {"DATA", "timestamp"};
    case VarType::String:
        return {"CARACTER", "text"};
    default:
        throw Exception("Tipo de dado inválido!");
    }
}

} // namespace

void InsereClausulaIN(int chave, const Variant& valor)
{
    TQuery q(kDb);
    q.SQL().SetText(std::string("INSERT INTO KORVO.CLAUSULA_IN (CHAVE, ") + ColunaClausulaIN(valor).nome +
                    ") VALUES (:CHAVE, :DADOS)");
    q.ParamByName("CHAVE").SetInteger(chave);
    // Text the server converts to the column's type, whatever its number settings.
    q.ParamByName("DADOS").SetString(ServerText(valor));
    q.ExecSQL();
}

void AcrescentaAoArranjo(std::string& arranjo, const std::string& texto)
{
    if (arranjo.size() > 1) arranjo += ',';
    arranjo += '"';
    for (char c : texto) {
        if (c == '"' || c == '\\') arranjo += '\\';
        arranjo += c;
    }
    arranjo += '"';
}

TLinhasEmArranjos::TLinhasEmArranjos(TQuery& inc, std::vector<const char*> colunas, size_t lote)
    : inc_(inc), nomes_(std::move(colunas)), arranjos_(nomes_.size(), "{"), lote_(lote == 0 ? 1 : lote)
{
}

void TLinhasEmArranjos::Linha(const std::vector<std::optional<std::string>>& valores)
{
    // A short or long row would shift every later row's values into the wrong columns.
    if (valores.size() != arranjos_.size()) throw std::logic_error("Linha com um número de valores diferente das colunas");
    for (size_t i = 0; i < valores.size(); ++i) {
        if (valores[i]) {
            AcrescentaAoArranjo(arranjos_[i], *valores[i]);
        } else {
            if (arranjos_[i].size() > 1) arranjos_[i] += ',';
            arranjos_[i] += "NULL";
        }
    }
    if (++linhas_ == lote_) Incluir();
}

void TLinhasEmArranjos::Incluir()
{
    if (linhas_ == 0) return;
    for (size_t i = 0; i < nomes_.size(); ++i) {
        arranjos_[i] += '}';
        inc_.ParamByName(nomes_[i]).SetString(arranjos_[i]);
        // the next batch reuses the text's storage
        arranjos_[i].assign(1, '{');
    }
    linhas_ = 0;
    inc_.ExecSQL();
}

void TLoteClausulaIN::Incluir(int chave, const Variant& valor)
{
    const TColunaClausulaIN coluna = ColunaClausulaIN(valor);
    TLista* lista = nullptr;
    for (TLista& l : listas_)
        if (l.chave == chave && l.coluna == coluna.nome) lista = &l;
    if (!lista) lista = &listas_.emplace_back(TLista{chave, coluna.nome, coluna.tipo, "{"});
    AcrescentaAoArranjo(lista->arranjo, ServerText(valor));
}

void TLoteClausulaIN::Gravar()
{
    std::vector<TLista> listas;
    listas.swap(listas_);
    for (const TLista& l : listas) {
        // Each text reaches its column as one row's would: read by the server as the column's type.
        TQuery q(kDb);
        q.SQL().SetText("INSERT INTO KORVO.CLAUSULA_IN (CHAVE, " + l.coluna + ") SELECT :CHAVE, CAST(x.d AS " + l.tipo +
                        ") FROM unnest(CAST(:DADOS AS text[])) WITH ORDINALITY x (d, n) ORDER BY x.n");
        q.ParamByName("CHAVE").SetInteger(l.chave);
        q.ParamByName("DADOS").SetString(l.arranjo + '}');
        q.ExecSQL();
    }
}

// ---------------------------------------------------------------------------
// State registration check digits.

namespace {

struct Invalid {};  // a digit that cannot be read: the number is refused

class Ie {
public:
    explicit Ie(std::string s) : s_(std::move(s)) {}
    int Len() const { return static_cast<int>(s_.size()); }
    int D(int i) const
    {
        if (i < 1 || i > Len() || s_[static_cast<size_t>(i - 1)] == 'P') throw Invalid{};
        return s_[static_cast<size_t>(i - 1)] - '0';
    }
    std::string Prefix() const { return s_.substr(0, 2); }
    int FirstTwo() const { return D(1) * 10 + D(2); }
    // Sum of the digits at positions from, from+1, ... times the weights.
    int Sum(int from, std::initializer_list<int> weights) const
    {
        int sum = 0, pos = from;
        for (int w : weights) sum += D(pos++) * w;
        return sum;
    }
    Ie Padded(int n) const { return Len() >= n ? *this : Ie(std::string(static_cast<size_t>(n - Len()), '0') + s_); }
    const std::string& Text() const { return s_; }
private:
    std::string s_;
};

int Result(bool ok) { return ok ? 0 : 1; }

// 9 weights 9..2 over positions 1-8 with the mod-11 rule, against position 9.
int Rule98(const Ie& s) { return Result(DigitoModulo11(s.Sum(1, {9, 8, 7, 6, 5, 4, 3, 2})) == s.D(9)); }

int RuleAcDf(const Ie& s)
{
    if (DigitoModulo11(s.Sum(1, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) != s.D(12)) return 1;
    return Result(DigitoModulo11(s.Sum(1, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == s.D(13));
}

int RuleBa(const Ie& s)
{
    const int first = s.D(1);
    const bool g10 = first <= 5 || first == 8;
    if (s.Len() == 8) {
        int sum = s.Sum(1, {7, 6, 5, 4, 3, 2});
        int second = g10 ? (sum % 10 == 0 ? 0 : 10 - sum % 10) : DigitoModulo11(sum);
        if (second != s.D(8)) return 1;
        Ie t(s.Text().substr(0, 6) + static_cast<char>('0' + second));
        int sum2 = t.Sum(1, {8, 7, 6, 5, 4, 3, 2});
        int firstDigit = g10 ? 10 - sum2 % 10 : 11 - sum2 % 11;
        return Result(firstDigit == s.D(7));
    }
    if (s.Len() == 9) {
        int sum = s.Sum(1, {8, 7, 6, 5, 4, 3, 2});
        int second = g10 ? (sum % 10 == 0 ? 0 : 10 - sum % 10) : (sum % 11 == 0 ? 0 : 11 - sum % 11);
        if (second != s.D(9)) return 1;
        Ie t(s.Text().substr(0, 7) + static_cast<char>('0' + second));
        int sum2 = t.Sum(1, {9, 8, 7, 6, 5, 4, 3, 2});
        int firstDigit = g10 ? (sum2 % 10 <= 1 ? 0 : 10 - sum2 % 10) : DigitoModulo11(sum2);
        return Result(firstDigit == s.D(8));
    }
    return 0;
}

int RuleMg(const Ie& s)
{
    std::string t;
    for (int i = 1; i <= 3; ++i) t += static_cast<char>('0' + s.D(i));
    t += '0';
    for (int i = 4; i <= 11; ++i) t += static_cast<char>('0' + s.D(i));
    std::string products;
    for (size_t i = 0; i < t.size(); ++i) products += std::to_string((t[i] - '0') * (i % 2 == 0 ? 1 : 2));
    int sum = 0;
    for (char c : products) sum += c - '0';
    int first = (sum + 9) / 10 * 10 - sum;
    if (first != s.D(12)) return 1;
    return Result(DigitoModulo11(s.Sum(1, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == s.D(13));
}

int RulePe(const Ie& s)
{
    if (s.Len() == 9) {
        if (DigitoModulo11(s.Sum(1, {8, 7, 6, 5, 4, 3, 2})) != s.D(8)) return 1;
        return Rule98(s);
    }
    if (s.Len() == 14) {
        int r = s.Sum(1, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        if (r < 2) return 1;
        return Result(11 - r == s.D(14));
    }
    return 0;
}

int RuleRn(const Ie& s)
{
    if (s.Prefix() != "20") return 1;
    const int len = s.Len();
    int sum = 0;
    for (int pos = 1; pos <= len - 1; ++pos) sum += s.D(pos) * (len - pos + 1);
    int v = sum * 10 % 11;
    if (v == 10) v = 0;
    return Result(v == s.D(len));
}

int RuleRo(const Ie& s)
{
    Ie t = s.Len() == 9 ? Ie(s.Text().substr(3)).Padded(14) : s;
    int v = 11 - t.Sum(1, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    if (v == 10) v = 0;
    else if (v == 11) v = 1;
    return Result(v == t.D(14));
}

int RuleSp(const Ie& s)
{
    if (s.Len() == 12) {
        if (s.Sum(1, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10 != s.D(9)) return 1;
        return Result(s.Sum(1, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10 == s.D(12));
    }
    if (s.Len() == 13) {
        if (s.Text()[0] != 'P') return 1;
        return Result(s.Sum(2, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10 == s.D(10));
    }
    return 0;
}

int CheckState(const Ie& s, const std::string& uf)
{
    if (uf == "AC") return s.Prefix() != "01" ? 1 : RuleAcDf(s);
    if (uf == "AL") {
        if (s.Prefix() != "24") return 1;
        int v = s.Sum(1, {9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11;
        return Result((v == 10 ? 0 : v) == s.D(9));
    }
    if (uf == "AP") {
        if (s.Prefix() != "03") return 1;
        long n = 0;
        for (int i = 1; i <= 8; ++i) n = n * 10 + s.D(i);
        int p = 0, q = 0;
        if (n >= 3000001 && n <= 3017000) p = 5;
        else if (n >= 3017001 && n <= 3019022) { p = 9; q = 1; }
        int v = 11 - (p + s.Sum(1, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
        if (v == 10) v = 0;
        else if (v == 11) v = q;
        return Result(v == s.D(9));
    }
    if (uf == "AM") {
        int sum = s.Sum(1, {9, 8, 7, 6, 5, 4, 3, 2});
        int r = sum < 11 ? 11 - sum : sum % 11;
        return Result((r <= 1 ? 0 : 11 - r) == s.D(9));
    }
    if (uf == "BA") return RuleBa(s);
    if (uf == "CE" || uf == "ES" || uf == "PB" || uf == "SC" || uf == "SE") return Rule98(s);
    if (uf == "DF") return RuleAcDf(s);
    if (uf == "GO") {
        int f = s.FirstTwo();
        if (!(f == 10 || f == 11 || (f >= 20 && f <= 29))) return 1;
        return Rule98(s);
    }
    if (uf == "MA") return s.Prefix() != "12" ? 1 : Rule98(s);
    if (uf == "MT") {
        Ie p = s.Padded(11);
        return Result(DigitoModulo11(p.Sum(1, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == p.D(11));
    }
    if (uf == "MS") {
        int f = s.FirstTwo();
        if (f != 28 && f != 50) return 1;
        int r = s.Sum(1, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        int digit = r == 0 ? 0 : 11 - r;
        if (digit > 9) digit = 0;
        return Result(digit == s.D(9));
    }
    if (uf == "MG") return RuleMg(s);
    if (uf == "PA") {
        int f = s.FirstTwo();
        if (f != 15 && !(f >= 75 && f <= 79)) return 1;
        return Rule98(s);
    }
    if (uf == "PR") {
        if (DigitoModulo11(s.Sum(1, {3, 2, 7, 6, 5, 4, 3, 2})) != s.D(9)) return 1;
        return Result(DigitoModulo11(s.Sum(1, {4, 3, 2, 7, 6, 5, 4, 3, 2})) == s.D(10));
    }
    if (uf == "PE") return RulePe(s);
    if (uf == "PI") return Rule98(s.Padded(9));
    if (uf == "RJ") {
        Ie p = s.Padded(8);
        return Result(DigitoModulo11(p.Sum(1, {2, 7, 6, 5, 4, 3, 2})) == p.D(8));
    }
    if (uf == "RN") return RuleRn(s);
    if (uf == "RS") {
        Ie p = s.Padded(10);
        return Result(DigitoModulo11(p.Sum(1, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == p.D(10));
    }
    if (uf == "RO") return RuleRo(s);
    if (uf == "RR") {
        if (s.Prefix() != "24") return 1;
        return Result(s.Sum(1, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == s.D(9));
    }
    if (uf == "SP") return RuleSp(s);
    if (uf == "TO") {
        int sum = s.D(1) * 9 + s.D(2) * 8 + s.Sum(5, {7, 6, 5, 4, 3, 2});
        return Result(DigitoModulo11(sum) == s.D(11));
    }
    return 0;
}

} // namespace

int ValidaInscricaoEstadual(const std::string& inscricao, const std::string& uf)
{
    if (inscricao.empty()) return 1;
    std::string trimmed = inscricao;
    size_t b = trimmed.find_first_not_of(' '), e = trimmed.find_last_not_of(' ');
    trimmed = b == std::string::npos ? std::string() : trimmed.substr(b, e - b + 1);
    if (trimmed == "ISENTO") return 0;
    std::string s;
    for (char c : inscricao)
        if ((c >= '0' && c <= '9') || c == 'P') s += c;
    if (s.empty()) return 1;
    try {
        return CheckState(Ie(s), uf);
    } catch (const Invalid&) {
        return 1;
    }
}

std::unique_ptr<TLeiturasParalelas> LeiturasParalelasDaSessao(int conexoes)
{
    // Read on the run's connection, it registers the session when nothing has yet.
    return TLeiturasParalelas::Abrir(conexoes, "SELECT 'korvo.sessao', korvo.sessao_atual()::text");
}

} // namespace korvo
