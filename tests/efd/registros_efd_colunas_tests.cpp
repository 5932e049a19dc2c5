// Each record query writes, in order, the fields that the record table gives
// its record in the query's layout: the server tells a statement's result
// columns without running it, and the queries alias their columns by the
// fields' names.
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Etapas.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "NovembroDoDemo.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace korvo;

namespace {

class ColunasDosRegistros : public korvo::test::PgTest {};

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
            ASSERT_TRUE(test::ResultColumns(conn, q.SQL().Text(), colunas, erro)) << erro;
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
                int consultas = 0;
                for (const TRegistroEFD& r : RegistrosEFD()) consultas += r.Existe(l) && !r.Consulta.empty();
                EXPECT_GE(descritas, consultas) << l.Codigo;  // every record query, not a few
                if (l.BlocosComRegistros == "0BCDEGHK19") {
                    EXPECT_GT(descritas, 100) << l.Codigo;
                }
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
        ASSERT_TRUE(test::ResultColumns(Conn(), k.sql, colunas, erro)) << erro;
        EXPECT_EQ(Diferenca(*RegistroEFD(k.registro), LinhaLeiauteEFD(k.leiaute), colunas), k.diferenca);
    }
}

// ---- the written form of each field ------------------------------------------

// Forms as the authority's layouts give them, checked by hand against the
// queries (the item amounts of C170 truncated in "015" and older, the
// document total of C100 truncated before it is written).
TEST(FormasDosCampos, TheTableGivesEachFieldItsWrittenForm)
{
    struct Caso {
        const char* registro;
        const char* campo;
        const char* leiaute;
        const char* forma;
    };
    const Caso casos[] = {
        {"0000", "DT_INI", "019", "d"},       {"0000", "NOME", "019", "t"},       {"0220", "FAT_CONV", "019", "q6"},
        {"C100", "DT_DOC", "016", "d"},       {"C100", "VL_DOC", "019", "v2t"},   {"C170", "QTD", "019", "q5"},
        {"C170", "VL_DESC", "019", "v2r"},    {"C170", "VL_DESC", "016", "v2r"},  {"C170", "VL_DESC", "015", "v2t"},
        {"C170", "ALIQ_PIS", "014", "v4t"},   {"C170", "ALIQ_PIS", "018", "v4r"}, {"C190", "VL_BC_ICMS", "019", "v2t"},
        {"E110", "VL_TOT_DEBITOS", "019", "v2t"}, {"E116", "MES_REF", "019", "m"}, {"H010", "QTD", "019", "q3"},
        {"K200", "QTD", "019", "q3"},         {"9900", "QTD_REG_BLC", "019", "n"}, {"9999", "QTD_LIN", "014", "n"},
    };
    for (const Caso& c : casos) {
        const TRegistroEFD* r = RegistroEFD(c.registro);
        ASSERT_NE(r, nullptr) << c.registro;
        const TLeiauteEFD& l = LinhaLeiauteEFD(c.leiaute);
        const int i = r->IndiceCampo(c.campo, l);
        ASSERT_GE(i, 0) << c.registro << " " << c.campo;
        std::vector<const TCampoEFD*> existentes;
        for (const TCampoEFD& f : r->Campos)
            if (f.Existe(l)) existentes.push_back(&f);
        EXPECT_EQ(existentes[i]->Escrita(l).Codigo(), c.forma) << c.registro << " " << c.campo << " " << c.leiaute;
    }
}

