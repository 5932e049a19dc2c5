/*
 * Builds a company's GIA for one period in one of three layouts chosen by the company's UF: an XML
 * document for MT, and fixed-width records for MS and for any other value. Executar runs Gera,
 * which opens a transaction and a destination file, hands the writing to one of the three Grava
 * methods, then puts the file in place and commits. Those methods take their data from queries
 * opened through Abre, which fills parameters by name from Pedido, Opcoes and the keys of the
 * current master row. The fixed layouts go through TEscritorFixo, while the XML one is driven by
 * tables of TLinhaXml that GravaSecao turns into lines. A refusal comes back in the result as
 * Recusa; other failures go to RelancaComAviso.
 */
#include "declarations/engine/U_GeradorGIA.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/Strings.h"
#include "core/TextFile.h"
#include "declarations/engine/U_ConsultasGIA.h"
#include "declarations/engine/U_Declarante.h"
#include "declarations/engine/U_RegistrosGIA.h"
#include "declarations/engine/U_TransacaoDeclaracao.h"
#include "frame/dados/U_ConferenciaArquivo.h"

#include <cstdio>
#include <set>

namespace korvo {

namespace {

// An empty option stays empty, because the test comes before substr. Otherwise only the first byte
// is kept, so an option text beginning with "3" becomes "3", the value GravaMatoGrossoDoSul
// compares with.
std::string PrimeiroCaractere(const std::string& s) { return s.empty() ? std::string() : s.substr(0, 1); }

// A year or month typed in the window for the substituted GIA (MS): its
// record field is text, so only this check keeps letters out of the file.
void ConfereAnoOuMes(const std::string& valor, const char* campo, bool mes)
{
    // The width must match exactly, so "3" is refused as a month where "03" passes. Once both
    // characters are known to be digits, comparing the texts gives the same order as comparing the
    // numbers, which is how "00" and "13" fall outside the range.
    const size_t largura = mes ? 2 : 4;
    bool digitos = valor.size() == largura;
    for (char c : valor) digitos = digitos && c >= '0' && c <= '9';
    if (digitos && (!mes || (valor >= "01" && valor <= "12"))) return;
    throw EDeclaracaoIncompleta(std::string("Corrija o campo \"") + campo + "\" da GIA retificadora: \"" + valor +
                                "\" não é " + (mes ? "um mês de dois dígitos (01 a 12)." : "um ano de quatro dígitos."));
}

// Pads with zeros on the left: 7 becomes "0007". Four is a minimum width, so a count above 9999
// keeps its extra digits.
std::string Conta4(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

// Sub-items whose refund rows follow their record 20.
const std::set<std::string>& CodigosRessarcimento()
{
    // Built on the first call and shared afterwards. The lookup compares whole texts, so the
    // leading zeros count: "218" would not match "00218".
    static const std::set<std::string> c = {"00218", "00219", "00704", "00705", "00706", "00707", "00729", "00730",
                                            "00220", "00221", "00740", "00741", "00223", "00744", "00745"};
    return c;
}

// One line of an XML section: an opening or closing tag, or an element whose
// value is a column of the section's query.
struct TLinhaXml {
    // Number of spaces written before the tag; it affects only the look of the document.
    int Recuo;
    char Tipo;  // '<' opens, '>' closes, 'e' element with the value of Coluna
    const char* Nome;
    // Stays null on opening and closing tags; GravaSecao reads it only for an 'e' line, where it
    // must name a column.
    const char* Coluna = nullptr;
    const char* FormaData = nullptr;  // a date's form; its value empty or a date of that form
};

const char* const kDataXml = "DD/MM/YYYY";

using TSecaoXml = std::vector<TLinhaXml>;

// The GIA tag opened here has no closing line in this table. GravaMatoGrosso writes "</GIA>"
// itself at the end, so the other sections fall inside it and this one has to be written first.
TSecaoXml SecaoGeral()
{
    return {{0, '<', "GIA"},
            {1, '<', "GERAL"},
            {2, '<', "IDENTIFICACAO"},
            {3, 'e', "ie", "CAMPO_03"},
            {3, 'e', "perIni", "CAMPO_04", kDataXml},
            {3, 'e', "perFin", "CAMPO_05", kDataXml},
            {3, 'e', "tipo", "CAMPO_06"},
            {3, 'e', "motivo", "CAMPO_07"},
            {2, '>', "IDENTIFICACAO"},
            {2, '<', "CONTRIBUINTE"},
            {3, 'e', "tipoCont", "CAMPO_10"},
            {3, 'e', "razaosocial", "CAMPO_11"},
            {3, 'e', "fone", "CAMPO_12"},
            {3, 'e', "escrtcontabil", "CAMPO_13"},
            {3, 'e', "datajucemat", "CAMPO_14", kDataXml},
            {3, 'e', "datasefaz", "CAMPO_15", kDataXml},
            {2, '>', "CONTRIBUINTE"},
            {2, '<', "OUTRASINFORMACOES"},
            {3, 'e', "periodicidade", "CAMPO_18"},
            {3, 'e', "municipioOrigem", "CAMPO_31"},
            {3, 'e', "cnaeFiscal", "CAMPO_19"},
            {3, 'e', "caixaInicio", "CAMPO_20"},
            {3, 'e', "caixaFinal", "CAMPO_21"},
            {3, 'e', "funcionariosInicio", "CAMPO_22"},
            {3, 'e', "funcionariosFinal", "CAMPO_23"},
            {3, 'e', "tipoContabilista", "CAMPO_24"},
            {3, 'e', "crcContabilista", "CAMPO_25"},
            {3, 'e', "dataGeracaoArquivo", "CAMPO_26", kDataXml},
            {3, 'e', "movimentacaoPeriodo", "CAMPO_27"},
            {3, 'e', "movimentacaoExercicio", "CAMPO_28"},
            {3, 'e', "versaoprog", "CAMPO_29"},
            {2, '>', "OUTRASINFORMACOES"},
            {1, '>', "GERAL"}};
}

// The three arrays run in parallel: the same fifteen element names are written twice, once under
// INICIAL and once under FINAL, with different columns. Index 3, for example, pairs
// valrMercadoriaTributada with CAMPO_ID and then with CAMPO_FD. Inserting or moving an entry in
// one array alone would put values under the wrong element.
TSecaoXml SecaoEstoque()
{
    static const char* const nomes[15] = {
        "valrMateriaPrimaTributada", "valrMateriaPrimaIsenta", "valrMateriaPrimaOutras",
        "valrMercadoriaTributada", "valrMercadoriaIsenta", "valrMercadoriaOutras",
        "valrProdutosAcabadosTributada", "valrProdutosAcabadosIsenta", "valrProdutosAcabadosOutras",
        "valrProdutosElaboracaoTributada", "valrProdutosElaboracaoIsenta", "valrProdutosElaboracaoOutras",
        "valrMaterialConsumoOutras", "valrBensAtivoOutras", "valrEstoqueTerceirosOutras"};
    static const char* const inicial[15] = {"CAMPO_IA", "CAMPO_IB", "CAMPO_IC", "CAMPO_ID", "CAMPO_IE",
                                            "CAMPO_IF", "CAMPO_IG", "CAMPO_IH", "CAMPO_II", "CAMPO_IJ",
                                            "CAMPO_IK", "CAMPO_IL", "CAMPO_IM", "CAMPO_IN", "CAMPO_IO"};
    static const char* const final_[15] = {"CAMPO_FA", "CAMPO_FB", "CAMPO_FC", "CAMPO_FD", "CAMPO_FE",
                                           "CAMPO_FF", "CAMPO_FG", "CAMPO_FH", "CAMPO_FI", "CAMPO_FJ",
                                           "CAMPO_FK", "CAMPO_FL", "CAMPO_FM", "CAMPO_FN", "CAMPO_FO"};
    // The table keeps bare pointers to the names. They point at string literals, which live as
    // long as the program, so the returned vector stays valid after the function ends.
    TSecaoXml s = {{1, '<', "ESTOQUE"}, {2, '<', "INICIAL"}};
    for (int i = 0; i < 15; ++i) s.push_back({3, 'e', nomes[i], inicial[i]});
    s.push_back({2, '>', "INICIAL"});
    s.push_back({2, '<', "FINAL"});
    for (int i = 0; i < 15; ++i) s.push_back({3, 'e', nomes[i], final_[i]});
    s.push_back({2, '>', "FINAL"});
    s.push_back({1, '>', "ESTOQUE"});
    return s;
}

// The table covers one month's block, tags included, so several rows give several complete
// APURACAO blocks, each with its own mesReferencia.
TSecaoXml SecaoApuracao()
{
    return {{1, '<', "APURACAO"},
            {2, 'e', "mesReferencia", "CAMPO_01"},
            {2, 'e', "valrDebitoImpostoSaidas", "CAMPO_02"},
            {2, 'e', "valrCreditoImpostoEntradas", "CAMPO_03"},
            {2, 'e', "valrOutrosDebitos", "CAMPO_04"},
            {2, 'e', "valrOutrosCreditos", "CAMPO_05"},
            {2, 'e', "valrEstornoCreditos", "CAMPO_06"},
            {2, 'e', "valrEstornoDebitos", "CAMPO_07"},
            {2, 'e', "valrSaldoCredorPeriodoAnterior", "CAMPO_08"},
            {2, 'e', "valrSaldoCredorFimPeriodo", "CAMPO_09"},
            {2, 'e', "valrSaldoDevedorFimPeriodo", "CAMPO_10"},
            {1, '>', "APURACAO"}};
}

// CAMPO_01 is the month and stands outside the arrays, so nomes[i] belongs to column number i + 2:
// index 0 reads CAMPO_02, index 5 (valrRecolhidoPrazoIcmsGarantido) reads CAMPO_07 and index 18
// reads CAMPO_20. Both arrays must keep this order and length.
TSecaoXml SecaoRecolhimento()
{
    static const char* const nomes[19] = {
        "valrRecolhidoPrazoIcmsNormal", "valrRecolhidoPrazoIcmsImportacao", "valrRecolhidoPrazoIcmsDiferencial",
        "valrRecolhidoPrazoIcmsDiferencialConsumo", "valrRecolhidoPrazoIcmsSubstituicao",
        "valrRecolhidoPrazoIcmsGarantido", "valrRecolhidoVencidoIcmsNormal", "valrRecolhidoVencidoIcmsImportacao",
        "valrRecolhidoVencidoIcmsDiferencial", "valrRecolhidoVencidoIcmsDiferencialConsumo",
        "valrRecolhidoVencidoIcmsSubstituicao", "valrVencidoNaoRecolhidoIcmsNormal",
        "valrVencidoNaoRecolhidoIcmsImportacao", "valrVencidoNaoRecolhidoIcmsDiferencial",
        "valrVencidoNaoRecolhidoIcmsDiferencialConsumo", "valrVencidoNaoRecolhidoIcmssubstituicao",
        "valrBeneficiosFiscaisIcmsNormal", "valrSaldoDevedorEstimativa", "valrSaldoCredorEstimativa"};
    static const char* const colunas[19] = {"CAMPO_02", "CAMPO_03", "CAMPO_04", "CAMPO_05", "CAMPO_06",
                                            "CAMPO_07", "CAMPO_08", "CAMPO_09", "CAMPO_10", "CAMPO_11",
                                            "CAMPO_12", "CAMPO_13", "CAMPO_14", "CAMPO_15", "CAMPO_16",
                                            "CAMPO_17", "CAMPO_18", "CAMPO_19", "CAMPO_20"};
    TSecaoXml s = {{1, '<', "RECOLHIMENTO"}, {2, 'e', "mesReferencia", "CAMPO_01"}};
    for (int i = 0; i < 19; ++i) s.push_back({2, 'e', nomes[i], colunas[i]});
    s.push_back({1, '>', "RECOLHIMENTO"});
    return s;
}

TSecaoXml SecaoEntradasSaidas()
{
    return {{1, '<', "ENTRADASSAIDAS"},
            {2, 'e', "codgCfop", "CAMPO_01"},
            {2, 'e', "valrContabil", "CAMPO_02"},
            {2, 'e', "valrBaseCalculo", "CAMPO_03"},
            {2, 'e', "valrImposto", "CAMPO_04"},
            {2, 'e', "valrIsentasNaoTributadas", "CAMPO_05"},
            {2, 'e', "valrOutras", "CAMPO_06"},
            {2, 'e', "valrIpi", "CAMPO_07"},
            {2, 'e', "valrImpostoRetido", "CAMPO_08"},
            {1, '>', "ENTRADASSAIDAS"}};
}

// Indented one level deeper than the other row sections because GravaMatoGrosso writes the
// enclosing ANEXO tag once around the rows, while ANEXOI is repeated for each of them.
TSecaoXml SecaoAnexoI()
{
    return {{2, '<', "ANEXOI"},
            {3, 'e', "tipoAnexo", "CAMPO_2"},
            {3, 'e', "codgMunicipio", "CAMPO_3"},
            {3, 'e', "codgCop", "CAMPO_4"},
            {3, 'e', "valrContabil", "CAMPO_5"},
            {2, '>', "ANEXOI"}};
}

// Shares the ANEXOIII tag with SecaoAnexoIIISaidas; that tag is written by GravaMatoGrosso and not
// by either table.
TSecaoXml SecaoAnexoIIIEntradas()
{
    return {{2, '<', "ENTRADAS"},
            {3, 'e', "codgUfExtendida", "CAMPO_2"},
            {3, 'e', "valrContabil", "CAMPO_3"},
            {3, 'e', "valrBaseCalculo", "CAMPO_4"},
            {3, 'e', "valrOutras", "CAMPO_5"},
            {3, 'e', "valrPetroleoEnergia", "CAMPO_6"},
            {3, 'e', "valrOutrosProdutos", "CAMPO_7"},
            {3, 'e', "valrDemaisValores", "CAMPO_8"},
            {2, '>', "ENTRADAS"}};
}

// The contribuinte and não contribuinte values alternate in consecutive columns, with the não
// contribuinte one first: CAMPO_3 and CAMPO_4 for the valor contábil, CAMPO_5 and CAMPO_6 for the
// base.
TSecaoXml SecaoAnexoIIISaidas()
{
    return {{2, '<', "SAIDAS"},
            {3, 'e', "codgUfExtendida", "CAMPO_2"},
            {3, 'e', "valrContabilNaoContribuinte", "CAMPO_3"},
            {3, 'e', "valrContabilContribuinte", "CAMPO_4"},
            {3, 'e', "valrBaseCalculoNaoContribuinte", "CAMPO_5"},
            {3, 'e', "valrBaseCalculoContribuinte", "CAMPO_6"},
            {3, 'e', "valrOutras", "CAMPO_7"},
            {3, 'e', "valrDemaisValores", "CAMPO_8"},
            {3, 'e', "valrIcmsCobradoPorSubstituicao", "CAMPO_9"},
            {2, '>', "SAIDAS"}};
}

// Carries its own outer tag, unlike the other annexes, so a query without rows leaves no trace of
// ANEXOVI in the document.
TSecaoXml SecaoAnexoVI()
{
    return {{1, '<', "ANEXOVI"},
            {2, 'e', "mesReferencia", "CAMPO_2"},
            {2, 'e', "codgEspecfOutrosCreditos", "CAMPO_3"},
            {2, 'e', "valrEspecfOutrosCreditos", "CAMPO_4"},
            {1, '>', "ANEXOVI"}};
}

// Writes one section from the current row (or with empty values when there is none).
// A date its form cannot hold stops the run, named by its group and element.
void GravaSecao(TTextFile& arquivo, const TSecaoXml& secao, TQuery* linha)
{
    // Remembers the last tag opened, for the error message only. In SecaoGeral the date elements
    // come after their group's opening tag with no other group in between, so a bad perIni is
    // reported under IDENTIFICACAO.
    const char* grupo = "";
    for (const TLinhaXml& l : secao) {
        std::string texto(static_cast<size_t>(l.Recuo), ' ');
        if (l.Tipo == '<') {
            texto += std::string("<") + l.Nome + ">";
            grupo = l.Nome;
        } else if (l.Tipo == '>') {
            texto += std::string("</") + l.Nome + ">";
        } else {
            std::string valor;
            // Without a row the value stays empty but the element is still written, so the block
            // keeps its full set of tags. With a row, a column the query lacks stops the run by
            // name instead of passing for an empty value.
            if (linha) {
                TField* f = linha->FindField(l.Coluna);
                if (!f) throw Exception(std::string("A consulta do GIA não traz a coluna ") + l.Coluna + ".");
                valor = f->AsString();
            }
            // Dates are tested as text against the form and written unchanged; an empty date is
            // accepted and gives an empty element.
            if (l.FormaData && !valor.empty() && !DataValida(valor, l.FormaData))
                throw ERegistroFixo(std::string("Registro ") + grupo + ", campo " + l.Nome + ": " +
                                    NaoEData(valor, l.FormaData));
            // Only the value is escaped. The tag names come from the literal tables above and must
            // already be valid XML names.
            texto += std::string("<") + l.Nome + ">" + TextoXml(valor) + "</" + l.Nome + ">";
        }
        arquivo.WriteLn(texto);
    }
}

// Repeats the whole section for each row and writes nothing for an empty query, in contrast to
// GravaSecao with a null row, which writes the block with empty elements.
void GravaLinhas(TTextFile& arquivo, const TSecaoXml& secao, TQuery& q)
{
    for (q.First(); !q.Eof(); q.Next()) GravaSecao(arquivo, secao, &q);
}

} // namespace

// Reads UTF-8 and returns text fit for an XML element in a document declared as ISO-8859-1. Markup
// characters become entities, control characters (tab and line breaks included) become a space,
// and code points above 0xFF, which that encoding cannot hold, become numeric references. The rest
// is copied with its source bytes.
std::string TextoXml(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp = c;
        size_t n = 1;
        // The lead byte gives the length of the sequence, and the size tests keep the following
        // reads inside the string. A sequence cut short by the end of the text falls through to n
        // = 1 and is handled byte by byte. Example: the euro sign, E2 82 AC, gives (2 << 12) | (2
        // << 6) | 0x2C = 8364 and leaves as "&#8364;".
        if (c >= 0xF0 && i + 3 < s.size() + 0) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            n = 2;
        }
        switch (cp) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&apos;"; break;
        default:
            // For "ç", C3 A7, cp is 231, which is neither a control nor above 0xFF, so its two
            // original bytes are appended. The range 0x7F to 0x9F is blanked like the codes below
            // 0x20.
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) r += ' ';
            else if (cp > 0xFF) r += "&#" + std::to_string(cp) + ";";
            else r.append(s, i, n);
        }
        // n is at least 1, so the loop moves forward on malformed input too.
        i += n;
    }
    return r;
}

