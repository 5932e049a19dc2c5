// Blocks D, E, G, H and 1 of the layouts 2.0.4B to 2.0.14 ("005" to "009"):
// each layout's month with transport documents, ICMS-ST in two states, IPI
// with adjustments, CIAP, an inventory in two warehouses and an export.
#include "EfdBlocosTeste.h"
#include "db/Query.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace korvo;
using test::Textos;

namespace {

const char* const kLeiautes[] = {"005", "006", "007", "008", "009"};

class Leiautes005a009 : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        caminho_ = temporaria_.Arquivo(std::string("efd_005a009_") + info->name() + "_" + DbName() + ".txt");
        // The month assessed as the period window's "Apurar" does, closed as "Fechar" stores it.
        test::ApuracaoDoMes(Conn());
        test::FechamentoDoMes(Conn());
        Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // November of company 1 in the layout's row, with the inventory of the period's end.
    std::string Gerar(const std::string& codigo)
    {
        TGeradorEFD g(CatalogoEFD(codigo));
        test::NovembroDoDemo(g, caminho_);
        g.Opcoes.GerarBlocoH = true;
        g.Opcoes.DataBase = EncodeDate(2025, 11, 30);
        g.Opcoes.ValorUnitario = 1;
        EXPECT_TRUE(g.Executar().ArquivoGerado) << codigo;
        const std::string bruto = test::ReadFile(caminho_);
        std::remove(caminho_.c_str());
        return bruto;
    }
    // The file passing the content check in its layout. Documents added after the stored
    // assessment (and, while block C is not written, the documents' totals) leave E110 unchecked.
    test::TConferenciaEFD Conferido(const std::string& codigo, bool apuracaoDoMes = false)
    {
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        test::TConferenciaEFD c(Gerar(codigo), [&l](const std::string& reg) {
            const TRegistroEFD* r = RegistroEFD(reg);
            return r ? r->NomesCampos(l) : std::vector<std::string>();
        });
        std::string erros;
        for (const std::string& e : c.Erros()) {
            // Without block C block 0 declares the codes of its documents for nothing.
            if (!l.EscreveBloco('C') && e.find("which no record names") != std::string::npos) continue;
            if ((l.EscreveBloco('C') && apuracaoDoMes) || e.find("(E110)") == std::string::npos) erros += "\n  " + e;
        }
        EXPECT_EQ(erros, "") << codigo;
        return c;
    }
    // The file read by the content check, as it is.
    test::TConferenciaEFD Le(const std::string& codigo)
    {
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        return test::TConferenciaEFD(Gerar(codigo), [&l](const std::string& reg) {
            const TRegistroEFD* r = RegistroEFD(reg);
            return r ? r->NomesCampos(l) : std::vector<std::string>();
        });
    }
    // The lines of a record under each line of another, in file order, up to the next line of that other.
    static std::vector<size_t> PorLinha(const test::TConferenciaEFD& c, const std::string& pai, const std::string& filho,
                                        int campo = 0, const std::string& valor = "")
    {
        std::vector<size_t> r;
        bool dentro = false;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (l.Reg() == pai) {
                dentro = campo == 0 || l.Campo(campo) == valor;
                if (dentro) r.push_back(0);
            } else if (l.Reg()[0] != pai[0]) {
                dentro = false;
            } else if (dentro && l.Reg() == filho) {
                ++r.back();
            }
        }
        return r;
    }

    // An export invoice shipped in November: its sale note 1004 of a finished order.
    void Exportacao()
    {
        test::ExportacaoDoMes(Conn(), "2025-12-02");
        Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, exportacao_indireta) "
             "VALUES (1, 1, 500, 0)");
    }
    // The beans in a second warehouse too, as many and at the same cost as in the first.
    void FeijaoEmDoisDepositos()
    {
        Exec("INSERT INTO korvo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao, terceiros, "
             "id_entidade_relacionada) VALUES (3, 1, 'Depósito da filial', 0, NULL)");
        Exec("INSERT INTO korvo_mat.estoque (codigo_material, codigo_almoxarifado) VALUES (2, 3)");
        Exec("INSERT INTO korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, "
             "tipo_movimento, quantidade, valor_total) VALUES (2, 3, '2025-11-04', 'E', 2000, 11200.00), "
             "(2, 3, '2025-11-18', 'S', 700, 3920.00)");
    }
    // The month of the tests: transport documents, an export and the second warehouse.
    void Mes()
    {
        test::DocumentosDeTransporte(Conn());
        Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = NULL, codigo_produto = 'P005', codigo_material = 5 "
             "WHERE id_nota_fiscal BETWEEN 201 AND 206 AND codigo_produto IS NULL");
        Exportacao();
        FeijaoEmDoisDepositos();
    }

    std::string caminho_;
};

} // namespace