TEST(FormasDosCampos, EachFormAcceptsWhatItsFieldsWriteAndNothingElse)
{
    const auto forma = [](TFormaEFD f, int casas = 0, bool truncado = false) {
        TEscritaEFD e;
        e.Forma = f;
        e.Casas = casas;
        e.Truncado = truncado;
        return e;
    };
    struct Caso {
        TEscritaEFD forma;
        const char* valor;
        bool aceito;
    };
    const Caso casos[] = {
        {forma(TFormaEFD::Data), "01112025", true},   {forma(TFormaEFD::Data), "31122024", true},
        {forma(TFormaEFD::Data), "2025-11-01", false}, {forma(TFormaEFD::Data), "32112025", false},
        {forma(TFormaEFD::Data), "01132025", false},  {forma(TFormaEFD::Data), "0111202", false},
        {forma(TFormaEFD::Mes), "112025", true},      {forma(TFormaEFD::Mes), "132025", false},
        {forma(TFormaEFD::Inteiro), "310", true},     {forma(TFormaEFD::Inteiro), "3,10", false},
        {forma(TFormaEFD::Valor, 2), "8813,77", true}, {forma(TFormaEFD::Valor, 2, true), "-3,10", true},
        {forma(TFormaEFD::Valor, 2), "0,00", true},   {forma(TFormaEFD::Valor, 2), "8813.77", false},
        {forma(TFormaEFD::Valor, 2), "8813,7", false}, {forma(TFormaEFD::Valor, 2), "8813", false},
        {forma(TFormaEFD::Valor, 4), "1,6500", true}, {forma(TFormaEFD::Valor, 4), "1,65", false},
        {forma(TFormaEFD::Quantidade, 3), "420,000", true}, {forma(TFormaEFD::Quantidade, 3), "420", false},
        {forma(TFormaEFD::Quantidade, 5), "500,00000", true}, {forma(TFormaEFD::Valor, 2), ",00", false},
        {forma(TFormaEFD::Texto), "Refrigerante cola 2L", true}, {forma(TFormaEFD::Texto), "a|b", false},
        {forma(TFormaEFD::Valor, 2), "", true},  // an optional field stays empty
    };
    for (const Caso& c : casos) EXPECT_EQ(c.forma.Aceita(c.valor), c.aceito) << c.forma.Codigo() << " '" << c.valor << "'";
}

namespace {

class FormasNoArquivo : public korvo::test::PgDemoTest {};

} // namespace