TGeradorGIA::TGeradorGIA(const TConsultasGIA& consultas) : consultas_(consultas) {}

// Gives the values any query may ask for by parameter name. Abre calls it at each opening, so the
// current Pedido and Opcoes are used. The keys must be in upper case, since Abre looks them up
// that way, and a name no query uses does no harm. Some options appear under two names, such as
// Tipo under TIPOGIA_CODIGO and TIPO.
TGeradorGIA::TValores TGeradorGIA::Valores() const
{
    const TOpcoesGIA& o = Opcoes;
    return {
        {"CODIGO_EMPRESA", Variant(Pedido.Empresa)},
        {"DATA_INICIAL", Variant(Pedido.DataInicial)},
        {"DATA_FINAL", Variant(Pedido.DataFinal)},
        {"ID_APURACAO_ICMS", Variant(Pedido.IdApuracaoIcms)},
        // MS: each window value as its first character.
        {"TIPOGIA_CODIGO", Variant(PrimeiroCaractere(o.Tipo))},
        {"TIPO", Variant(PrimeiroCaractere(o.Tipo))},
        {"GIA_TIPOGIASUBSTITUTA", Variant(PrimeiroCaractere(o.TipoGiaSubstituta))},
        {"GIA_TIPOGIASUBSTITUIDA", Variant(PrimeiroCaractere(o.TipoGiaSubstituida))},
        {"GIA_FORMAENTRSUBSTITUIDA", Variant(PrimeiroCaractere(o.FormaEntrSubst))},
        {"TIPOENTREGA", Variant(PrimeiroCaractere(o.FormaEntrSubst))},
        {"JUSTIF_CODIGO", Variant(PrimeiroCaractere(o.JustifCodigo))},
        {"GIA_ANOSUBSTITUIDA", Variant(o.AnoSubstituida)},
        {"GIA_MESISUBSTITUIDA", Variant(o.MesISubstituida)},
        {"GIA_MESFSUBSTITUIDA", Variant(o.MesFSubstituida)},
        {"GIA_ANOMUDANCA", Variant(o.AnoMudanca)},
        {"GIA_MESMUDANCA", Variant(o.MesMudanca)},
        // MT: the texts as the window shows them (the query takes what it needs).
        {"MOTIVO", Variant(o.Motivo)},
        {"PERIODICIDADE", Variant(o.Periodicidade)},
        {"CAIXAINICIO", o.CaixaInicio},
        {"CAIXAFINAL", o.CaixaFinal},
        {"FUNCIONARIOSINICIO", o.FuncionariosInicio},
        {"FUNCIONARIOSFINAL", o.FuncionariosFinal},
        {"TIPOCONTABILISTA", Variant(o.TipoContabilista)},
        {"MOVIMENTACAOPERIODO", Variant(o.MovimentacaoPeriodo)},
        {"MOVIMENTACAOEXERCICIO", Variant(o.MovimentacaoExercicio)},
    };
}