// Each layout's month: every block but C (and K) with its records, in its
// layout's fields; no D101 nor DIFAL (E300 to E316) before 2.0.18; 1010
// from 2.0.9B; the IPI assessment in every one of these layouts; two
// substitution states, the CIAP with its documents, the export with its note.
TEST_F(Leiautes005a009, EachLayoutsMonthPassesTheContentCheck)
{
    Mes();
    const std::string estados =
        Scalar("SELECT count(DISTINCT uf) FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2");
    ASSERT_GE(std::stoi(estados), 2);
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        const test::TConferenciaEFD c = Conferido(codigo);
        const auto por = c.PorRegistro();
        auto tem = [&](const char* r) { return por.count(r) ? por.at(r) : 0; };
        for (const char* r : {"D100", "D130", "D160", "D162", "D190", "D500", "D510", "D590", "E100", "E110", "E111",
                              "E116", "E200", "E210", "E250", "E500", "E510", "E520", "G110", "G125", "G130", "G140",
                              "H005", "H010", "1100", "1105"})
            EXPECT_GT(tem(r), 0) << r;
        for (const char* r : {"D101", "E300", "E310", "E311", "E316"}) EXPECT_EQ(tem(r), 0) << r;
        EXPECT_EQ(tem("D195") > 0, l.Desde("006"));
        EXPECT_EQ(tem("1010"), l.Desde("006") ? 1 : 0);
        EXPECT_EQ(std::to_string(tem("E200")), estados);
        EXPECT_EQ(tem("E210"), tem("E200"));
        // The documents of the file, among them the voided CT-e numbers.
        EXPECT_EQ(tem("D100"), 4);
        // Every line has its layout's fields.
        for (const test::TLinhaEFD& x : c.Linhas()) {
            const TRegistroEFD* r = RegistroEFD(x.Reg());
            ASSERT_NE(r, nullptr) << x.Reg();
            if (!r->AteMarcador && std::string("DEGH1").find(x.Reg()[0]) != std::string::npos) {
                EXPECT_EQ(static_cast<int>(x.campos.size()), r->NumeroCampos(l)) << "line " << x.numero << " " << x.Reg();
            }
        }
    }
}

