// The layout table and the record table: each layout with its catalogue,
// each record with its parent and its query in every layout it exists in.
#include "core/Exceptions.h"
#include "efd/engine/U_ArquivoEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace korvo;

TEST(RegistrosEFD, EveryRecordHasItsParentAndItsQueryInEachLayout)
{
    for (const TLeiauteEFD& l : LeiautesEFD()) {
        SCOPED_TRACE(l.Codigo);
        const TCatalogoEFD& c = CatalogoEFD(l.Codigo);
        EXPECT_EQ(&c.Leiaute(), &l);
        for (const TRegistroEFD& r : RegistrosEFD()) {
            if (!r.Existe(l)) continue;
            EXPECT_GE(r.NumeroCampos(l), 2) << r.Codigo;
            if (!r.Consulta.empty()) {
                EXPECT_TRUE(c.Contem(r.Consulta)) << r.Codigo << " " << r.Consulta;
            }
            if (r.Pai.empty()) continue;
            const TRegistroEFD* pai = RegistroEFD(r.Pai);
            ASSERT_NE(pai, nullptr) << r.Codigo;
            EXPECT_TRUE(pai->Existe(l)) << r.Codigo << " under " << r.Pai;
            EXPECT_EQ(pai->Codigo[0], r.Codigo[0]) << r.Codigo << " under " << r.Pai;
        }
    }
}

// The counts that a document's loop stores, as the reference run lists them.
// A name defined twice would leave the later text in force unseen: a
// catalogue tells such names, and no layout's catalogue (plain or staged) has one.
TEST(RegistrosEFD, EachQueryNameIsDefinedOnceInEveryLayout)
{
    TCatalogoEFD c;
    c.Definir("Q_Um", "SELECT 1");
    c.Definir("Q_Dois", "SELECT 2");
    c.Definir("q_um", "SELECT 3");
    EXPECT_EQ(c.Redefinidas(), std::vector<std::string>{"q_um"});
    EXPECT_EQ(c.Sql("Q_UM"), "SELECT 3");
    for (const TLeiauteEFD& l : LeiautesEFD())
        for (bool etapas : {false, true}) {
            SCOPED_TRACE(l.Codigo + (etapas ? " staged" : ""));
            EXPECT_TRUE(CatalogoEFD(l.Codigo, etapas).Redefinidas().empty());
        }
}

TEST(RegistrosEFD, ADocumentsLoopStoresItsRecordsWithTheirChildren)
{
    const TLeiauteEFD& l = LinhaLeiauteEFD("019");
    EXPECT_EQ(RegistroEDescendentes("C100", l),
              (std::vector<std::string>{"C100", "C101", "C110", "C113", "C114", "C115", "C116", "C120", "C130", "C140",
                                        "C141", "C160", "C170", "C172", "C190", "C191", "C195", "C197"}));
    EXPECT_EQ(RegistroEDescendentes("D100", l),
              (std::vector<std::string>{"D100", "D101", "D110", "D120", "D130", "D160", "D162", "D190", "D195", "D197"}));
    EXPECT_EQ(RegistroEDescendentes("E300", l), (std::vector<std::string>{"E300", "E310", "E311", "E316"}));
    EXPECT_EQ(RegistroEDescendentes("K290", l), (std::vector<std::string>{"K290", "K291", "K292"}));
}

// Fields that differ between layouts, and records that only some layouts have.
TEST(RegistrosEFD, FieldsAndRecordsByLayout)
{
    struct Caso {
        const char* registro;
        const char* leiaute;
        int campos;  // 0: not in the layout
    };
    const Caso casos[] = {
        {"C500", "014", 33}, {"C500", "019", 40}, {"0220", "015", 3}, {"0220", "016", 4}, {"0220", "019", 4},
        {"1600", "015", 4},  {"1600", "016", 0},  {"1601", "015", 0}, {"1601", "016", 6}, {"K290", "014", 4},
        {"K290", "015", 4},  {"0210", "015", 4},  {"0210", "016", 0}, {"C113", "019", 10}, {"K010", "016", 0},
    };
    for (const Caso& c : casos) {
        TLeiauteEFD l;
        l.Codigo = c.leiaute;
        const TRegistroEFD* r = RegistroEFD(c.registro);
        ASSERT_NE(r, nullptr) << c.registro;
        EXPECT_EQ(r->NumeroCampos(l), c.campos) << c.registro << " in " << c.leiaute;
    }
    EXPECT_TRUE(RegistroEFD("C113")->AteMarcador);
    EXPECT_FALSE(RegistroEFD("C170")->AteMarcador);
}