// Reopens a query with its parameters filled by name. A value in extras wins over the general one
// from Valores, which is how a detail query receives the keys of its master row. A parameter found
// in neither stops the run, so a new parameter in the SQL needs an entry in one of the two.
void TGeradorGIA::Abre(TQuery& q, const std::string& sql, const TValores& extras)
{
    q.Close();
    // A detail query is reopened for each master row with the same SQL; its text is replaced only
    // when it differs.
    if (q.SQL().Text() != sql) q.SQL().SetText(sql);
    const TValores base = Valores();
    for (int i = 0; i < q.Params().Count(); ++i) {
        TParam& p = q.Params()[i];
        // Only the parameter's name is put in upper case, so the SQL may spell it either way but
        // the keys of extras must be in upper case.
        const std::string nome = UpperCaseAscii(p.Name());
        auto e = extras.find(nome);
        auto b = base.find(nome);
        if (e != extras.end()) p.SetValue(e->second);
        else if (b != base.end()) p.SetValue(b->second);
        else throw Exception("Parâmetro " + p.Name() + " sem valor na geração do GIA.");
        // The period limits are bound again as dates, whatever type their Variant carried.
        if (nome == "DATA_INICIAL" || nome == "DATA_FINAL") p.SetDate(p.Value().AsDateTime());
        // Empty numbers reach the query as Null, not as a typed zero.
        if (p.Value().IsNull()) p.SetDataType(TFieldType::Float);
    }
    q.Open();
}