// The files of one month in neighbouring layouts differ only where the
// tables say, each difference with the records its counts move in block 9.
TEST_F(Leiautes005a009, NeighbouringLayoutsDifferOnlyWhereTheTablesSay)
{
    Mes();
    std::map<std::string, std::vector<std::string>> arquivo;
    for (const char* codigo : {"005", "006", "007", "008", "009", "010"}) arquivo[codigo] = test::Textos(Conferido(codigo));
    const auto diferentes = [&](const char* a, const char* b) { return test::RegistrosQueFaltam(arquivo[a], arquivo[b]); };
    using S = std::set<std::string>;
    // 2.0.9B: MOT_INV of H005, 1010, D195 and D197 with the observations 0460 adds
    // to those of C195 (the CF-e, C800 and C850, is in both, as in the Guia from 2.0.4);
    // D100's IND_FRT on the table of July 2012.
    EXPECT_EQ(diferentes("006", "005"), (S{"0000", "0460", "0990", "1010", "1990", "9900:0460", "9900:1010", "9900:9900",
                                          "9900:D195", "9900:D197", "9990", "9999", "D100", "D195", "D197", "D990", "H005"}));
    EXPECT_EQ(diferentes("005", "006"), (S{"0000", "0990", "1990", "9900:0460", "9900:9900", "9990", "9999", "D100",
                                          "D990", "H005"}));
    // 2.0.11: the version alone. H010's account, which 2.0.10 requires of every profile and 2.0.13 of
    // profiles A and B (the demo's is A), is the company's inventory account declared in 0500 in both
    // (C100's VL_MERC is the summed items in both; the unit value basis is the run's average cost in both).
    EXPECT_EQ(diferentes("007", "006"), (S{"0000"}));
    EXPECT_EQ(diferentes("006", "007"), (S{"0000"}));
    // 2.0.13: E111's own codes; 0205's COD_ANT_ITEM optional from 2.0.14.
    EXPECT_EQ(diferentes("008", "007"), (S{"0000", "0205", "E111"}));
    EXPECT_EQ(diferentes("007", "008"), (S{"0000", "0205", "E111"}));
    // 2.0.14: H010's VL_ITEM_IR (a line per owner in both; block K only for a period that asks for it);
    // from Guia 2.0.16 the NF-e's and CT-e's series in three positions.
    EXPECT_EQ(diferentes("009", "008"), (S{"0000", "C100", "D100", "H010"}));
    // 2.0.18, in the blocks built here: the CT-e's interstate line, the DIFAL.
    const auto dos = [&](const std::set<std::string>& s) {
        std::set<std::string> r;
        for (const std::string& x : s)
            if (std::string("DEGH1").find(x[0]) != std::string::npos) r.insert(x);
        return r;
    };
    EXPECT_EQ(dos(diferentes("010", "009")), (S{"D101", "D990", "E300", "E310", "E316", "E990"}));
    EXPECT_EQ(dos(diferentes("009", "010")), (S{"D990", "E990"}));
}

// The adjustment codes of E111 and E220 by layout: up to 2.0.11 the state
// and a suffix of the history's type and reversal, 2.0.13 the entry's own in
// E111 and the substitution row's state in E220, 2.0.14 the entry's own in both.
TEST_F(Leiautes005a009, AdjustmentCodesByLayout)
{
    const std::string uf = Scalar("SELECT uf FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    const std::string st = Scalar("SELECT id_apuracao_icms_st FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2 "
                                  "AND uf <> '" + uf + "' ORDER BY uf LIMIT 1");
    const std::string ufSt = Scalar("SELECT uf FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms_st = " + st);
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item (id_apuracao_icms_st_item, id_apuracao_icms_st, id_historico_icms, "
         "valor, codigo_ajuste) VALUES (901, " + st + ", 3, 4.00, '" + ufSt + "129001')");
    // The state's balance with that credit, as its assessment gives it.
    Exec("UPDATE korvo_fis.apuracao_icms_st SET saldo_devedor = saldo_devedor - 4, imposto_recolher = imposto_recolher - 4 "
         "WHERE id_apuracao_icms_st = " + st);
    struct Caso {
        const char* leiaute;
        std::set<std::string> e111;
        std::string e220;
    };
    const Caso casos[] = {
        {"005", {uf + "009999", uf + "019999", uf + "029999", uf + "049999"}, uf + "129999"},
        {"007", {uf + "009999", uf + "019999", uf + "029999", uf + "049999"}, uf + "129999"},
        {"008", {"SP000207", "SP010305", "SP020708", "SP040899"}, ufSt + "129999"},
        {"009", {"SP000207", "SP010305", "SP020708", "SP040899"}, ufSt + "129001"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        const test::TConferenciaEFD c = Conferido(k.leiaute, true);
        std::set<std::string> e111;
        for (const test::TLinhaEFD* l : c.DoRegistro("E111")) e111.insert(l->Campo(2));
        EXPECT_EQ(e111, k.e111);
        std::vector<std::string> e220;
        for (const test::TLinhaEFD* l : c.DoRegistro("E220")) e220.push_back(l->Campo(2));
        EXPECT_EQ(e220, std::vector<std::string>{k.e220});
    }
}

// An establishment of another activity (IND_ATIV 1) has the IPI assessment
// up to 2.0.11, and none from 2.0.13.
TEST_F(Leiautes005a009, IpiAssessmentOfAnotherActivityByLayout)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET atividade_preponderante = 1 WHERE id_apuracao_icms = 2");
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo, true);
        const bool comIpi = !LinhaLeiauteEFD(codigo).Desde("008");
        for (const char* r : {"E500", "E520"}) EXPECT_EQ(c.DoRegistro(r).size(), comIpi ? 1u : 0u) << r;
    }
}

