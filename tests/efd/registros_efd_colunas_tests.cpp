// Each record query writes, in order, the fields that the record table gives
// its record in the query's layout: the server tells a statement's result
// columns without running it, and the queries alias their columns by the
// fields' names.
#include "core/Exceptions.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "efd/current/U_GeradorEFD.h"
#include "efd/current/U_LeiauteEFD.h"
#include "efd/current/U_RegistrosEFD.h"
#include "support/PgTest.h"

#include <libpq-fe.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace korvo;

namespace {

class ColunasDosRegistros : public korvo::test::PgTest {};

// The result columns of a statement, from the server's description of it
// prepared with its parameters untyped; false with the server's message.
bool Colunas(PGconn* conn, const std::string& sql, std::vector<std::string>& colunas, std::string& erro)
{
    std::vector<std::string> parametros;
    const std::string texto = TranslateParams(sql, parametros);
    PGresult* p = PQprepare(conn, "", texto.c_str(), 0, nullptr);
    const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
    if (!ok) erro = PQresultErrorMessage(p);
    PQclear(p);
    if (!ok) return false;
    PGresult* d = PQdescribePrepared(conn, "");
    colunas.clear();
    for (int i = 0; i < PQnfields(d); ++i) colunas.emplace_back(PQfname(d, i));
    PQclear(d);
    return true;
}

// A name as a query alias carries it: any case, and without the hyphen of
// the few official names that have one (TP_CT-e).
std::string Alias(const std::string& nome)
{
    std::string r;
    for (char ch : nome)
        if (ch != '-') r += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    return r;
}

// Columns that code reads by a name other than the field's: the query keeps
// the name the code reads.
struct TAliasLido {
    const char* registro;
    const char* campo;
    const char* alias;
};
const TAliasLido kAliasesLidos[] = {
    {"1601", "COD_PART_IP", "COD_PART"},   // the participants of 1601 are registered from these columns
    {"1601", "COD_PART_IT", "COD_PART2"},
};

std::string AliasEsperado(const std::string& registro, const std::string& campo)
{
    for (const TAliasLido& a : kAliasesLidos)
        if (registro == a.registro && campo == a.campo) return Alias(a.alias);
    return Alias(campo);
}

// The catalogue's queries of a record: its own, and those named after it
// with a suffix (its month form, the four sources of K235).
std::vector<std::string> ConsultasDoRegistro(const TCatalogoEFD& c, const TRegistroEFD& r)
{
    std::vector<std::string> nomes;
    if (c.Contem(r.Consulta)) nomes.push_back(Alias(r.Consulta));
    const std::string prefixo = Alias("Q_Registro" + r.Codigo + "_");
    for (const std::string& n : c.Nomes())
        if (n.rfind(prefixo, 0) == 0 && std::find(nomes.begin(), nomes.end(), n) == nomes.end()) nomes.push_back(n);
    return nomes;
}

// Checks every record query of a catalogue; the text is the one a run
// opens, after the query's before-open step (block K's groupings choose
// sections of it). Counts the queries described.
void ConfereCatalogo(PGconn* conn, const TCatalogoEFD& c, TGeradorEFD& g, int& descritas)
{
    const TLeiauteEFD& l = c.Leiaute();
    for (const TRegistroEFD& r : RegistrosEFD()) {
        if (!r.Existe(l) || r.Consulta.empty()) continue;
        const std::vector<std::string> campos = r.NomesCampos(l);
        const std::vector<std::string> consultas = ConsultasDoRegistro(c, r);
        EXPECT_FALSE(consultas.empty()) << r.Codigo << " has no query in " << l.Codigo;
        for (const std::string& nome : consultas) {
            SCOPED_TRACE(l.Codigo + (c.Etapas() ? " staged " : " ") + r.Codigo + " " + nome);
            TQuery& q = g.Q(nome);
            q.SQL().SetText(c.Sql(nome));
            if (q.BeforeOpen) {
                try {
                    q.BeforeOpen(q);
                } catch (const Exception&) {
                    // a step that sets parameters from a parent row not open here leaves the text as it is
                }
            }
            std::vector<std::string> colunas;
            std::string erro;
            ASSERT_TRUE(Colunas(conn, q.SQL().Text(), colunas, erro)) << erro;
            ++descritas;
            ASSERT_GE(colunas.size(), campos.size() + (r.AteMarcador ? 1 : 0));
            for (size_t i = 0; i < campos.size(); ++i)
                EXPECT_EQ(Alias(colunas[i]), AliasEsperado(r.Codigo, campos[i])) << "field " << i + 1;
            // The marker follows the last field; the writer stops there.
            if (r.AteMarcador) {
                EXPECT_EQ(Alias(colunas[campos.size()]), "FIM");
            }
        }
    }
}

} // namespace