// Returns an empty text when the company has no row. Gera compares the result exactly with "MT"
// and "MS", so any other value, the empty one included, selects the São Paulo layout.
std::string TGeradorGIA::AbreEmpresa()
{
    Abre(Q_Empresa, consultas_.Q_Empresa);
    return Q_Empresa.IsEmpty() ? std::string() : Trim(Q_Empresa.FieldByName("UF").AsString());
}

// The result is cleared first so that an exception leaving Gera does not leave the previous run's
// outcome behind. The returned reference is to the member and changes with the next run.
const TResultadoDeclaracao& TGeradorGIA::Executar()
{
    resultado_ = {};
    resultado_ = Gera();
    return resultado_;
}

TResultadoDeclaracao TGeradorGIA::Gera()
{
    // Declared outside the try so that the warning stored early in the run is still at hand in the
    // handlers.
    TResultadoDeclaracao r;
    try {
        // Read and kept in one transaction, committed once the file is in place.
        TTransacaoDeclaracao transacao;
        // The UF is read before the destination is set up, so a failing company query ends the run
        // before any file work begins.
        const std::string uf = AbreEmpresa();
        TArquivoDestino arquivo(Pedido.Arquivo);
        r.AvisoSobras = arquivo.AvisoSobras();
        ConfereDeclarante(Pedido.Empresa, nullptr);
        // The text is closed before it is checked, in this branch as in the other.
        if (uf == "MT") {
            // The XML document's errors reach the caller as they are.
            GravaMatoGrosso(arquivo.Texto());
            arquivo.Fechar();
            ConfereBytes(arquivo);
        } else {
            try {
                TEscritorFixo escritor(arquivo.Texto());
                if (uf == "MS") GravaMatoGrossoDoSul(escritor);
                else GravaSaoPaulo(escritor);
                arquivo.Fechar();
                escritor.Confere(arquivo);
            } catch (const EDeclaracaoIncompleta&) {
                // Must come before the general handler, which could otherwise wrap a refusal in a
                // plain Exception; the outer catch would then no longer turn it into Recusa.
                throw;
            } catch (const std::exception& e) {
                throw Exception(std::string("Erro na geração do arquivo!!!\r\r") + e.what());
            }
        }
        // The order matters: if placing the file throws, the transaction is not concluded, and if
        // the commit throws, the destination is not concluded either. ArquivoGerado is set last
        // and so is true only when each of these steps went through.
        ColocaArquivo(arquivo, Pedido.RegistrarArquivo);
        transacao.Concluir();
        arquivo.Concluir();
        // Read a second time because concluding the destination comes after the first reading.
        r.AvisoSobras = arquivo.AvisoSobras();
        r.ArquivoGerado = true;
    } catch (const EDeclaracaoIncompleta& e) {
        r.Recusa = e.what();
    } catch (...) {
        RelancaComAviso(r.AvisoSobras);
    }
    return r;
}