// A document that brought in two assets: up to 2.0.9B the G130 of each lists
// both items; from 2.0.11 each its own.
TEST_F(Leiautes005a009, ItemsOfADocumentOfTwoAssetsByLayout)
{
    // The scale's purchase (NF-e 5203) with a second item, the second scale.
    Exec("CREATE TEMP TABLE segundo AS SELECT * FROM korvo_nfe.item_nota WHERE id_item_nota = 9603; "
         "UPDATE segundo SET id_item_nota = 9027, numero_item = 2; "
         "INSERT INTO korvo_nfe.item_nota SELECT * FROM segundo; "
         "INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota) "
         "VALUES (9027, 9603, 8, 9027)");
    Exec("UPDATE korvo_nfe.nota_fiscal SET valor_total = valor_total + (SELECT valor_contabil FROM korvo_nfe.item_nota "
         "WHERE id_item_nota = 9027) WHERE id_nota_fiscal = (SELECT id_nota_fiscal FROM korvo_nfe.item_nota "
         "WHERE id_item_nota = 9027)");
    const std::string nota = "(SELECT id_nota_fiscal FROM korvo_nfe.item_nota WHERE id_item_nota = 9603)";
    const std::string outro = "9027";
    Exec("INSERT INTO korvo_fis.bem (id_bem, codigo_empresa, codigo_bem, descricao, id_categoria, codigo_objeto_custo, "
         "observacao_local, vida_util, data_aquisicao, valor_original_ciap, sequencial_item_entrada) VALUES "
         "(13, 1, 'BAL-003', 'Segunda balança', 1, 'ADM01', 'Pátio de carga', 10, '2025-11-10', 100.00, " + outro + ")");
    Exec("INSERT INTO korvo_fis.conta_corrente_ciap (id_conta_corrente_ciap, id_bem, data_referencia, numero_parcela, "
         "valor_parcela, ativo) VALUES (13, 13, '2025-11-30', 1, 2.08, 1)");
    for (const char* codigo : {"006", "007"}) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo);
        const std::string numero = Scalar("SELECT SUBSTR(CAST(documento AS varchar), 1, 9) FROM korvo_nfe.nota_fiscal "
                                          "WHERE id_nota_fiscal = " + nota);
        const size_t itens = std::string(codigo) == "006" ? 2u : 1u;
        EXPECT_EQ(PorLinha(c, "G130", "G140", 6, numero), (std::vector<size_t>{itens, itens}));
    }
}

// A period with nothing due: up to 2.0.11 its E116 line says so, from 2.0.13 it has none.
TEST_F(Leiautes005a009, ObligationOfAPeriodWithNothingDueByLayout)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET imposto_recolher = 0 WHERE id_apuracao_icms = 2");
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Le(codigo);
        // The period's own line, of its revenue code (the rate difference's follows with its own).
        const std::string receita = Scalar("SELECT codigo_receita_efd FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2");
        std::vector<std::string> valores;
        for (const test::TLinhaEFD* l : c.DoRegistro("E116"))
            if (l->Campo(5) == receita) valores.push_back(l->Campo(3));
        EXPECT_EQ(valores, LinhaLeiauteEFD(codigo).Desde("008") ? std::vector<std::string>{} : std::vector<std::string>{"0,00"});
    }
}

