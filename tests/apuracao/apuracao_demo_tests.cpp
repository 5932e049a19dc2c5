// The demo month (November 2025 of company 1) assessed by the server steps in
// the order of the run, checked against totals added up from its documents.
#include "core/Exceptions.h"
#include "db/Database.h"
#include "db/Query.h"
#include "support/PgTest.h"

using namespace korvo;
using korvo::test::PgDemoTest;

class ApuracaoDemo : public PgDemoTest {
protected:
    void Passo(const std::string& chamada, bool comEmpresa)
    {
        TQuery q;
        q.SQL().SetText("SELECT " + chamada);
        if (comEmpresa) {
            q.ParamByName("codigo_empresa").SetInteger(1);
            q.ParamByName("p_data_inicio").SetDate(EncodeDate(2025, 11, 1));
            q.ParamByName("p_data_fim").SetDate(EncodeDate(2025, 11, 30));
            q.ParamByName("p_id_apuracao_parcial").SetInteger(0);
        }
        q.ParamByName("p_id_apuracao_icms").SetInteger(2);
        q.Open();
    }

    void Apurar()
    {
        Passo("pkg_apuracao_icms.apurar_feef(:codigo_empresa, :p_data_inicio, :p_data_fim, :p_id_apuracao_icms, "
              ":p_id_apuracao_parcial, 1)", true);
        Passo("pkg_apuracao_icms.apurar_fundersul(:codigo_empresa, :p_data_inicio, :p_data_fim, :p_id_apuracao_icms, "
              ":p_id_apuracao_parcial, 1)", true);
        Passo("pkg_apuracao_icms.apurar_fundeinfra(:codigo_empresa, :p_data_inicio, :p_data_fim, :p_id_apuracao_icms, "
              ":p_id_apuracao_parcial, NULL)", true);
        Passo("pkg_apuracao_icms_st.apurar_icms_st(:p_id_apuracao_icms)", false);
        Passo("pkg_apuracao_difal.apurar_difal(:p_id_apuracao_icms)", false);
        Passo("pkg_apuracao_icms.gerar_apuracao_icms(:codigo_empresa, :p_data_inicio, :p_data_fim, :p_id_apuracao_icms, "
              ":p_id_apuracao_parcial, 1)", true);
    }

    std::string Valores(const std::string& colunas, const std::string& resto)
    {
        return Scalar("SELECT concat_ws('|', " + colunas + ") " + resto);
    }
};

TEST_F(ApuracaoDemo, DocumentsOfTheMonthReachTheViews)
{
    EXPECT_EQ(Scalar("SELECT count(DISTINCT id_nota_fiscal) || ' ' || count(*) FROM korvo_fis.v_nota_saida_icms "
                     "WHERE data_emissao >= '01/11/2025' AND data_emissao < '01/12/2025'"), "19 24");
    EXPECT_EQ(Scalar("SELECT count(DISTINCT id_nota_fiscal) || ' ' || count(*) FROM korvo_fis.v_nota_entrada_icms "
                     "WHERE data_emissao >= '01/11/2025' AND data_emissao < '01/12/2025'"), "15 16");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.v_nota_entrada_icms WHERE sequencial_item_entrada IS NULL"), "0");
    EXPECT_EQ(Scalar("SELECT substr(pkg_apuracao_icms.BuscaVersaoEFDFiscal(data_inicial), 1, 3) "
                     "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "019");
}

// ICMS debited by the valid sales: 810.00 + 480.60, 669.60, 702.00, 1320.00,
// 614.40 + 219.60, 24.43, 23.76 + 25.13, 621.00 + 417.60, 705.60, 446.40,
// 6.97, 1080.00 + 351.00, 295.68 (the cancelled 1584.00 left out), and the
// freight of CT-e 7101, 84.00: 8897.77. Credited by the entries of the month:
// 2700.00 + 1344.00, 1584.00, 52.80, 76.80, 8.38, 1824.00, 531.00 and the
// freight taken on CT-e 45021, 84.00: 8204.98 (the purchase entered on 1
// December, the cancelled one and the scale, credited by the CIAP, left out).
// Entries: other debits 25, credit reversal 10, other credits (CIAP) 40,
// deductions 15; October's credit 150. D = 8932.77, C = 8394.98, balance
// 537.79, to pay 522.79.
TEST_F(ApuracaoDemo, OwnIcmsOfTheMonth)
{
    Apurar();
    EXPECT_EQ(Valores("valor_saida, valor_entrada, estorno_credito, estorno_debito, saldo_credor_periodo_anterior, "
                      "deducao, total_debito, total_credito, saldo_devedor, imposto_recolher, saldo_credor_transportar",
                      "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"),
              "8897.77|8204.98|10.00|0.00|150.00|15.00|8932.77|8394.98|537.79|522.79|0.00");
    // IPI: 450 + 267 + 1100 + 345 + 348 + 588 = 3098 against 1125 + 560 + 44 + 760
    // = 2489, other credits 5 and October's 30: 574 to pay. Extra-assessment 12.
    EXPECT_EQ(Valores("valor_imposto_ipi_debito, valor_imposto_ipi_credito, total_credito_imposto_ipi, "
                      "imposto_recolher_ipi, debitos_extra_apuracao",
                      "FROM pkg_apuracao_icms.resumo_apuracao('01/11/2025', '30/11/2025', 1, 2)"),
              "3098.00|2489.00|2524.00|574.00|12.00");
}

// ST retained: SP 280.80 + 140.40 = 421.20; MG 841.54 + 692.19 = 1533.73,
// less the return of 105.19.
TEST_F(ApuracaoDemo, IcmsStPerUf)
{
    Apurar();
    EXPECT_EQ(Scalar("SELECT string_agg(concat_ws('|', uf, valor_saida, valor_devolucao_icms_st, total_debito, "
                     "total_credito, imposto_recolher), ' ' ORDER BY uf) "
                     "FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2"),
              "MG|1533.73|105.19|1533.73|105.19|1428.54 SP|421.20|0.00|421.20|0.00|421.20");
}

// DIFAL to BA 41.88 + 11.95 = 53.83 less October's credit 5.00; FCP to BA
// 6.98 + 1.99. DIFAL to RJ 15.84 + 16.75 = 32.59 less the return's 5.58; FCP
// 3.96 + 4.19 = 8.15 less 1.40.
TEST_F(ApuracaoDemo, DifalAndFcpPerUf)
{
    Apurar();
    EXPECT_EQ(Scalar("SELECT string_agg(concat_ws('|', uf || origem, total_debito, total_credito, imposto_recolher), "
                     "' ' ORDER BY uf, origem) FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 2"),
              "BAD|53.83|5.00|48.83 BAF|8.97|0.00|8.97 RJD|32.59|5.58|27.01 RJF|8.15|1.40|6.75");
}

TEST_F(ApuracaoDemo, ClosedOctoberCannotBeAssessedAgain)
{
    TQuery q;
    q.SQL().SetText("SELECT pkg_apuracao_icms.gerar_apuracao_icms(1, '01/10/2025', '31/10/2025', :id, 0, 1)");
    q.ParamByName("id").SetInteger(1);
    EXPECT_THROW(q.Open(), EDatabaseError);
}