// The fields by name: those added in "016" close C500 and 0220, the others
// keep their places in every layout.
TEST(RegistrosEFD, FieldsByNameAndPlace)
{
    const TLeiauteEFD &l014 = LinhaLeiauteEFD("014"), &l015 = LinhaLeiauteEFD("015"), &l016 = LinhaLeiauteEFD("016"),
                      &l019 = LinhaLeiauteEFD("019");
    const std::vector<std::string> c500 = RegistroEFD("C500")->NomesCampos(l016);
    ASSERT_EQ(c500.size(), 40u);
    EXPECT_EQ(std::vector<std::string>(c500.begin() + 33, c500.end()),
              (std::vector<std::string>{"COD_MOD_DOC_REF", "HASH_DOC_REF", "SER_DOC_REF", "NUM_DOC_REF", "MES_DOC_REF",
                                        "ENER_INJET", "OUTRAS_DED"}));
    EXPECT_EQ(RegistroEFD("C500")->NomesCampos(l014).back(), "COD_CTA");
    EXPECT_EQ(RegistroEFD("0220")->NomesCampos(l015), (std::vector<std::string>{"REG", "UNID_CONV", "FAT_CONV"}));
    EXPECT_EQ(RegistroEFD("K290")->NomesCampos(l014).size(), 4u);
    struct Caso {
        const char* registro;
        const char* campo;
        const TLeiauteEFD* leiaute;
        int indice;  // REG is 0; -1 when not in the layout
    };
    const Caso casos[] = {
        {"0220", "COD_BARRA", &l015, -1}, {"0220", "COD_BARRA", &l016, 3},   {"C170", "COD_CTA", &l019, 36},
        {"C170", "cod_nat", &l014, 11},   {"C100", "COD_PART", &l014, 3},    {"D100", "TP_CT-e", &l019, 12},
        {"E110", "DEB_ESP", &l019, 14},   {"1601", "COD_PART_IT", &l015, -1}, {"1601", "COD_PART_IT", &l016, 2},
        {"H005", "VL_INV", &l019, 2},     {"C500", "OUTRAS_DED", &l014, -1}, {"C500", "OUTRAS_DED", &l019, 39},
        {"X999", "REG", &l019, -1},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(IndiceCampo(k.registro, k.campo, *k.leiaute), k.indice) << k.registro << " " << k.campo << " in "
                                                                           << k.leiaute->Codigo;
}

// A line composed in code takes its form from the record table: one field
// more or less is refused before anything is written. A record that a query
// writes has its form from the query's row and is not checked here.
TEST(RegistrosEFD, ALineComposedInCodeHasTheFieldsOfItsRecord)
{
    std::vector<std::string> escritas;
    TArquivoEFD a([](const std::string&, double) {}, [&](const std::string& l) { escritas.push_back(l); });
    a.DefinirLeiaute(LinhaLeiauteEFD("019"));
    a.Criar("");
    const std::vector<std::string> g110 = {"G110", "01032025", "31032025", "0,00", "0,00", "0,00", "0,00", "0,00", "1,00", "0,00"};
    a.GravarLinha(g110);
    EXPECT_THROW(a.GravarLinha(std::vector<std::string>(g110.begin(), g110.end() - 1)), EDatabaseError);
    a.GravarLinha({"H005", "31122024", "10,00", "01"});
    EXPECT_THROW(a.GravarLinha({"H005", "31122024", "10,00", "01", ""}), EDatabaseError);
    EXPECT_THROW(a.GravarLinha({"C990", "3", "1"}), EDatabaseError);
    a.GravarLinha({"0000", "019"});
    EXPECT_EQ(escritas, (std::vector<std::string>{"|G110|01032025|31032025|0,00|0,00|0,00|0,00|0,00|1,00|0,00|",
                                                  "|H005|31122024|10,00|01|", "|0000|019|"}));
}

// The choices in which the runs of the layouts differ are the rows' columns.
TEST(LeiautesEFD, TheRowsOfTheCurrentLayouts)
{
    const TLeiauteEFD* l018 = LeiauteEFD("018");
    const TLeiauteEFD* l019 = LeiauteEFD("019");
    ASSERT_NE(l018, nullptr);
    ASSERT_NE(l019, nullptr);
    EXPECT_EQ(LeiauteEFD("099"), nullptr);
    EXPECT_EQ(l018->NomeJanela, "F_ExportacaoEFD316");
    EXPECT_EQ(l019->NomeJanela, "F_ExportacaoEFD318");
    EXPECT_EQ(l018->Empresas, TEmpresasEFD::CnpjEInscricaoAparados);
    EXPECT_EQ(l019->Empresas, TEmpresasEFD::CnpjEInscricao);
    EXPECT_FALSE(l018->ProducaoComBlocoKParcial);
    EXPECT_TRUE(l019->ProducaoComBlocoKParcial);
    EXPECT_FALSE(l018->ItemConjuntoComPeso);
    EXPECT_TRUE(l018->MiudosConjuntoPorItem);
    EXPECT_FALSE(l019->MiudosConjuntoPorItem);
    EXPECT_TRUE(l019->Desde("018"));
    EXPECT_FALSE(l018->Desde("019"));

    // 3.1.2: its own window and version; the group of trimmed CNPJ and state
    // registration; production with the simplified block K too, without its
    // consumption; key 92 with the items alone and the offal per K291 row;
    // C100's children as the document's queries give them, C197 per adjusted
    // observation; no audit row; name and number cut at 60; the price table
    // read from its entry at every run.
    const TLeiauteEFD* l017 = LeiauteEFD("017");
    ASSERT_NE(l017, nullptr);
    EXPECT_EQ(l017->Legenda, "Escrituração Fiscal Digital - V. 3.1.2");
    EXPECT_EQ(l017->NomeJanela, "F_ExportacaoEFD312");
    EXPECT_EQ(l017->NomeJanelaEtapas, "");
    EXPECT_EQ(l017->CodVer, "'017'");
    EXPECT_EQ(l017->Empresas, TEmpresasEFD::CnpjEInscricaoAparados);
    EXPECT_TRUE(l017->ProducaoComBlocoKParcial);
    EXPECT_TRUE(l017->TipoLeiauteBlocoK);
    EXPECT_FALSE(l017->ItemConjuntoComPeso);
    EXPECT_TRUE(l017->MiudosConjuntoPorItem);
    EXPECT_TRUE(l017->Escolhe("C170", "sempre"));
    EXPECT_TRUE(l017->Escolhe("C191", "chaves_com_c191"));
    EXPECT_FALSE(l017->Regras.count("C197"));
    EXPECT_FALSE(l017->AuditaOrdemSemConsumo);
    EXPECT_EQ(l017->CorteNome0150, 60);
    EXPECT_EQ(l017->CorteNumero0150, 60);
    EXPECT_TRUE(l017->TabelaPrecoDaEntrada);
    // An item without NCM is listed in the report instead of given a code of
    // its own, in "017" and the first layouts ("002" to "004") so far.
    for (const TLeiauteEFD& l : LeiautesEFD())
        EXPECT_EQ(l.NcmAusenteNoRelatorio, l.Codigo == "017" || l.Codigo <= "004") << l.Codigo;
    // The documents named on a supplies entry reach C110, C113 and 0450 in "017" alone.
    for (const TLeiauteEFD& l : LeiautesEFD())
        EXPECT_EQ(l.DocumentosDaEntradaDeSuprimentos, l.Codigo == "017") << l.Codigo;
    EXPECT_TRUE(l017->Desde("017"));
    EXPECT_FALSE(l017->Desde("018"));
    // The records 3.1.2 adds to the older layouts, and the two it drops.
    for (const char* r : {"0002", "0205", "C855", "C895", "D197", "E112", "E113", "E115", "E530", "K010", "K260", "K265",
                          "K290", "K291", "K292", "K300", "K301", "K302", "1110", "1601"})
        EXPECT_TRUE(RegistroEFD(r)->Existe(*l017)) << r;
    for (const char* r : {"0210", "1600"}) EXPECT_FALSE(RegistroEFD(r)->Existe(*l017)) << r;
}

// The layouts 3.0.3 to 3.0.8: caption, window and version, the file's
// companies and the choices of their runs.
TEST(LeiautesEFD, TheRowsOfTheLayouts014To016)
{
    struct Caso {
        const char* codigo;
        const char* legenda;
        const char* janela;
        TEmpresasEFD empresas;
        int corteNome0150, corteNumero0150;
    };
    const Caso casos[] = {
        {"014", "Escrituração Fiscal Digital - V. 3.0.3", "F_ExportacaoEFD303", TEmpresasEFD::Empresa, 0, 0},
        {"015", "Escrituração Fiscal Digital - V. 3.0.6", "F_ExportacaoEFD306", TEmpresasEFD::Empresa, 0, 0},
        {"016", "Escrituração Fiscal Digital - V. 3.0.8", "F_ExportacaoEFD308", TEmpresasEFD::Cnpj, 60, 10},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        const TLeiauteEFD* l = LeiauteEFD(k.codigo);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Legenda, k.legenda);
        EXPECT_EQ(l->NomeJanela, k.janela);
        EXPECT_EQ(l->CodVer, std::string("'") + k.codigo + "'");  // whatever the period's dates
        EXPECT_EQ(l->Empresas, k.empresas);
        EXPECT_EQ(l->CorteNome0150, k.corteNome0150);
        EXPECT_EQ(l->CorteNumero0150, k.corteNumero0150);
        // Block K in full only with bloco_k_completo 0, every consumption written.
        EXPECT_FALSE(l->ProducaoComBlocoKParcial);
        EXPECT_FALSE(l->TipoLeiauteBlocoK);
        EXPECT_FALSE(l->ItemConjuntoComPeso);
        EXPECT_TRUE(l->MiudosConjuntoPorItem);
        // Each child of C100 for every document (C172 and C191 where the month has
        // any); C197 once per document; no audit row.
        const std::map<std::string, std::string> blocoC = {
            {"C110", "sempre"}, {"C140", "sempre"}, {"C160", "sempre"}, {"C170", "sempre"},
            {"C172", "itens_com_c172"}, {"C190", "sempre"}, {"C191", "chaves_com_c191"}, {"C197", "primeira_c195"},
        };
        for (const auto& [registro, regra] : blocoC) EXPECT_TRUE(l->Escolhe(registro, regra)) << k.codigo << " " << registro;
        EXPECT_FALSE(l->AuditaOrdemSemConsumo);
    }
    for (const char* atual : {"018", "019"}) {
        const TLeiauteEFD& l = LinhaLeiauteEFD(atual);
        EXPECT_TRUE(l.TipoLeiauteBlocoK && l.AuditaOrdemSemConsumo) << atual;
        // Block C by the tree's own rules.
        for (const auto& [registro, regra] : l.Regras) EXPECT_NE(registro.front(), 'C') << atual << " " << registro;
        EXPECT_EQ(l.CorteNumero0150, 60) << atual;
    }
}