// An asset written off before the period with an instalment in it: up to
// 2.0.9B its balance is listed (0300 declares it, G110 adds its instalment), from 2.0.11 not.
TEST_F(Leiautes005a009, BalanceOfAnAssetWrittenOffBeforeThePeriodByLayout)
{
    Exec("UPDATE korvo_fis.bem SET data_baixa = '2025-10-15' WHERE id_bem = 11");
    for (const char* codigo : {"006", "007"}) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo);
        const bool lista = std::string(codigo) == "006";
        std::vector<std::string> bens;
        double parcelas = 0;
        for (const test::TLinhaEFD* l : c.DoRegistro("G125")) {
            bens.push_back(l->Campo(2));
            parcelas += l->Valor(10);
        }
        EXPECT_EQ(std::count(bens.begin(), bens.end(), "EMP-001"), lista ? 1 : 0);
        ASSERT_EQ(c.DoRegistro("G110").size(), 1u);
        EXPECT_NEAR(c.DoRegistro("G110").front()->Valor(5), parcelas, 0.001);  // SOM_PARC
        EXPECT_NEAR(parcelas, lista ? 43.98 : 23.98, 0.001);
    }
}

// The export by layout: up to 2.0.11 dated by its bill of lading; from 2.0.13
// by the period's choice (the registration date here, in December: none).
TEST_F(Leiautes005a009, ExportDateByLayout)
{
    Exportacao();
    Exec("UPDATE korvo_fis.apuracao_icms SET utiliza_data_averbacao_1100 = 1 WHERE id_apuracao_icms = 2");
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo, true);
        EXPECT_EQ(c.DoRegistro("1100").size(), LinhaLeiauteEFD(codigo).Desde("008") ? 0u : 1u);
    }
}

// The Decided cases, each built by hand, in every layout of the five.
// An entry's D100 carries its non-taxed value (in 2.0.18 none).
TEST_F(Leiautes005a009, NonTaxedValueOfAnEntryTransportDocument)
{
    test::DocumentosDeTransporte(Conn());
    Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = NULL, codigo_produto = 'P005', codigo_material = 5 "
         "WHERE id_nota_fiscal BETWEEN 201 AND 206 AND codigo_produto IS NULL");
    Exec("UPDATE korvo_nfe.item_nota SET valor_icms_isentas = 15.25 WHERE id_item_nota = 2041");
    for (const char* codigo : {"005", "007", "009", "010"}) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo);
        std::vector<std::string> vlNt;
        for (const test::TLinhaEFD* l : c.DoRegistro("D100"))
            if (l->Campo(2) == "0") vlNt.push_back(l->Campo(21));
        EXPECT_EQ(vlNt, std::vector<std::string>{std::string(codigo) == "010" ? "0,00" : "15,25"});
    }
}

// E510 adds up every item of a CFOP and IPI code, two of equal totals
// included, as the views hold them.
TEST_F(Leiautes005a009, E510AddsUpEveryItem)
{
    // Two documents of one CFOP and IPI code with the same total: sales 1001
    // and 1010 (5101, IPI 50), rice of the first moved to the second with its
    // taxes, so that each document adds up and the month's sums stay.
    Exec("UPDATE korvo_nfe.item_nota SET valor_unitario = 21.90, total_item = 4380.00, valor_contabil = 4818.00, "
         "base_calculo_icms = 4380.00, valor_icms = 788.40, base_calculo_ipi = 4380.00, vlr_ipi_item = 438.00 "
         "WHERE id_item_nota = 1");
    Exec("UPDATE korvo_nfe.item_nota SET valor_unitario = 23.80, total_item = 3570.00, valor_contabil = 3927.00, "
         "base_calculo_icms = 3570.00, valor_icms = 642.60, base_calculo_ipi = 3570.00, vlr_ipi_item = 357.00 "
         "WHERE id_item_nota = 13");
    Exec("UPDATE korvo_nfe.nota_fiscal SET valor_total = 7755.00 WHERE id_nota_fiscal IN (1, 10)");
    ASSERT_EQ(Scalar("SELECT count(DISTINCT id_nota_fiscal) || ' ' || count(DISTINCT cfop) || ' ' || count(DISTINCT cst_ipi) "
                     "FROM korvo_fis.v_nota_saida_icms WHERE id_nota_fiscal IN (1, 10) AND vlr_ipi_item > 0 "
                     "AND valor_total = 7755.00"),
              "2 1 1");
    const std::string soma =
        "SELECT REPLACE(TO_CHAR(TRUNC(SUM(x.v), 2), 'FM9999999999999990.00'), '.', ',') FROM ("
        "SELECT n.valor_contabil v, n.cfop, n.cst_ipi FROM korvo_fis.v_nota_saida_icms n WHERE n.codigo_empresa = 1 "
        "AND n.registro_efd = 'C100' AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G') "
        "AND n.data_emissao >= '2025-11-01' AND n.data_emissao < '2025-12-01' "
        "UNION ALL SELECT n.valor_contabil, n.cfop, n.cst_ipi FROM korvo_fis.v_nota_entrada_icms n WHERE n.codigo_empresa = 1 "
        "AND n.registro_efd = 'C100' AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G') "
        "AND GREATEST(n.data_saida_entrada, n.data_emissao) >= '2025-11-01' "
        "AND GREATEST(n.data_saida_entrada, n.data_emissao) < '2025-12-01') x "
        "WHERE TO_CHAR(x.cfop, 'FM0000') = '";
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo, true);
        ASSERT_FALSE(c.DoRegistro("E510").empty());
        for (const test::TLinhaEFD* l : c.DoRegistro("E510"))
            EXPECT_EQ(l->Campo(4), Scalar(soma + l->Campo(2) + "' AND x.cst_ipi = '" + l->Campo(3) + "'"))
                << l->Campo(2) << " " << l->Campo(3);
    }
}