// Writes the records in file order: R01, R05, then each CFOP's R10 with its R14 and R18 records,
// each R20 with its refund records, R30 and finally R31. The six main queries are opened before
// anything is written because R05, near the top, already carries the counts of what follows.
void TGeradorGIA::GravaSaoPaulo(TEscritorFixo& escritor)
{
    const TRegistrosGIA& r = RegistrosGIA();
    Abre(Q_RegistroMestre, consultas_.Q_RegistroMestre);
    Abre(Q_CabecalhoDocumentoFiscal, consultas_.Q_CabecalhoDocumentoFiscal);
    Abre(Q_CR31, consultas_.Q_CR31);
    Abre(Q_CFOP, consultas_.Q_CFOP);
    Abre(Q_Ocorrencias, consultas_.Q_Ocorrencias);
    Abre(Q_DipamB, consultas_.Q_DipamB);

    ExigeLinha(Q_RegistroMestre, "Informe a empresa da declaração: ela não está no cadastro de empresas.");
    ExigeLinha(Q_CabecalhoDocumentoFiscal, "Informe a empresa da declaração: ela não está no cadastro de empresas.");
    escritor.Grava(r.R01, Q_RegistroMestre);
    {
        // These two totals come from a column of the query's first row and not from the number of
        // rows. An empty query has no row to read, so it counts as 0.
        auto conta = [](TQuery& q, const char* coluna) {
            return q.IsEmpty() ? 0 : q.FieldByName(coluna).AsInteger();
        };
        // The pairs in braces supply values by field name that Q_CabecalhoDocumentoFiscal does not
        // provide as counted here; with 12 CFOP rows, Q10 receives "0012".
        escritor.Grava(r.R05, Q_CabecalhoDocumentoFiscal,
                       {{"Q07", "0000"},
                        {"Q10", Conta4(Q_CFOP.RecordCount())},
                        {"Q20", Conta4(conta(Q_Ocorrencias, "QUANTIDADE_LINHAS"))},
                        {"Q30", Conta4(Q_DipamB.RecordCount())},
                        {"Q31", Conta4(conta(Q_CR31, "QUANTIDADE_REGISTRO"))}});
    }

    // When Q_CFOP is empty the loop below never calls Abre, and these lines are what gives the two
    // detail queries their SQL.
    Q_DetalhesInterestaduais.SQL().SetText(consultas_.Q_DetalhesInterestaduais);
    Q_CR18.SQL().SetText(consultas_.Q_CR18);
    for (Q_CFOP.First(); !Q_CFOP.Eof(); Q_CFOP.Next()) {
        const TValores cfop = {{"CFOP", Variant(Q_CFOP.FieldByName("CFOP").AsString())}};
        // Opened before R10 is written because that record announces how many R14 records follow
        // it: three detail rows give Q14 = "0003".
        Abre(Q_DetalhesInterestaduais, consultas_.Q_DetalhesInterestaduais, cfop);
        escritor.Grava(r.R10, Q_CFOP, {{"Q14", Conta4(Q_DetalhesInterestaduais.RecordCount())}});
        for (; !Q_DetalhesInterestaduais.Eof(); Q_DetalhesInterestaduais.Next()) {
            TQuery& d = Q_DetalhesInterestaduais;
            // Rows without this mark have no R18 records, so they announce zero and the third
            // query is not opened for them.
            if (d.FieldByName("BENEF").AsString() != "BENEF") {
                escritor.Grava(r.R14, d, {{"Q18", "0000"}});
                continue;
            }
            // Q_CR18 is narrowed by both keys, so the UF is added to a copy of the CFOP's values
            // and the original stays clean for the next row.
            TValores uf = cfop;
            uf["UF"] = Variant(d.FieldByName("UF").AsString());
            Abre(Q_CR18, consultas_.Q_CR18, uf);
            const int n18 = Q_CR18.RecordCount();
            // The mark read from the query is replaced by what Q_CR18 really found: two rows give
            // BENEF "1" and Q18 "0002", none gives "0" and "0000".
            escritor.Grava(r.R14, d, {{"BENEF", n18 > 0 ? "1" : "0"}, {"Q18", Conta4(n18)}});
            // The layout of this record comes with the set of queries and not from RegistrosGIA,
            // so Registro18 must point to a layout whenever Q_CR18 returns rows.
            for (; !Q_CR18.Eof(); Q_CR18.Next()) escritor.Grava(*consultas_.Registro18, Q_CR18);
        }
    }

    for (Q_Ocorrencias.First(); !Q_Ocorrencias.Eof(); Q_Ocorrencias.Next()) {
        TQuery& o = Q_Ocorrencias;
        escritor.Grava(r.R20, o);
        const std::string codigo = o.FieldByName("CODIGO_SUBITEM").AsString();
        if (!CodigosRessarcimento().count(codigo)) continue;
        TValores chave = {{"P_CODIGO_SUBITEM", Variant(codigo)},
                          {"P_PROPRIA_OU_ST", Variant(o.FieldByName("PROPRIA_OU_ST").AsString())}};
        // The key is passed only when Q_Ocorrencias has the column. Valores has no such name, so a
        // refund query that asks for it without the column being there is stopped by Abre.
        if (TField* item = o.FindField("ID_APURACAO_ICMS_ITEM")) chave["ID_APURACAO_ICMS_ITEM"] = item->Value();
        Abre(Q_Ressarcimento, consultas_.Q_Ressarcimento, chave);
        for (; !Q_Ressarcimento.Eof(); Q_Ressarcimento.Next()) {
            // TIPO_TABELA picks the layout for each row, so one sub-item may mix record kinds; a
            // row for which no layout is returned writes nothing.
            const TRegistroFixo* reg = r.Ressarcimento(Q_Ressarcimento.FieldByName("TIPO_TABELA").AsString());
            if (reg) escritor.Grava(*reg, Q_Ressarcimento);
        }
    }

    for (Q_DipamB.First(); !Q_DipamB.Eof(); Q_DipamB.Next()) {
        const std::string cidade = Q_DipamB.FieldByName("CIDADE").AsString();
        // A named city without a MUNICIPIO code ends the run; a row with no city goes on to the
        // record. The message is shown in the window, if there is one, and thrown as a failure,
        // not as a refusal, so Gera adds its own heading to it.
        if (!cidade.empty() && Q_DipamB.FieldByName("MUNICIPIO").IsNull()) {
            const std::string msg = "Código GIA não cadastrado para a cidade (" + cidade + ").";
            if (Janela) Janela->Informa(msg);
            throw Exception(msg);
        }
        escritor.Grava(r.R30, Q_DipamB);
    }

    for (Q_CR31.First(); !Q_CR31.Eof(); Q_CR31.Next()) escritor.Grava(r.R31, Q_CR31);
}