TEST_F(ColunasDosRegistros, EveryRecordQueryWritesItsFieldsInOrderInEachLayout)
{
    // Block K's production queries choose their date sections by the period's grouping of documents.
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) VALUES "
         "(1, 'Empresa', '11222333000181', '110042490114', 'SP')");
    for (int tipoDoc : {0, 1}) {
        const int id = 70 + tipoDoc;
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, data_inicial, data_final,"
             " tipo_doc_bloco_k) VALUES (" + std::to_string(id) + ", 1, '2025-03-01', '2025-03-31', " +
             std::to_string(tipoDoc) + ")");
        for (const TLeiauteEFD& l : LeiautesEFD()) {
            for (bool etapas : {false, true}) {
                if (etapas && l.Codigo != "019") continue;  // the staged generator writes "019" only
                const TCatalogoEFD& c = CatalogoEFD(l.Codigo, etapas);
                TGeradorEFD g(c);
                g.Entrada.IdApuracaoIcms = id;
                int descritas = 0;
                ConfereCatalogo(Conn(), c, g, descritas);
                EXPECT_GT(descritas, 100) << l.Codigo;  // every record query, not a few
            }
        }
    }
}

// A query whose columns are out of place, one short or one too many for the
// layout is caught by the same comparison.
TEST_F(ColunasDosRegistros, AColumnOutOfPlaceOrMissingIsCaught)
{
    const TLeiauteEFD& l016 = LinhaLeiauteEFD("016");
    const TLeiauteEFD& l015 = LinhaLeiauteEFD("015");
    const TRegistroEFD* r0220 = RegistroEFD("0220");
    ASSERT_NE(r0220, nullptr);
    struct Caso {
        const char* sql;
        const TLeiauteEFD* leiaute;
        bool confere;
    };
    const Caso casos[] = {
        {"SELECT '0220' \"REG\", 'KG' unid_conv, '1' fat_conv, ' ' cod_barra", &l016, true},
        {"SELECT '0220' \"REG\", '1' fat_conv, 'KG' unid_conv, ' ' cod_barra", &l016, false},  // out of place
        {"SELECT '0220' \"REG\", 'KG' unid_conv, '1' fat_conv", &l016, false},                 // COD_BARRA missing
        {"SELECT '0220' \"REG\", 'KG' unid_conv, '1' fat_conv", &l015, true},                  // not in 015
        {"SELECT '0220' \"REG\", 'KG' unid_conv, ' ' cod_barra, '1' fat_conv", &l015, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.sql);
        std::vector<std::string> colunas;
        std::string erro;
        ASSERT_TRUE(Colunas(Conn(), k.sql, colunas, erro)) << erro;
        const std::vector<std::string> campos = r0220->NomesCampos(*k.leiaute);
        bool confere = colunas.size() >= campos.size();
        for (size_t i = 0; confere && i < campos.size(); ++i) confere = Alias(colunas[i]) == Alias(campos[i]);
        EXPECT_EQ(confere, k.confere);
    }
}