// E520's other credits keep their value when the reversal column is empty.
TEST_F(Leiautes005a009, OtherIpiCreditsWithoutReversals)
{
    Exec("UPDATE korvo_fis.apuracao_ipi SET estorno_debito = NULL, estorno_credito = NULL, valor_entrada = 2494, "
         "imposto_recolher = 569 WHERE id_apuracao_ipi = 2");
    const std::string creditos = Scalar("SELECT REPLACE(TO_CHAR(SUM(i.valor), 'FM9990.00'), '.', ',') "
                                        "FROM korvo_fis.apuracao_ipi_item i JOIN korvo_fis.historico_ipi h "
                                        "ON h.id_historico_ipi = i.id_historico_ipi WHERE i.id_apuracao_ipi = 2 AND h.tipo = 'C'");
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Le(codigo);
        ASSERT_EQ(c.DoRegistro("E520").size(), 1u);
        EXPECT_EQ(c.DoRegistro("E520").front()->Campo(6), creditos);  // VL_OC_IPI
        EXPECT_EQ(c.DoRegistro("E520").front()->Campo(5), "0,00");    // VL_OD_IPI
    }
}

// E210 for each substitution row of a state, also for two of one state and
// for one without state beside the state's own.
TEST_F(Leiautes005a009, SubstitutionRowsOfOneStateEachWithItsE210)
{
    // The host's table takes them; this database's would not.
    Exec("ALTER TABLE korvo_fis.apuracao_icms_st DROP CONSTRAINT apuracao_icms_st_uf, ALTER COLUMN uf DROP NOT NULL");
    Exec("INSERT INTO korvo_fis.apuracao_icms_st (id_apuracao_icms_st, id_apuracao_icms, uf, valor_saida, "
         "saldo_devedor, imposto_recolher, id_tabela_obrigacao_icms) "
         "SELECT 9001, 2, s.uf, 7.00, 7.00, 7.00, 9 FROM korvo_fis.apuracao_icms_st s WHERE s.id_apuracao_icms = 2 "
         "ORDER BY s.uf LIMIT 1");
    Exec("INSERT INTO korvo_fis.apuracao_icms_st (id_apuracao_icms_st, id_apuracao_icms, uf, valor_saida, "
         "saldo_devedor, imposto_recolher, id_tabela_obrigacao_icms) VALUES (9002, 2, NULL, 3.00, 3.00, 3.00, 9)");
    const std::string linhas = Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2");
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Le(codigo);
        EXPECT_EQ(std::to_string(c.DoRegistro("E200").size()), linhas);
        EXPECT_EQ(PorLinha(c, "E200", "E210"), std::vector<size_t>(c.DoRegistro("E200").size(), 1u));
        std::vector<std::string> devidos;
        for (const test::TLinhaEFD* e : c.DoRegistro("E210")) devidos.push_back(e->Campo(13));  // VL_ICMS_RECOL_ST
        EXPECT_NE(std::find(devidos.begin(), devidos.end(), "7,00"), devidos.end());
        EXPECT_NE(std::find(devidos.begin(), devidos.end(), "3,00"), devidos.end());
    }
}

