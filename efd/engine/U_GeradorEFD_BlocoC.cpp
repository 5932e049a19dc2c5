#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "efd/engine/U_PasseioEFD.h"

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace korvo {

void NosBlocoCCupons(std::vector<TNoEFD>& nos);
void NosBlocoCConsumidor(std::vector<TNoEFD>& nos);
void RegrasBlocoCCupons(TRegrasEFD& r);

namespace {

void Parametros(TQuery& q, const TEntradaEFD& e)
{
    q.Close();
    q.ParamByName("data_inicial").SetDate(e.DataInicial);
    q.ParamByName("data_final").SetDate(e.DataFinal);
}

// Opens the query for the period; one sent ahead is collected instead.
void Periodo(TQuery& q, const TEntradaEFD& e)
{
    if (!q.Opening()) Parametros(q, e);
    q.Open();
}

} // namespace

void TGeradorEFD::RegistrarCodigosC160()
{
    // Only for a record the file writes: block 0 declares no code that no record names.
    if (!Tem("C100")) return;
    // One statement over the month, so that the documents' stream is read by block C alone.
    TQuery& q = Q("Q_ParticipantesC160");
    std::vector<double> participantes;
    {
        TSemCompilacaoJit semJit;
        Periodo(q, Entrada);
        for (; !q.Eof(); q.Next()) participantes.push_back(q.Fields(0).AsFloat());
    }
    q.Close();
    TQuery& modelo = Q("Q_ModeloPrimeiroC100");
    Periodo(modelo, Entrada);
    if (!modelo.IsEmpty()) CodModPrimeiroC100 = Trim(modelo.Fields(0).AsString());
    modelo.Close();
    for (double part : participantes) RegistrarCodigo(TCodigoEFD::Participante, Variant(part));
}

namespace {

// The documents (C100), each with its children read for the whole month
// beside it, then the coupons' and bills' groups.
const TArvoreEFD& ArvoreBlocoC()
{
    static const TArvoreEFD arvore = [] {
        constexpr TLeituraEFD mes = TLeituraEFD::DoMes;
        const std::string documento = "oper=C100.IND_OPER id=C100.ID_NOTA_FISCAL";
        TArvoreEFD a{'C', {
            {.Registro = "C100", .Vinculo = "data_inicial=:data_inicial data_final=:data_final", .Antecipada = true},
            {.Registro = "C101", .Vinculo = documento, .Regra = "uf_de_fora", .Leitura = mes},
            {.Registro = "C110", .Vinculo = documento, .Regra = "com_observacao", .Leitura = mes},
            {.Registro = "C113", .Vinculo = documento, .Leitura = mes},
            {.Registro = "C114", .Vinculo = documento, .Leitura = mes},
            {.Registro = "C115", .Vinculo = documento, .Leitura = mes},
            {.Registro = "C116", .Vinculo = documento, .Leitura = mes},
            {.Registro = "C120", .Vinculo = documento, .Regra = "modelo_01", .Leitura = mes},
            {.Registro = "C130", .Vinculo = documento, .Leitura = mes, .Primeira = true},
            // The installments are those of the titles of C140: none without its line.
            {.Registro = "C140", .Vinculo = documento, .Regra = "modelo_01", .Leitura = mes, .Primeira = true},
            {.Registro = "C141", .Sob = "C140",
             .Vinculo = "id_nota_fiscal=C100.ID_NOTA_FISCAL:i data_doc=C100.data_documento chave_titulo=C140.chave:i"},
            {.Registro = "C160", .Vinculo = documento, .Regra = "modelo_01_04", .Leitura = mes, .Primeira = true},
            {.Registro = "C170", .Vinculo = documento, .Regra = "com_itens", .Leitura = mes, .Antecipada = true},
            {.Registro = "C172", .Vinculo = "id_item_nota=C170.ID_ITEM_NOTA:i", .Regra = "modelo_01",
             .Primeira = true},
            {.Registro = "C190", .Vinculo = documento, .Regra = "com_analitico", .Leitura = mes,
             .Antecipada = true},
            {.Registro = "C191", .Sob = "C190",
             .Vinculo = "id_nota_fiscal=C100.ID_NOTA_FISCAL:i cst_icms=C190.cst_icms:s cfop=C190.cfop:s aliq_icms=C190.aliq_icms:s",
             .Regra = "fcp_sem_c101"},
            {.Registro = "C195", .Vinculo = documento, .Leitura = mes, .Antecipada = true},
            {.Registro = "C197", .Sob = "C195",
             .Vinculo = "ID_NOTA_FISCAL=C195.ID_NOTA_FISCAL:i ?ID_OBSERVACAO_LIVRO=C195.ID_OBSERVACAO_FISCAL_AJUSTE:i"
                        " ?GERA_CREDITO_PRESUMIDO_C197=0000.GERA_REGISTRO_C197:n",
             .Regra = "por_observacao"},
        }};
        NosBlocoCConsumidor(a.Nos);
        NosBlocoCCupons(a.Nos);
        return a;
    }();
    return arvore;
}

// A number of the current row of a record; 0 when empty (the line of an invalidated number).
double Numero(TPasseioEFD& p, const std::string& registro, const std::string& coluna)
{
    const Variant v = p.Valor(registro, coluna);
    return v.IsNull() ? 0 : v.AsDouble();
}

// The document of the current C100 row.
std::pair<std::string, int64_t> Documento(TPasseioEFD& p)
{
    return {p.Texto("C100", "IND_OPER"), static_cast<int64_t>(Numero(p, "C100", "ID_NOTA_FISCAL"))};
}

// The keys of the rows of a month stream that the current document has, read
// once per document.
class TChavesDoMes {
public:
    using Chave = std::function<std::vector<std::string>(TQuery&)>;
    TChavesDoMes(std::string consulta, Chave chave) : consulta_(std::move(consulta)), chave_(std::move(chave)) {}
    // Whether the row of that record has the key of one of them.
    bool Tem(TPasseioEFD& p, const std::string& registro)
    {
        const auto doc = Documento(p);
        if (!lido_ || doc != doc_) {
            lido_ = true;
            doc_ = doc;
            chaves_.clear();
            TFilhoDoMes& f = p.DoMes(consulta_);
            for (bool r = f.Documento(doc.first, doc.second); r; r = f.Proximo()) chaves_.insert(chave_(f.Q()));
        }
        return chaves_.count(chave_(*p.Linha(registro))) > 0;
    }

private:
    std::string consulta_;
    Chave chave_;
    bool lido_ = false;
    std::pair<std::string, int64_t> doc_;
    std::set<std::vector<std::string>> chaves_;
};

TRegrasEFD RegrasBlocoC(TGeradorEFD& g)
{
    auto modelo = [](std::set<std::string> modelos) {
        return [modelos = std::move(modelos)](TPasseioEFD& p) { return modelos.count(p.Texto("C100", "COD_MOD")) > 0; };
    };
    TRegrasEFD r;
    // The interstate difference goes to documents of another state than the company's.
    r.Condicoes["uf_de_fora"] = [](TPasseioEFD& p) { return p.Texto("C100", "UF") != p.Texto("0000", "UF"); };
    // One C110 line per document (its text), with the documents it refers to.
    r.Condicoes["com_observacao"] = [](TPasseioEFD& p) { return !p.Texto("C100", "OBSERVACOES").empty(); };
    r.Condicoes["modelo_01"] = modelo({"01"});
    r.Condicoes["modelo_01_04"] = modelo({"01", "04"});
    r.Condicoes["com_itens"] = [comItens = modelo({"01", "1B", "04", "55"})](TPasseioEFD& p) {
        return comItens(p) && Numero(p, "C100", "GERAREGISTROITEM") == 1;
    };
    r.Condicoes["com_analitico"] = modelo({"01", "1B", "04", "55", "65"});
    // The poverty fund of a summary line goes to C191 when the document has no C101 line.
    r.Condicoes["fcp_sem_c101"] = [](TPasseioEFD& p) {
        return Numero(p, "C100", "total_fundo_combate_pobreza") > 0 && !p.TemNoMes("C101");
    };
    // Where C172, C176 and C191 are asked for under every item and summary line: the
    // month's sets of those that have any.
    r.Meses["itens_com_c172"] = "Q_ItensComC172";
    r.Meses["itens_com_c176"] = "Q_ItensComC176";
    r.Meses["chaves_com_c191"] = "Q_ChavesComC191";
    auto itensDoMes = [](const char* consulta) {
        auto itens = std::make_shared<TChavesDoMes>(consulta, [](TQuery& q) {
            return std::vector<std::string>{std::to_string(q.FieldByName("ID_ITEM_NOTA").AsLargeInt())};
        });
        return [itens](TPasseioEFD& p) { return itens->Tem(p, "C170"); };
    };
    r.Condicoes["itens_com_c172"] = itensDoMes("Q_ItensComC172");
    r.Condicoes["itens_com_c176"] = itensDoMes("Q_ItensComC176");
    auto chaves = std::make_shared<TChavesDoMes>("Q_ChavesComC191", [](TQuery& q) {
        std::vector<std::string> k;
        for (const char* c : {"cst_icms", "cfop", "aliq_icms"}) k.push_back(q.FieldByName(c).AsString());
        return k;
    });
    r.Condicoes["chaves_com_c191"] = [chaves](TPasseioEFD& p) { return !p.TemNoMes("C101") && chaves->Tem(p, "C190"); };
    // A document's C197 lines follow its first C195 line; with "por_observacao" a
    // further C195 line of an assessed adjustment observation brings its own.
    auto anterior = std::make_shared<std::pair<std::string, int64_t>>();
    auto c197 = [&g, anterior](bool porObservacao) {
        return [&g, anterior, porObservacao](TPasseioEFD& p) {
            const auto doc = Documento(p);
            const bool seguinte = doc == *anterior;
            *anterior = doc;
            if (porObservacao && seguinte && Numero(p, "C195", "ID_OBSERVACAO_FISCAL_AJUSTE") > 0)
                g.UltimoDocumentoC197 = 0;
            const double id = Numero(p, "C195", "ID_NOTA_FISCAL");
            if (id == g.UltimoDocumentoC197) return false;
            g.UltimoDocumentoC197 = id;
            return true;
        };
    };
    r.Condicoes["primeira_c195"] = c197(false);
    r.Condicoes["por_observacao"] = c197(true);
    RegrasBlocoCCupons(r);
    return r;
}

} // namespace

void TGeradorEFD::AnteciparBlocoC()
{
    blocoC_ = std::make_unique<TPasseioEFD>(*this, ArvoreBlocoC(), RegrasBlocoC(*this));
    blocoC_->Antecipar();
}

void TGeradorEFD::BlocoC()
{
    std::unique_ptr<TPasseioEFD> passeio = std::move(blocoC_);
    if (!passeio) passeio = std::make_unique<TPasseioEFD>(*this, ArvoreBlocoC(), RegrasBlocoC(*this));
    passeio->EscreverBloco();
}

} // namespace korvo