// Writes one MS00 header and then the detail records in the order 01, 02, 03, 04, 51. Options that
// fail their check and a missing company are refused before the first record.
void TGeradorGIA::GravaMatoGrossoDoSul(TEscritorFixo& escritor)
{
    const TRegistrosGIA& r = RegistrosGIA();
    // The file takes the substituted GIA's fields only in a rectifying one.
    if (PrimeiroCaractere(Opcoes.Tipo) == "3") {
        // Checked before the queries are opened; the first bad value ends the run with a refusal
        // that names its field.
        ConfereAnoOuMes(Opcoes.MesISubstituida, "Mês Inicial (Substituida)", true);
        ConfereAnoOuMes(Opcoes.MesFSubstituida, "Mês Final (Substituida)", true);
        ConfereAnoOuMes(Opcoes.AnoSubstituida, "Ano (Substituida)", false);
        ConfereAnoOuMes(Opcoes.MesMudanca, "Mês (Mudança)", true);
        ConfereAnoOuMes(Opcoes.AnoMudanca, "Ano (Mudança)", false);
    }
    Abre(Q_CabecalhoGia, consultas_.Q_CabecalhoGia);
    Abre(Q_Operacoes, consultas_.Q_Operacoes);
    Abre(Q_ApuracaoICMS, consultas_.Q_ApuracaoICMS);
    Abre(Q_ApuracaoIcmsST, consultas_.Q_ApuracaoIcmsST);
    Abre(Q_DiferencialAliquota, consultas_.Q_DiferencialAliquota);
    Abre(Q_ApuracaoOutrosCreditos, consultas_.Q_ApuracaoOutrosCreditos);
    ExigeLinha(Q_CabecalhoGia, "Informe a empresa da declaração: ela não está no cadastro de empresas.");

    escritor.Grava(r.MS00, Q_CabecalhoGia);
    // The header's values for the fields in kPrefixoMS are copied once, while Q_CabecalhoGia is on
    // its row, and passed along with each detail row so that the records repeat the same
    // identification.
    std::map<std::string, std::string> prefixo;
    for (const char* campo : kPrefixoMS) prefixo[campo] = Q_CabecalhoGia.FieldByName(campo).AsString();
    // A query without rows adds no record of its kind.
    auto grava = [&](const TRegistroFixo& reg, TQuery& q) {
        for (q.First(); !q.Eof(); q.Next()) escritor.Grava(reg, q, prefixo);
    };
    grava(r.MS01, Q_Operacoes);
    grava(r.MS02, Q_ApuracaoICMS);
    grava(r.MS03, Q_ApuracaoIcmsST);
    grava(r.MS04, Q_DiferencialAliquota);
    grava(r.MS51, Q_ApuracaoOutrosCreditos);
}