// What each of the older layouts has and lacks against the next newer one.
TEST(RegistrosEFD, RecordsOfTheLayouts014To016)
{
    struct Caso {
        const char* registro;
        int campos014, campos015, campos016, campos018;
    };
    const Caso casos[] = {
        {"0210", 4, 4, 0, 0},  {"0220", 3, 3, 4, 4},  {"C500", 33, 33, 40, 40}, {"C855", 0, 0, 0, 3},
        {"C895", 0, 0, 0, 3},  {"E530", 7, 7, 7, 7},  {"K010", 0, 0, 0, 2},     {"K260", 7, 7, 7, 7},
        {"K265", 4, 4, 4, 4},  {"K290", 4, 4, 4, 4},  {"K291", 3, 3, 3, 3},     {"K292", 3, 3, 3, 3},
        {"K300", 2, 2, 2, 2},  {"K301", 3, 3, 3, 3},  {"K302", 3, 3, 3, 3},     {"1600", 4, 4, 0, 0},
        {"1601", 0, 0, 6, 6},  {"K235", 5, 5, 5, 5},  {"C191", 4, 4, 4, 4},
    };
    for (const Caso& k : casos) {
        const TRegistroEFD* r = RegistroEFD(k.registro);
        ASSERT_NE(r, nullptr) << k.registro;
        EXPECT_EQ(r->NumeroCampos(LinhaLeiauteEFD("014")), k.campos014) << k.registro;
        EXPECT_EQ(r->NumeroCampos(LinhaLeiauteEFD("015")), k.campos015) << k.registro;
        EXPECT_EQ(r->NumeroCampos(LinhaLeiauteEFD("016")), k.campos016) << k.registro;
        EXPECT_EQ(r->NumeroCampos(LinhaLeiauteEFD("018")), k.campos018) << k.registro;
    }
    // The closing of a document's loop in 3.0.8 stores its children as in the newer layouts.
    EXPECT_EQ(RegistroEDescendentes("K100", LinhaLeiauteEFD("014")),
              (std::vector<std::string>{"K100", "K200", "K220", "K230", "K235", "K250", "K255", "K260", "K265", "K290",
                                        "K291", "K292", "K300", "K301", "K302"}));
}

