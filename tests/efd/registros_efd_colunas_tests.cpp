// Each record query writes, in order, the fields that the record table gives
// its record in the query's layout: the server tells a statement's result
// columns without running it, and the queries alias their columns by the
// fields' names.
#include "core/Exceptions.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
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

// Where a query's columns depart from its record's fields in a layout, in
// order, with the "#FIM#" column right after the last field of a marker
// record; empty when they agree.
std::string Diferenca(const TRegistroEFD& r, const TLeiauteEFD& l, const std::vector<std::string>& colunas)
{
    const std::vector<std::string> campos = r.NomesCampos(l);
    for (size_t i = 0; i < campos.size(); ++i) {
        const std::string coluna = i < colunas.size() ? Alias(colunas[i]) : std::string("(none)");
        if (coluna != AliasEsperado(r.Codigo, campos[i]))
            return "field " + std::to_string(i + 1) + " " + campos[i] + " is column " + coluna;
    }
    if (r.AteMarcador && (colunas.size() <= campos.size() || Alias(colunas[campos.size()]) != "FIM"))
        return "no marker column after " + campos.back();
    return {};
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
    // Block 0's lists read the month's tuples of the run, whose table a run creates first.
    for (const std::string& sql : {std::string("DROP TABLE IF EXISTS pg_temp.efd_codigos_mes"),
                                   c.Sql("Q_CodigosMes_Criar")}) {
        PGresult* res = PQexec(conn, sql.c_str());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        const std::string erro = PQerrorMessage(conn);
        PQclear(res);
        ASSERT_TRUE(ok) << erro;
    }
    for (const TRegistroEFD& r : RegistrosEFD()) {
        if (!r.Existe(l) || r.Consulta.empty()) continue;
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
            EXPECT_EQ(Diferenca(r, l, colunas), "");
        }
    }
}

} // namespace

TEST_F(ColunasDosRegistros, EveryRecordQueryWritesItsFieldsInOrderInEachLayout)
{
    // Block K's production queries choose their date sections by the period's grouping of documents.
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) VALUES "
         "(1, 'Empresa', '11222333000181', '110042490114', 'SP') ON CONFLICT DO NOTHING");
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

// A query whose columns are out of place, one short for the layout or
// without its marker is caught by the same comparison.
TEST_F(ColunasDosRegistros, AColumnOutOfPlaceOrMissingIsCaught)
{
    struct Caso {
        const char* registro;
        const char* leiaute;
        const char* sql;
        const char* diferenca;
    };
    const Caso casos[] = {
        {"0220", "016", "SELECT '0220' \"REG\", 'KG' unid_conv, '1' fat_conv, ' ' cod_barra", ""},
        {"0220", "016", "SELECT '0220' \"REG\", '1' fat_conv, 'KG' unid_conv, ' ' cod_barra",
         "field 2 UNID_CONV is column FAT_CONV"},
        {"0220", "016", "SELECT '0220' \"REG\", 'KG' unid_conv, '1' fat_conv", "field 4 COD_BARRA is column (none)"},
        {"0220", "015", "SELECT '0220' \"REG\", 'KG' unid_conv, '1' fat_conv", ""},  // COD_BARRA comes in "016"
        {"0220", "015", "SELECT '0220' \"REG\", 'KG' unid_conv, ' ' cod_barra, '1' fat_conv",
         "field 3 FAT_CONV is column COD_BARRA"},
        {"C195", "019", "SELECT 'C195' \"REG\", '1' cod_obs, 'x' txt_compl, '#FIM#' fim", ""},
        {"C195", "019", "SELECT 'C195' \"REG\", '1' cod_obs, 'x' txt_compl, 1 id_nota_fiscal", "no marker column after TXT_COMPL"},
        {"D100", "019", "SELECT 'D100' \"REG\", '0' ind_oper", "field 3 IND_EMIT is column (none)"},
        {"1601", "019", "SELECT '1601' reg, 1 cod_part, 2 cod_part2, '1,00' tot_vs, '0,00' tot_iss, '1,00' tot_outros", ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.sql);
        std::vector<std::string> colunas;
        std::string erro;
        ASSERT_TRUE(Colunas(Conn(), k.sql, colunas, erro)) << erro;
        EXPECT_EQ(Diferenca(*RegistroEFD(k.registro), LinhaLeiauteEFD(k.leiaute), colunas), k.diferenca);
    }
}
