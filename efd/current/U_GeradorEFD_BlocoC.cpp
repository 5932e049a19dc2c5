/*
 * Writes block C by opening the month's header queries, flagging movement if one of them has rows,
 * then walking C100 as a stream and writing each document's child records right after it, since a
 * child's place in the file ties it to the parent above. Children are bound to the current C100
 * row by its id, so that cursor must not move while they are written. A separate pass over C100
 * and C160 registers participant codes and keeps the first document's model. UltimoDocumentoC197
 * carries state from one C195 line to the next.
 */
#include "efd/current/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/current/U_GeradorEFD_Bloco0_Sql.h"
#include "frame/U_RotinasBanco.h"

namespace korvo {

void GravarBlocoCCupons(TGeradorEFD& g);

namespace {

// Closes before binding, so that an already open query runs again with the new dates. The query
// must name its parameters data_inicial and data_final.
void Periodo(TQuery& q, const TEntradaEFD& e)
{
    q.Close();
    q.ParamByName("data_inicial").SetDate(e.DataInicial);
    q.ParamByName("data_final").SetDate(e.DataFinal);
    q.Open();
}

} // namespace

void TGeradorEFD::RegistrarCodigosC160()
{
    TQuery& c100 = Q("Q_RegistroC100");
    TQuery& c160 = Q("Q_RegistroC160");
    c100.UniDirectional = true;  // a month's documents are streamed, never held whole
    Periodo(c100, Entrada);
    // A month without documents leaves CodModPrimeiroC100 as it was.
    if (!c100.IsEmpty()) CodModPrimeiroC100 = Trim(c100.FieldByName("COD_MOD").AsString());
    for (; !c100.Eof(); c100.Next()) {
        AbreFilho(c160, "ID_NOTA_FISCAL", c100.FieldByName("ID_NOTA_FISCAL").AsFloat());
        for (; !c160.Eof(); c160.Next()) {
            double part = c160.FieldByName("CODIGO_PARTICIPANTE").AsFloat();
            if (part > 0) RegistrarCodigo(TCodigoEFD::Participante, Variant(part));
        }
        c160.Close();
    }
    c100.Close();
}

void TGeradorEFD::BlocoC()
{
    TArquivoEFD& a = Arquivo();
    TQuery& c100 = Q("Q_RegistroC100");
    c100.UniDirectional = true;  // a month's documents are streamed, never held whole
    bool temMovimento = false;
    for (const char* nome : {"Q_RegistroC100", "Q_RegistroC400", "Q_RegistroC500", "Q_RegistroC800", "Q_RegistroC860"}) {
        TQuery& q = Q(nome);
        // Kept apart from the || below, so every query is opened even once movement is known; C100
        // then stays open for the loop.
        Periodo(q, Entrada);
        temMovimento = temMovimento || !q.IsEmpty();
    }
    a.AbrirBloco('C', temMovimento);

    // The 0000 query (kept open by block 0) tells the company's state and the C197 option.
    std::string ufEmpresa;
    // Stays 0, and ufEmpresa stays empty, when the 0000 query is closed or has no row; a document
    // with a filled UF then counts as being from another state.
    int geraC197 = 0;
    TQuery& q0000 = Q("Q_Registro0000");
    if (q0000.Active() && !q0000.IsEmpty()) {
        ufEmpresa = Trim(q0000.FieldByName("UF").AsString());
        geraC197 = q0000.FieldByName("GERA_REGISTRO_C197").AsInteger();
    }

    if (!c100.IsEmpty()) {
        TQuery &c101 = Q("Q_RegistroC101"), &c110 = Q("Q_RegistroC110"), &c113 = Q("Q_RegistroC113"),
               &c114 = Q("Q_RegistroC114"), &c115 = Q("Q_RegistroC115"), &c116 = Q("Q_RegistroC116"),
               &c120 = Q("Q_RegistroC120"), &c130 = Q("Q_RegistroC130"), &c140 = Q("Q_RegistroC140"),
               &c141 = Q("Q_RegistroC141"),
               &c160 = Q("Q_RegistroC160"), &c170 = Q("Q_RegistroC170"), &c172 = Q("Q_RegistroC172"),
               &c190 = Q("Q_RegistroC190"), &c191 = Q("Q_RegistroC191"), &c195 = Q("Q_RegistroC195"),
               &c197 = Q("Q_RegistroC197");
        for (c100.First(); !c100.Eof(); c100.Next()) {
            a.GravarRegistro(c100, 29);
            const double id = c100.FieldByName("ID_NOTA_FISCAL").AsFloat();
            const std::string mod = Trim(c100.FieldByName("COD_MOD").AsString());
            const bool mod01 = mod == "01";

            // Remembered even when the state test keeps C101 from being written, because it also
            // rules out C191 further down.
            bool temC101 = !AbreFilho(c101, "id_nota_fiscal", id).IsEmpty();
            if (Trim(c100.FieldByName("UF").AsString()) != ufEmpresa) GravarTodos(c101, 4);
            c101.Close();

            // C113 to C116 are nested under each C110 line, so a document with blank OBSERVACOES
            // gets none of them.
            if (!Trim(c100.FieldByName("OBSERVACOES").AsString()).empty()) {
                GravarTodos(AbreFilho(c110, "ID_NOTA_FISCAL", id), 3, [&] {
                    GravarTodos(AbreFilho(c113, "ID_NOTA_FISCAL", id), 0);
                    GravarTodos(AbreFilho(c114, "ID_NOTA_FISCAL", id), 6);
                    GravarTodos(AbreFilho(c115, "ID_NOTA_FISCAL", id), 10);
                    GravarTodos(AbreFilho(c116, "id_nota_fiscal", id), 6);
                });
            }
            if (mod01) GravarTodos(AbreFilho(c120, "ID_NOTA_FISCAL", id), 6);
            if (!AbreFilho(c130, "id_nota_fiscal", id).IsEmpty()) a.GravarRegistro(c130, 8);
            if (mod01) {
                // Stays 0 when the document has no C140 row; C141 is still queried, with 0 as its
                // chave_titulo.
                double chave = 0;
                if (!AbreFilho(c140, "id_nota_fiscal", id).IsEmpty()) {
                    a.GravarRegistro(c140, 7);
                    chave = c140.FieldByName("chave").AsFloat();
                }
                // C141 takes three parameters, so it is bound by hand here instead of through
                // AbreFilho.
                c141.Close();
                c141.ParamByName("id_nota_fiscal").SetLargeInt(static_cast<int64_t>(id));
                c141.ParamByName("data_doc").SetValue(c100.FieldByName("data_documento").Value());
                c141.ParamByName("chave_titulo").SetLargeInt(static_cast<int64_t>(chave));
                AbrePreparada(c141);
                GravarTodos(c141, 4);
            }
            if (mod == "01" || mod == "04") {
                if (!AbreFilho(c160, "ID_NOTA_FISCAL", id).IsEmpty()) a.GravarRegistro(c160, 7);
            }
            // Model 65 is left out, so it gets C190 lines but no C170 lines.
            const bool comItens = mod == "01" || mod == "1B" || mod == "04" || mod == "55";
            if (comItens && c100.FieldByName("GERAREGISTROITEM").AsInteger() == 1) {
                GravarTodos(AbreFilho(c170, "ID_NOTA_FISCAL", id), 38, [&] {
                    if (!mod01) return;
                    if (!AbreFilho(c172, "id_item_nota", c170.FieldByName("ID_ITEM_NOTA").AsFloat()).IsEmpty())
                        a.GravarRegistro(c172, 4);
                });
            }
            if (comItens || mod == "65") {
                // C191 is written only for a document with a positive poverty fund total and no
                // C101 row.
                const bool fcp = c100.FieldByName("total_fundo_combate_pobreza").AsFloat() > 0 && !temC101;
                GravarTodos(AbreFilho(c190, "id_nota_fiscal", id), 12, [&] {
                    if (!fcp) return;
                    // Narrowed to the tax code, CFOP and rate of the C190 line just written, so
                    // each one gets its own C191 lines.
                    c191.Close();
                    c191.ParamByName("id_nota_fiscal").SetLargeInt(static_cast<int64_t>(id));
                    for (const char* chave : {"cst_icms", "cfop", "aliq_icms"})
                        c191.ParamByName(chave).SetString(c190.FieldByName(chave).AsString());
                    AbrePreparada(c191);
                    GravarTodos(c191, 4);
                });
            }
            // A document's C197 lines follow its first C195 line; a further C195
            // line of an assessed adjustment observation brings its own.
            AbreFilho(c195, "ID_NOTA_FISCAL", id);
            // With C195 lines whose adjustment ids are 0, 5 and 0, the first writes C197 and marks
            // the document, the look-ahead to 5 clears the mark so the second writes C197 too, and
            // the third finds the mark set and writes none.
            while (!c195.Eof()) {
                a.GravarRegistro(c195, 0);
                const double doc = c195.FieldByName("ID_NOTA_FISCAL").AsFloat();
                if (doc != UltimoDocumentoC197) {
                    c197.Close();
                    c197.ParamByName("ID_NOTA_FISCAL").SetLargeInt(static_cast<int64_t>(doc));
                    c197.ParamByName("ID_OBSERVACAO_LIVRO")
                        .SetLargeInt(static_cast<int64_t>(c195.FieldByName("ID_OBSERVACAO_FISCAL_AJUSTE").AsFloat()));
                    c197.ParamByName("GERA_CREDITO_PRESUMIDO_C197").SetInteger(geraC197);
                    AbrePreparada(c197);
                    GravarTodos(c197, 8);
                    UltimoDocumentoC197 = doc;
                }
                c195.Next();
                if (!c195.Eof() && c195.FieldByName("ID_OBSERVACAO_FISCAL_AJUSTE").AsFloat() > 0) UltimoDocumentoC197 = 0;
            }
        }
        a.Armazenar({"C100", "C101", "C110", "C113", "C114", "C115", "C116", "C120", "C130", "C140", "C141", "C160",
                     "C170", "C172", "C190", "C191", "C195", "C197"});
        for (TQuery* q : {&c101, &c110, &c113, &c114, &c115, &c116, &c120, &c130, &c140, &c141, &c160, &c170, &c172,
                          &c190, &c191, &c195, &c197})
            q->Close();
    }
    c100.Close();

    // Called while block C is still open, so that what it writes falls inside the block.
    GravarBlocoCCupons(*this);

    a.FecharBloco('C');
}

} // namespace korvo