// "017" is built from the same definitions as "018": a query differs only
// where the older layout has a difference of its own.
TEST(LeiautesEFD, TheQueriesOf017DifferFrom018OnlyWhereTheLayoutsDo)
{
    const TCatalogoEFD &c017 = CatalogoEFD("017"), &c018 = CatalogoEFD("018");
    std::set<std::string> diferentes;
    for (const TCatalogoEFD* c : {&c017, &c018})
        for (const std::string& nome : c->Nomes())
            if (!c017.Contem(nome) || !c018.Contem(nome) || c017.Sql(nome) != c018.Sql(nome)) diferentes.insert(nome);
    const std::set<std::string> esperadas = {
        "Q_REGISTRO0000",  // COD_VER fixed
        "Q_REGISTRO0100",  // the accountant's e-mail by the whole CPF
        "Q_REGISTRO0200",  // an item without NCM left blank, for the report
        "Q_REGISTROC500",  // the connection and voltage group as stored
        "Q_REGISTROE210",  // no special ST debit
        "Q_REGISTROE250",  // the ST to pay without the extra-assessment amount
        // C100's children as the document's queries give them: the month's
        // items with C172 and keys with C191, and C113's participants under
        // every C110 line.
        "Q_ITENSCOMC172_MES", "Q_CHAVESCOMC191_MES", "Q_PARTICIPANTESC160",
        // The documents named on a supplies entry: C110 and the records under
        // it, and the texts of 0450 among the month's codes.
        "Q_REGISTROC110", "Q_REGISTROC113", "Q_REGISTROC110_MES", "Q_REGISTROC113_MES", "Q_REGISTROC114_MES",
        "Q_REGISTROC115_MES", "Q_REGISTROC116_MES", "Q_CODIGOSMES",
    };
    EXPECT_EQ(diferentes, esperadas);
}