// H010 counts the stock of each warehouse, two of equal quantity and value
// included, and keeps a material without status.
TEST_F(Leiautes005a009, InventoryOfEveryWarehouseAndOfMaterialsWithoutStatus)
{
    FeijaoEmDoisDepositos();
    Exec("UPDATE korvo_mat.material SET situacao = NULL WHERE codigo_material = 1");
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo, true);
        std::map<std::string, std::string> qtd;
        for (const test::TLinhaEFD* h : c.DoRegistro("H010")) qtd[h->Campo(2)] = h->Campo(4);
        EXPECT_EQ(qtd["P002"], "2600,000");  // 1300 in each warehouse
        EXPECT_EQ(qtd["P001"], "2000,000");
    }
}

// The olive oil the general warehouse of entity 6 holds for the company is a
// line of its own in every layout, as every Guia codes it: IND_PROP 1 and the
// holder in COD_PART, declared in 0150; the rest of it the company's own, in
// its hands (IND_PROP 0, no participant).
TEST_F(Leiautes005a009, AnItemAThirdPartyHoldsIsAnH010LineOfItsOwn)
{
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Conferido(codigo, true);
        std::vector<std::string> azeite;
        for (const test::TLinhaEFD* h : c.DoRegistro("H010"))
            if (h->Campo(2) == "P004") azeite.push_back(h->Campo(4) + "|" + h->Campo(7) + "|" + h->Campo(8));
        EXPECT_EQ(azeite, (std::vector<std::string>{"320,000|0|", "100,000|1|6"}));
        std::set<std::string> participantes;
        for (const test::TLinhaEFD* p : c.DoRegistro("0150")) participantes.insert(p->Campo(2));
        EXPECT_EQ(participantes.count("6"), 1u);
    }
}

// 1105 lists the export's notes of the company and the period only.
TEST_F(Leiautes005a009, ExportNotesOfTheCompanyAndPeriodOnly)
{
    Exportacao();
    // The same order's notes of October and of another company (20).
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria, "
         "numero_pedido) VALUES (9901, 1, '1', 9901, '2025-10-20', 1, 500), (9902, 20, '1', 9902, '2025-11-20', 1, 500)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
         "registro_efd, categoria, valor_total) SELECT 9900 + k, e, 'S', 9900 + k, 1, '55', '1', 9900 + k, d, d, 'A', "
         "'00', 'P', '1', 'C100', 1, 10 FROM (VALUES (1, 1, TIMESTAMP '2025-10-20 10:00'), "
         "(2, 20, TIMESTAMP '2025-11-20 10:00')) v (k, e, d)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
         "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) "
         "SELECT 99000 + k, 9900 + k, 1, 1, 'P001', 'Arroz', 'PCT', 1, 10, 10, 10, 7101, '041' FROM generate_series(1, 2) k");
    const std::string esperadas = Scalar("SELECT count(*) FROM korvo_fis.v_nota_saida_icms n JOIN korvo_mat.nota_saida s "
                                         "ON s.sequencial_nota = n.sequencial_nota WHERE s.sequencial_nota = 4");
    for (const char* codigo : kLeiautes) {
        SCOPED_TRACE(codigo);
        const test::TConferenciaEFD c = Le(codigo);
        ASSERT_EQ(c.DoRegistro("1100").size(), 1u);
        std::set<std::string> notas;
        for (const test::TLinhaEFD* l : c.DoRegistro("1105")) notas.insert(l->Campo(4));
        EXPECT_EQ(notas, std::set<std::string>{"1004"});
        EXPECT_EQ(std::to_string(c.DoRegistro("1105").size()), esperadas);
    }
}