// November written end to end in each layout (and by the staged generator):
// every field of every line in the form the record table gives it.
TEST_F(FormasNoArquivo, EveryFieldOfAWholeFileIsWrittenInItsForm)
{
    if (IsSkipped()) return;
    for (const char* passo : {"pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                              "pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                              "pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 2, 0, NULL)",
                              "pkg_apuracao_icms_st.apurar_icms_st(2)", "pkg_apuracao_difal.apurar_difal(2)",
                              "pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)"})
        Exec(std::string("SELECT ") + passo);
    const korvo::test::PastaTemporaria temporaria;
    const std::string caminho = temporaria.Arquivo("formas_" + DbName() + ".txt");
    std::vector<std::pair<std::string, bool>> execucoes;
    for (const TLeiauteEFD& l : LeiautesEFD()) execucoes.emplace_back(l.Codigo, false);
    execucoes.emplace_back("019", true);
    for (const auto& [codigo, etapas] : execucoes) {
        SCOPED_TRACE(codigo + (etapas ? " staged" : ""));
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        std::unique_ptr<TGeradorEFD> gerador = etapas ? std::make_unique<TGeradorEFDEtapas>()
                                                       : std::make_unique<TGeradorEFD>(CatalogoEFD(codigo));
        TGeradorEFD& g = *gerador;
        test::NovembroDoDemo(g, caminho);
        g.Opcoes.GerarBlocoH = true;
        g.Opcoes.DataBase = g.Entrada.DataFinal;
        ASSERT_TRUE(g.Executar().ArquivoGerado);
        const std::string bruto = korvo::test::ReadFile(caminho);
        std::remove(caminho.c_str());
        int linhas = 0, campos = 0;
        for (size_t inicio = 0, fim; (fim = bruto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
            const std::string linha = bruto.substr(inicio, fim - inicio);
            std::vector<std::string> valores;
            for (size_t de = 1, ate; (ate = linha.find('|', de)) != std::string::npos; de = ate + 1)
                valores.push_back(linha.substr(de, ate - de));
            ASSERT_FALSE(valores.empty()) << linha;
            const TRegistroEFD* r = RegistroEFD(valores[0]);
            ASSERT_NE(r, nullptr) << linha;
            std::vector<const TCampoEFD*> existentes;
            for (const TCampoEFD& f : r->Campos)
                if (f.Existe(l)) existentes.push_back(&f);
            ASSERT_EQ(valores.size(), existentes.size()) << linha;
            for (size_t i = 0; i < valores.size(); ++i) {
                const TEscritaEFD& e = existentes[i]->Escrita(l);
                EXPECT_TRUE(e.Aceita(valores[i])) << r->Codigo << " " << existentes[i]->Nome << " (" << e.Codigo()
                                                  << "): '" << valores[i] << "' in " << linha;
                if (!valores[i].empty() && e.Forma != TFormaEFD::Texto) ++campos;
            }
            ++linhas;
        }
        if (l.BlocosComRegistros == "0BCDEGHK19") {
            EXPECT_GT(linhas, 200);
            EXPECT_GT(campos, 500);  // most of the amounts, dates and quantities are there to check
        } else {
            EXPECT_GT(linhas, 40);  // blocks 0, H and 9 and the others' frames
        }
    }
}

// ---- ranges of layout codes ------------------------------------------------------

// A trial row of an older code (not a layout the module writes): the record
// table gives it the records and fields whose ranges reach it, in table order.
TEST(FaixasDosRegistros, AnOlderCodeGetsTheRecordsAndFieldsItsRangesGive)
{
    TLeiauteEFD l013 = LinhaLeiauteEFD("014");
    l013.Codigo = "013";
    TLeiauteEFD l002 = l013;
    l002.Codigo = "002";
    const TLeiauteEFD& l014 = LinhaLeiauteEFD("014");
    const TLeiauteEFD& l016 = LinhaLeiauteEFD("016");
    std::vector<std::string> de013, de014, de016;
    for (const TRegistroEFD& r : RegistrosEFD()) {
        if (r.Existe(l013)) de013.push_back(r.Codigo);
        if (r.Existe(l014)) de014.push_back(r.Codigo);
        if (r.Existe(l016)) de016.push_back(r.Codigo);
    }
    // "013" has what "014" has but 0002 (from 3.0.3).
    std::vector<std::string> sem0002 = de014;
    sem0002.erase(std::find(sem0002.begin(), sem0002.end(), "0002"));
    EXPECT_EQ(de013, sem0002);
    EXPECT_GT(de013.size(), 100u);
    EXPECT_EQ(de013.front(), "0000");
    EXPECT_EQ(de013.back(), "9999");
    // 0210 is of "010" to "015"; 0220's COD_BARRA begins at "016".
    EXPECT_FALSE(RegistroEFD("0210")->Existe(l002));
    EXPECT_TRUE(RegistroEFD("0210")->Existe(l013));
    EXPECT_FALSE(RegistroEFD("0210")->Existe(l016));
    EXPECT_EQ(RegistroEFD("0220")->NomesCampos(l013), (std::vector<std::string>{"REG", "UNID_CONV", "FAT_CONV"}));
    EXPECT_EQ(RegistroEFD("0220")->NomesCampos(l016),
              (std::vector<std::string>{"REG", "UNID_CONV", "FAT_CONV", "COD_BARRA"}));
    EXPECT_EQ(RegistroEFD("0000")->NumeroCampos(l002), 15);
    // The block K descendants of K100 in the tree's order.
    EXPECT_EQ(RegistroEDescendentes("K290", l013), (std::vector<std::string>{"K290", "K291", "K292"}));
}

// A range that names no end reaches the newest code: a row of a code after
// "019" gets every record, field and written form that "019" has.
TEST(FaixasDosRegistros, ANewerCodeGetsWhatTheNewestHas)
{
    const TLeiauteEFD& l019 = LinhaLeiauteEFD("019");
    TLeiauteEFD l020 = l019;
    l020.Codigo = "020";
    size_t registros = 0;
    for (const TRegistroEFD& r : RegistrosEFD()) {
        SCOPED_TRACE(r.Codigo);
        EXPECT_EQ(r.Existe(l020), r.Existe(l019));
        EXPECT_EQ(r.NomesCampos(l020), r.NomesCampos(l019));
        for (const TCampoEFD& c : r.Campos)
            if (c.Existe(l019)) {
                EXPECT_EQ(c.Escrita(l020).Codigo(), c.Escrita(l019).Codigo()) << c.Nome;
            }
        registros += r.Existe(l020) ? 1 : 0;
    }
    EXPECT_GT(registros, 100u);
}