// The layouts 2.0.18 to 3.0.1: caption, window and version, the period's
// company alone, blocks 0, C, D, H and 9 with their records, and the window's
// choices of each.
TEST(LeiautesEFD, TheRowsOfTheLayouts010To013)
{
    struct Caso {
        const char* codigo;
        const char* legenda;
        const char* janela;
        std::vector<std::string> validacoes;  // the rate-difference scans of key 16
        bool dataBaseSoQuandoVazia, reaplicaAoSair, fixoPeloPeriodo, comPosse;
    };
    const Caso casos[] = {
        {"010", "Escrituração Fiscal Digital - V. 2.0.18", "F_ExportacaoEFD218", {}, false, false, true, false},
        {"011", "Escrituração Fiscal Digital - V. 2.0.19", "F_ExportacaoEFD219", {"Q_ValidaRegistroC197"}, true, true,
         false, false},
        {"012", "Escrituração Fiscal Digital - V. 2.0.21", "F_ExportacaoEFD221", {"Q_ValidaRegistroC197"}, true, true,
         false, false},
        {"013", "Escrituração Fiscal Digital - V. 3.0.1", "F_ExportacaoEFD301", {"Q_ValidaRegistroC197"}, true, true,
         false, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        const TLeiauteEFD* l = LeiauteEFD(k.codigo);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Legenda, k.legenda);
        EXPECT_EQ(l->NomeJanela, k.janela);
        EXPECT_TRUE(l->NomeJanelaEtapas.empty());
        EXPECT_EQ(l->CodVer, std::string("'") + k.codigo + "'");
        EXPECT_EQ(l->Empresas, TEmpresasEFD::Empresa);
        EXPECT_EQ(l->BlocosComRegistros, "0BCDEGHK19");
        for (char b : std::string("0CDEGHK19")) EXPECT_TRUE(l->EscreveBloco(b)) << b;
        EXPECT_EQ(l->ValidacoesDiferencial, k.validacoes);
        EXPECT_EQ(l->DataBaseSoQuandoVazia, k.dataBaseSoQuandoVazia);
        EXPECT_EQ(l->DataBaseReaplicaAoSair, k.reaplicaAoSair);
        EXPECT_EQ(l->InventarioFixoPeloBlocoKDoPeriodo, k.fixoPeloPeriodo);
        EXPECT_EQ(l->InventarioComPosse, k.comPosse);
        EXPECT_TRUE(l->ContaDoInventarioPelaChave);
        EXPECT_TRUE(l->TabelaPrecoDaEntrada);
        EXPECT_EQ(l->CorteNome0150, 0);
        EXPECT_EQ(l->Regras, LinhaLeiauteEFD("014").Regras);  // block C's rules as in "014"
        EXPECT_FALSE(l->TipoLeiauteBlocoK);
    }
    // The newer rows write every block and keep their choices.
    for (const char* atual : {"014", "015", "016", "017", "018", "019"}) {
        const TLeiauteEFD& l = LinhaLeiauteEFD(atual);
        EXPECT_EQ(l.BlocosComRegistros, "0BCDEGHK19") << atual;
        EXPECT_EQ(l.ValidacoesDiferencial, (std::vector<std::string>{"Q_ValidaRegistroC197", "Q_ValidaRegistroD197"}))
            << atual;
        EXPECT_TRUE(l.DataBaseSoQuandoVazia && l.DataBaseReaplicaAoSair && l.InventarioComPosse) << atual;
        EXPECT_FALSE(l.InventarioFixoPeloBlocoKDoPeriodo || l.ContaDoInventarioPelaChave) << atual;
    }
}

