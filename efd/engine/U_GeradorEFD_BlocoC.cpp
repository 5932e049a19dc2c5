#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "frame/dados/U_RotinasBanco.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace korvo {

void GravarBlocoCCupons(TGeradorEFD& g);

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

// The month's streams whose first rows cost the most (their sorts): read
// on connections of their own, when the database gives them.
constexpr int kLeiturasParalelas = 4;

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

void TGeradorEFD::BlocoC()
{
    TArquivoEFD& a = Arquivo();
    TQuery& c100 = Q("Q_RegistroC100");
    c100.UniDirectional = true;  // a month's documents are streamed, never held whole
    TLeituraEmTransacao leitura;
    auto semJit = std::make_unique<TSemCompilacaoJit>();  // until the month's queries are open
    // Their sorts start now, side by side; the writer walks them as before.
    std::unique_ptr<TLeiturasParalelas> paralelas;
    std::map<std::string, std::unique_ptr<TFilhoDoMes>> antecipados;
    if (LeituraParalela && leitura.Propria()) paralelas = TLeiturasParalelas::Abrir(kLeiturasParalelas);
    if (paralelas) {
        Parametros(c100, Entrada);
        paralelas->Antecipar(c100);
        for (const char* nome : {"Q_RegistroC170", "Q_RegistroC190", "Q_RegistroC195"}) {
            auto f = std::make_unique<TFilhoDoMes>(*this, nome);
            f->Antecipar(Entrada.DataInicial, Entrada.DataFinal, *paralelas);
            antecipados.emplace(nome, std::move(f));
        }
    }
    bool temMovimento = false;
    for (const char* nome : {"Q_RegistroC100", "Q_RegistroC400", "Q_RegistroC500", "Q_RegistroC800", "Q_RegistroC860"}) {
        TQuery& q = Q(nome);
        Periodo(q, Entrada);
        temMovimento = temMovimento || !q.IsEmpty();
    }
    a.AbrirBloco('C', temMovimento);

    // The 0000 query (kept open by block 0) tells the company's state and the C197 option.
    std::string ufEmpresa;
    int geraC197 = 0;
    TQuery& q0000 = Q("Q_Registro0000");
    if (q0000.Active() && !q0000.IsEmpty()) {
        ufEmpresa = Trim(q0000.FieldByName("UF").AsString());
        geraC197 = q0000.FieldByName("GERA_REGISTRO_C197").AsInteger();
    }

    const bool temDocumentos = !c100.IsEmpty();
    if (temDocumentos) {
        // The children of every document come from one stream each for the
        // month; those that hang on a child row (C141, C172, C191, C197) keep
        // their own query per parent row.
        auto mes = [&](const char* nome) {
            auto it = antecipados.find(nome);
            auto f = it != antecipados.end() ? std::move(it->second) : std::make_unique<TFilhoDoMes>(*this, nome);
            f->Abrir(Entrada.DataInicial, Entrada.DataFinal);
            return f;
        };
        auto c101 = mes("Q_RegistroC101"), c110 = mes("Q_RegistroC110"), c113 = mes("Q_RegistroC113"),
             c114 = mes("Q_RegistroC114"), c115 = mes("Q_RegistroC115"), c116 = mes("Q_RegistroC116"),
             c120 = mes("Q_RegistroC120"), c130 = mes("Q_RegistroC130"), c140 = mes("Q_RegistroC140"),
             c160 = mes("Q_RegistroC160"), c170 = mes("Q_RegistroC170"), c190 = mes("Q_RegistroC190"),
             c195 = mes("Q_RegistroC195");
        TQuery &c141 = Q("Q_RegistroC141"), &c172 = Q("Q_RegistroC172"), &c191 = Q("Q_RegistroC191"),
               &c197 = Q("Q_RegistroC197");
        // Older layouts write each child that the document's queries give,
        // whatever its model, observations, item flag or poverty-fund total.
        const bool porModelo = Leiaute().FilhosC100PorModelo;
        // There C172 and C191 are asked for under every item and summary line:
        // the month tells which have any, so that their queries run only there.
        std::unique_ptr<TFilhoDoMes> comC172, comC191;
        if (!porModelo) {
            comC172 = mes("Q_ItensComC172");
            comC191 = mes("Q_ChavesComC191");
        }
        std::set<int64_t> itensC172;
        std::set<std::array<std::string, 3>> chavesC191;
        const char* const chavesC190[] = {"cst_icms", "cfop", "aliq_icms"};
        semJit.reset();
        std::string oper;
        int64_t id = 0;
        // Every row of the document in a child stream, with its own children.
        auto todos = [&](TFilhoDoMes& f, const std::function<void()>& filhos = {}) {
            for (bool r = f.Documento(oper, id); r; r = f.Proximo()) {
                a.GravarRegistro(f.Q());
                if (filhos) filhos();
            }
        };
        // The document's first row only.
        auto primeiro = [&](TFilhoDoMes& f) {
            if (!f.Documento(oper, id)) return false;
            a.GravarRegistro(f.Q());
            return true;
        };
        for (; !c100.Eof(); c100.Next()) {
            a.GravarRegistro(c100);
            oper = Trim(c100.FieldByName("IND_OPER").AsString());
            id = c100.FieldByName("ID_NOTA_FISCAL").AsLargeInt();
            const std::string mod = Trim(c100.FieldByName("COD_MOD").AsString());
            const bool mod01 = mod == "01";
            if (!porModelo) {
                itensC172.clear();
                for (bool r = comC172->Documento(oper, id); r; r = comC172->Proximo())
                    itensC172.insert(comC172->Q().FieldByName("ID_ITEM_NOTA").AsLargeInt());
                chavesC191.clear();
                for (bool r = comC191->Documento(oper, id); r; r = comC191->Proximo()) {
                    std::array<std::string, 3> k;
                    for (size_t i = 0; i < k.size(); ++i) k[i] = comC191->Q().FieldByName(chavesC190[i]).AsString();
                    chavesC191.insert(std::move(k));
                }
            }

            const bool temC101 = c101->Documento(oper, id);
            if (Trim(c100.FieldByName("UF").AsString()) != ufEmpresa) todos(*c101);

            if (!porModelo || !Trim(c100.FieldByName("OBSERVACOES").AsString()).empty()) {
                // One C110 line per document (its text), with the documents it refers to.
                todos(*c110, [&] {
                    todos(*c113);
                    todos(*c114);
                    todos(*c115);
                    todos(*c116);
                });
            }
            if (mod01) todos(*c120);
            primeiro(*c130);
            if (mod01 || !porModelo) {
                // The installments are those of the titles of C140: none without its line.
                if (primeiro(*c140)) {
                    const double chave = c140->Q().FieldByName("chave").AsFloat();
                    c141.Close();
                    c141.ParamByName("id_nota_fiscal").SetLargeInt(id);
                    c141.ParamByName("data_doc").SetValue(c100.FieldByName("data_documento").Value());
                    c141.ParamByName("chave_titulo").SetLargeInt(static_cast<int64_t>(chave));
                    AbrePreparada(c141);
                    GravarTodos(c141);
                }
            }
            if (mod == "01" || mod == "04" || !porModelo) primeiro(*c160);
            const bool comItens = mod == "01" || mod == "1B" || mod == "04" || mod == "55";
            if (!porModelo || (comItens && c100.FieldByName("GERAREGISTROITEM").AsInteger() == 1)) {
                todos(*c170, [&] {
                    if (!mod01 && porModelo) return;
                    if (!porModelo && !itensC172.count(c170->Q().FieldByName("ID_ITEM_NOTA").AsLargeInt())) return;
                    if (!AbreFilho(c172, "id_item_nota", c170->Q().FieldByName("ID_ITEM_NOTA").AsFloat()).IsEmpty())
                        a.GravarRegistro(c172);
                });
            }
            if (comItens || mod == "65" || !porModelo) {
                const bool fcp =
                    (!porModelo || c100.FieldByName("total_fundo_combate_pobreza").AsFloat() > 0) && !temC101;
                todos(*c190, [&] {
                    if (!fcp) return;
                    std::array<std::string, 3> k;
                    for (size_t i = 0; i < k.size(); ++i) k[i] = c190->Q().FieldByName(chavesC190[i]).AsString();
                    if (!porModelo && !chavesC191.count(k)) return;
                    c191.Close();
                    c191.ParamByName("id_nota_fiscal").SetLargeInt(id);
                    for (size_t i = 0; i < k.size(); ++i) c191.ParamByName(chavesC190[i]).SetString(k[i]);
                    AbrePreparada(c191);
                    GravarTodos(c191);
                });
            }
            // A document's C197 lines follow its first C195 line; a further C195
            // line of an assessed adjustment observation brings its own.
            for (bool r = c195->Documento(oper, id); r;) {
                TQuery& q195 = c195->Q();
                a.GravarRegistro(q195);
                const double doc = q195.FieldByName("ID_NOTA_FISCAL").AsFloat();
                if (doc != UltimoDocumentoC197) {
                    c197.Close();
                    c197.ParamByName("ID_NOTA_FISCAL").SetLargeInt(static_cast<int64_t>(doc));
                    if (TParam* p = c197.Params().FindParam("ID_OBSERVACAO_LIVRO"))
                        p->SetLargeInt(static_cast<int64_t>(q195.FieldByName("ID_OBSERVACAO_FISCAL_AJUSTE").AsFloat()));
                    if (TParam* p = c197.Params().FindParam("GERA_CREDITO_PRESUMIDO_C197")) p->SetInteger(geraC197);
                    AbrePreparada(c197);
                    GravarTodos(c197);
                    UltimoDocumentoC197 = doc;
                }
                r = c195->Proximo();
                if (r && Leiaute().C197PorObservacao && q195.FieldByName("ID_OBSERVACAO_FISCAL_AJUSTE").AsFloat() > 0)
                    UltimoDocumentoC197 = 0;
            }
        }
        for (auto* f : {&c101, &c110, &c113, &c114, &c115, &c116, &c120, &c130, &c140, &c160, &c170, &c190, &c195,
                        &comC172, &comC191})
            if (*f) (*f)->Fechar();
        for (TQuery* q : {&c141, &c172, &c191, &c197}) q->Close();
    }
    c100.Close();
    antecipados.clear();
    paralelas.reset();
    leitura.Concluir();
    if (temDocumentos)
        a.ArmazenarComFilhos("C100");

    GravarBlocoCCupons(*this);

    a.FecharBloco('C');
}

} // namespace korvo