// Writes the XML document from top to bottom. The queries are opened and the identification
// checked before the first line, so a refusal here comes before any text is written.
void TGeradorGIA::GravaMatoGrosso(TTextFile& arquivo)
{
    Abre(Q_GERAL, consultas_.Q_GERAL);
    Abre(Q_ESTOQUE, consultas_.Q_ESTOQUE);
    Abre(Q_APURACAO, consultas_.Q_APURACAO);
    Abre(Q_RECOLHIMENTO, consultas_.Q_RECOLHIMENTO);
    Abre(Q_ENTRADASSAIDAS, consultas_.Q_ENTRADASSAIDAS);
    Abre(Q_AnexoI, consultas_.Q_AnexoI);
    Abre(Q_ANEXOIII_ENTRADA, consultas_.Q_ANEXOIII_ENTRADA);
    Abre(Q_ANEXOIII_SAIDA, consultas_.Q_ANEXOIII_SAIDA);
    Abre(Q_ANEXOVI, consultas_.Q_ANEXOVI);

    // The identification the document cannot go without.
    ExigeLinha(Q_GERAL, "Informe a empresa da declaração: ela não está no cadastro de empresas.");
    Q_GERAL.First();
    // CAMPO_03 becomes the ie element and CAMPO_29 below becomes versaoprog; either one missing is
    // a refusal, not an empty element.
    if (Trim(Q_GERAL.FieldByName("CAMPO_03").AsString()).empty() || SemConteudo(Q_GERAL.FieldByName("CAMPO_03").AsString()))
        throw EDeclaracaoIncompleta("Informe a inscrição estadual da empresa no seu cadastro.");
    if (Trim(Q_GERAL.FieldByName("CAMPO_29").AsString()).empty())
        throw EDeclaracaoIncompleta("Informe a versão do front-end da GIA no cadastro da empresa.");
    // The declared encoding is what TextoXml relies on when it turns characters above 0xFF into
    // numeric references.
    arquivo.WriteLn("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    arquivo.WriteLn("<!DOCTYPE GIA SYSTEM \"DTDGia.DTD\">");
    GravaSecao(arquivo, SecaoGeral(), &Q_GERAL);
    GravaLinhas(arquivo, SecaoEstoque(), Q_ESTOQUE);
    GravaLinhas(arquivo, SecaoApuracao(), Q_APURACAO);
    Q_RECOLHIMENTO.First();
    // This section appears exactly once: from the first row, or with empty elements when there is
    // none. The other row sections are repeated per row and vanish when their query is empty.
    GravaSecao(arquivo, SecaoRecolhimento(), Q_RECOLHIMENTO.IsEmpty() ? nullptr : &Q_RECOLHIMENTO);
    GravaLinhas(arquivo, SecaoEntradasSaidas(), Q_ENTRADASSAIDAS);
    // The annexes depend on the MOVIMENTACAOEXERCICIO column being exactly "S". Their queries have
    // been opened either way; only the writing is conditional.
    const bool exercicio = !Q_GERAL.IsEmpty() && Q_GERAL.FieldByName("MOVIMENTACAOEXERCICIO").AsString() == "S";
    if (exercicio) {
        // The ANEXO and ANEXOIII tags are written even when their queries have no rows, since
        // GravaLinhas adds only what lies between them.
        arquivo.WriteLn(" <ANEXO>");
        GravaLinhas(arquivo, SecaoAnexoI(), Q_AnexoI);
        arquivo.WriteLn(" </ANEXO>");
        arquivo.WriteLn(" <ANEXOIII>");
        GravaLinhas(arquivo, SecaoAnexoIIIEntradas(), Q_ANEXOIII_ENTRADA);
        GravaLinhas(arquivo, SecaoAnexoIIISaidas(), Q_ANEXOIII_SAIDA);
        arquivo.WriteLn(" </ANEXOIII>");
        GravaLinhas(arquivo, SecaoAnexoVI(), Q_ANEXOVI);
    }
    // Closes the tag opened by the first line of SecaoGeral.
    arquivo.WriteLn("</GIA>");
}

} // namespace korvo