// The ranges of the layouts 2.0.18 to 3.0.1 against "014", each record with
// every block written (a trial copy of the row), and what the rows write today.
TEST(RegistrosEFD, RecordsOfTheLayouts010To013)
{
    const auto completo = [](const char* codigo) {
        TLeiauteEFD l = LinhaLeiauteEFD(codigo);
        l.BlocosComRegistros = "0BCDEGHK19";
        return l;
    };
    const TLeiauteEFD l010 = completo("010"), l011 = completo("011"), l012 = completo("012"), l013 = completo("013"),
                      l014 = completo("014");
    struct Caso {
        const char* registro;
        int c010, c011, c012, c013, c014;
    };
    const Caso casos[] = {
        {"0002", 0, 0, 0, 0, 2},      {"0200", 12, 13, 13, 13, 13}, {"0220", 3, 3, 3, 3, 3},
        {"0210", 4, 4, 4, 4, 4},      {"C113", 9, 10, 10, 10, 10}, {"C116", 6, 6, 6, 6, 6},
        {"C197", 8, 8, 8, 8, 8},      {"C191", 0, 0, 0, 4, 4},      {"C170", 37, 37, 37, 38, 38},
        {"D100", 23, 23, 25, 25, 25}, {"E310", 14, 22, 22, 22, 22}, {"C500", 27, 27, 27, 27, 33},
        {"G130", 8, 8, 8, 8, 9},      {"G140", 3, 3, 3, 3, 9},      {"K220", 5, 5, 6, 6, 6},
        {"1010", 10, 10, 10, 13, 14}, {"B001", 0, 0, 0, 2, 2},      {"B990", 0, 0, 0, 2, 2},
        {"1600", 4, 4, 4, 4, 4},      {"1601", 0, 0, 0, 0, 0},
        // The authority's block K: a reprocessing from 2017, a joint production from 2019.
        {"K260", 0, 7, 7, 7, 7},      {"K265", 0, 4, 4, 4, 4},      {"K290", 0, 0, 0, 4, 4},
        {"K291", 0, 0, 0, 3, 3},      {"K292", 0, 0, 0, 3, 3},      {"K300", 0, 0, 0, 2, 2},
        {"K301", 0, 0, 0, 3, 3},      {"K302", 0, 0, 0, 3, 3},      {"K001", 2, 2, 2, 2, 2},
        {"K990", 2, 2, 2, 2, 2},      {"K010", 0, 0, 0, 0, 0},
    };
    for (const Caso& k : casos) {
        const TRegistroEFD* r = RegistroEFD(k.registro);
        ASSERT_NE(r, nullptr) << k.registro;
        EXPECT_EQ(r->NumeroCampos(l010), k.c010) << k.registro;
        EXPECT_EQ(r->NumeroCampos(l011), k.c011) << k.registro;
        EXPECT_EQ(r->NumeroCampos(l012), k.c012) << k.registro;
        EXPECT_EQ(r->NumeroCampos(l013), k.c013) << k.registro;
        EXPECT_EQ(r->NumeroCampos(l014), k.c014) << k.registro;
    }
    // C113's key from 2.0.19 (before it, nine fields and the marker); E310 of 2.0.18 has the FCP
    // totals among the DIFAL fields, and its own names.
    EXPECT_EQ(IndiceCampo("C113", "CHV_DOCe", l010), -1);
    EXPECT_EQ(IndiceCampo("C113", "CHV_DOCe", l011), 9);
    EXPECT_EQ(RegistroEFD("E310")->NomesCampos(l010),
              (std::vector<std::string>{"REG", "IND_MOV_DIFAL", "VL_SLD_CRED_ANT_DIFAL", "VL_TOT_DEBITOS_DIFAL",
                                        "VL_OUT_DEB_DIFAL", "VL_TOT_DEB_FCP", "VL_TOT_CREDITOS_DIFAL", "VL_TOT_CRED_FCP",
                                        "VL_OUT_CRED_DIFAL", "VL_SLD_DEV_ANT_DIFAL", "VL_DEDUCOES_DIFAL", "VL_RECOL",
                                        "VL_SLD_CRED_TRANSPORTAR", "DEB_ESP_DIFAL"}));
    EXPECT_EQ(IndiceCampo("E310", "VL_TOT_DEB_FCP", l010), 5);
    EXPECT_EQ(IndiceCampo("E310", "VL_TOT_DEB_FCP", l011), 13);
    EXPECT_EQ(RegistroEFD("E310")->NomesCampos(l011), RegistroEFD("E310")->NomesCampos(l014));
    EXPECT_EQ(IndiceCampo("D100", "COD_MUN_ORIG", l011), -1);
    EXPECT_EQ(IndiceCampo("D100", "COD_MUN_ORIG", l012), 23);
    EXPECT_EQ(IndiceCampo("C170", "VL_ABAT_NT", l013), 37);
    EXPECT_EQ(RegistroEFD("0200")->NomesCampos(l010).back(), "ALIQ_ICMS");
    EXPECT_EQ(RegistroEFD("0200")->NomesCampos(l011).back(), "CEST");

    // The rows as they are: every block of their layout.
    const std::vector<std::string> c100 = {"C100", "C101", "C110", "C113", "C114", "C115", "C120", "C130", "C140",
                                           "C141", "C160", "C170", "C172", "C190", "C195", "C197"};
    for (const char* codigo : {"010", "011", "012", "013"}) {
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        SCOPED_TRACE(codigo);
        for (const char* r : {"C001", "C100", "C170", "C400", "C500", "C800", "C860", "C990", "D001", "D100", "D101",
                              "D190", "D500", "D990", "E001", "E100", "E110", "E310", "E530", "E990", "G001", "G110",
                              "G125", "G990", "K001", "K100", "K200", "K990", "1001", "1010", "1600", "1990", "H001",
                              "H005", "H010", "H990", "0000", "0150", "0200", "9900"})
            EXPECT_TRUE(RegistroEFD(r)->Existe(l)) << r;
        for (const char* r : {"C855", "C895"})
            EXPECT_FALSE(RegistroEFD(r)->Existe(l)) << r;
        // C116 (from 2.0.4) in every one, C191 in 3.0.1.
        std::vector<std::string> esperados;
        for (const std::string& r : c100) {
            esperados.push_back(r);
            if (r == "C115") esperados.push_back("C116");
            if (r == "C190" && std::string(codigo) == "013") esperados.push_back("C191");
        }
        EXPECT_EQ(RegistroEDescendentes("C100", l), esperados);
    }
    EXPECT_TRUE(RegistroEFD("B001")->Existe(LinhaLeiauteEFD("013")));
    EXPECT_FALSE(RegistroEFD("B001")->Existe(LinhaLeiauteEFD("012")));
}

// The layouts 2.0.4B to 2.0.14: as the rows of 2.0.18 in what the file and the
// inventory take, each with the window's controls of its version; the newer
// rows keep every control.
TEST(LeiautesEFD, TheRowsOfTheLayouts005To009)
{
    struct Caso {
        const char* codigo;
        const char* legenda;
        const char* janela;
        const char* caixa;
        bool valorUnitario, conta, olhaBlocoK, abreGrade;
    };
    const Caso casos[] = {
        {"005", "Escrituração Fiscal Digital - V. 2.0.4B", "F_ExportacaoEFD204B", "CheckBox1", false, false, false, false},
        {"006", "Escrituração Fiscal Digital - V. 2.0.9B", "F_ExportacaoEFD209B", "CheckBox1", false, false, false, false},
        {"007", "Escrituração Fiscal Digital - V. 2.0.11", "F_ExportacaoEFD211", "CheckBox1", true, false, false, false},
        {"008", "Escrituração Fiscal Digital - V. 2.0.13", "F_ExportacaoEFD213", "CheckBox1", true, true, false, true},
        {"009", "Escrituração Fiscal Digital - V. 2.0.14", "F_ExportacaoEFD214", "chkRegistroH010", true, true, true, true},
    };
    const TLeiauteEFD& l010 = LinhaLeiauteEFD("010");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        const TLeiauteEFD* l = LeiauteEFD(k.codigo);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Legenda, k.legenda);
        EXPECT_EQ(l->NomeJanela, k.janela);
        EXPECT_TRUE(l->NomeJanelaEtapas.empty());
        EXPECT_EQ(l->CodVer, std::string("'") + k.codigo + "'");
        EXPECT_EQ(l->Empresas, TEmpresasEFD::Empresa);
        // Block K from 2.0.14, only for a period that asks for it, the run feeding its production, the offal orders apart.
        const bool de009 = std::string(k.codigo) == "009";
        EXPECT_EQ(l->BlocosComRegistros, de009 ? "0CDEGH19K" : "0CDEGH19");
        EXPECT_EQ(l->BlocoKSoQuandoPedido, de009);
        EXPECT_EQ(l->AlimentaProducaoK, de009);
        EXPECT_EQ(l->OrdensDeMiudosAParte, de009);
        EXPECT_TRUE(l->ValidacoesDiferencial.empty());
        EXPECT_FALSE(l->DataBaseSoQuandoVazia || l->DataBaseReaplicaAoSair || l->InventarioComPosse);
        EXPECT_TRUE(l->InventarioFixoPeloBlocoKDoPeriodo && l->TabelaPrecoDaEntrada);
        EXPECT_EQ(l->ContaDoInventarioPelaChave, k.conta);
        // 2.0.18's rules of block C, a cancelled bill without items, up to
        // 2.0.9B the coupons, bills and CF-e only beside invoices, up to 2.0.11
        // the IPI's assessment whatever the activity.
        auto regras = l010.Regras;
        regras["C510"] = "conta_de_saida+nao_cancelada";
        if (std::string(k.codigo) < "007")
            for (const char* r : {"C400", "C500", "C800", "C860"}) regras[r] = "com_c100";
        if (!l->Desde("008")) regras["E500"] = "ipi_em_toda_atividade";
        EXPECT_EQ(l->Regras, regras);
        EXPECT_EQ(l->CaixaEditarItens, k.caixa);
        EXPECT_EQ(l->ComValorUnitario, k.valorUnitario);
        EXPECT_EQ(l->ComContaContabil, k.conta);
        EXPECT_EQ(l->BlocoHOlhaBlocoK, k.olhaBlocoK);
        EXPECT_EQ(l->EditarAbreGrade, k.abreGrade);
    }
    for (const TLeiauteEFD& l : LeiautesEFD()) {
        if (!l.Desde("010")) continue;
        EXPECT_EQ(l.CaixaEditarItens, "chkRegistroH010") << l.Codigo;
        EXPECT_TRUE(l.ComValorUnitario && l.ComContaContabil && l.BlocoHOlhaBlocoK && l.EditarAbreGrade) << l.Codigo;
        EXPECT_FALSE(l.BlocoKSoQuandoPedido || l.AlimentaProducaoK || l.OrdensDeMiudosAParte) << l.Codigo;
    }
}

// The records of 2.0.4B to 2.0.14 as the authority's layouts of 2012 to 2015
// have them: H005 without MOT_INV in 2.0.4B, H010 with VL_ITEM_IR from
// 2.0.14, 1010, D195 and D197 from 2.0.9B (July 2012), 0220 in every one and 0210
// (2016) in none, block K from 2.0.14, no block B; G130 of 8 and G140 of 3 fields;
// the CF-e records (C800 to C890) and C116 (2011) in every one, and none of
// C101 (2016) or C191 (2019).
TEST(RegistrosEFD, RecordsOfTheLayouts005To009)
{
    const auto completo = [](const char* codigo) {
        TLeiauteEFD l = LinhaLeiauteEFD(codigo);
        l.BlocosComRegistros = "0BCDEGHK19";
        return l;
    };
    struct Caso {
        const char* registro;
        int c005, c006, c007, c008, c009;
    };
    const Caso casos[] = {
        {"H005", 3, 4, 4, 4, 4},    {"H010", 10, 10, 10, 10, 11}, {"1010", 0, 10, 10, 10, 10},
        {"0210", 0, 0, 0, 0, 0},    {"0220", 3, 3, 3, 3, 3},      {"G130", 8, 8, 8, 8, 8},
        {"G140", 3, 3, 3, 3, 3},    {"K001", 0, 0, 0, 0, 2},      {"B001", 0, 0, 0, 0, 0},
        {"0002", 0, 0, 0, 0, 0},    {"D195", 0, 3, 3, 3, 3},      {"D197", 0, 8, 8, 8, 8},
        {"C101", 0, 0, 0, 0, 0},    {"C116", 6, 6, 6, 6, 6},      {"C191", 0, 0, 0, 0, 0},
        {"C800", 17, 17, 17, 17, 17}, {"C850", 8, 8, 8, 8, 8},    {"C860", 6, 6, 6, 6, 6},
        {"C890", 8, 8, 8, 8, 8},    {"C113", 9, 9, 9, 9, 9},      {"C100", 29, 29, 29, 29, 29},
        {"D101", 0, 0, 0, 0, 0},    {"E300", 0, 0, 0, 0, 0},      {"E310", 0, 0, 0, 0, 0},
        {"E316", 0, 0, 0, 0, 0},
    };
    const TLeiauteEFD l[] = {completo("005"), completo("006"), completo("007"), completo("008"), completo("009")};
    for (const Caso& k : casos) {
        const TRegistroEFD* r = RegistroEFD(k.registro);
        ASSERT_NE(r, nullptr) << k.registro;
        const int esperados[] = {k.c005, k.c006, k.c007, k.c008, k.c009};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(r->NumeroCampos(l[i]), esperados[i]) << k.registro << " " << l[i].Codigo;
    }
    EXPECT_EQ(RegistroEFD("H010")->NomesCampos(l[4]).back(), "VL_ITEM_IR");
    EXPECT_EQ(RegistroEFD("H005")->NomesCampos(l[1]).back(), "MOT_INV");
}
