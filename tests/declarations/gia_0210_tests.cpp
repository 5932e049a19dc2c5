#include "GiaFixture.h"

#include "declarations/windows/U_ExportacaoNovaGIA0210.h"

using namespace korvo;
using korvo::test::Z15;

namespace {

// SP companies of preference version 0210: 40 and 41 share CNPJ and state
// registration (one group); 42 shares only the CNPJ.
class Gia0210 : public test::GiaTest {
protected:
    void SetUp() override
    {
        GiaTest::SetUp();
        if (!Conn()) return;
        Empresa(40, "SP", "110.042.490.114", ", versao_pref, versao_front_end", ", '0210', '4.01'");
        Empresa(41, "SP", "110.042.490.114", ", versao_pref, versao_front_end", ", '0210', '4.01'");
        Empresa(42, "SP", "110.042.490.990", ", versao_pref, versao_front_end", ", '0210', '4.01'");
        Periodo(400, 40, ", saldo_credor_periodo_anterior", ", 123.46");
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
             " saldo_credor_periodo_anterior) VALUES (401, 40, 'S', '2025-11-01', '2025-11-15', 10.00),"
             " (402, 40, 'S', '2025-11-01', '2025-11-30', 0)");
    }
    std::vector<std::string> Gera0210()
    {
        TF_ExportacaoNovaGIA0210 w;
        w.v_id_apuracao = 400;
        Gera(w, 40);
        EXPECT_TRUE(w.ArquivoGerado());
        return Arquivo();
    }
};

std::string Registro05(const std::string& saldo, const std::string& contagens)
{
    return "05" "110042490114" "11222333000181" "0000000" "01" "202511" "000000" "01" "1" "0" + saldo + Z15 +
           "11222333000181" "0" + Z15 + std::string(32, '0') + "0000" + contagens;
}

} // namespace

TEST_F(Gia0210, GroupNotesSaoPauloCfopRuleAndPreviousBalance)
{
    const std::string saida = ", valor_contabil, base_calculo_icms, valor_icms, valor_icms_outras, vlr_ipi_item";
    Nota(1, 40, 'S', 1, "2025-11-03 10:00:00", 5102, saida, ", 100.00, 100.00, 18.00, 0, 10.00");
    Nota(2, 41, 'S', 1, "2025-11-04 10:00:00", 5102, saida, ", 50.00, 50.00, 9.00, 0, 0");
    Nota(3, 42, 'S', 1, "2025-11-05 10:00:00", 5102, saida, ", 999.00, 999.00, 179.82, 0, 0");
    Nota(4, 40, 'S', 1, "2025-11-06 10:00:00", 5927, saida, ", 30.00, 0, 0, 30.00, 0");
    Nota(5, 40, 'E', 1, "2025-11-07 10:00:00", 1102,
         ", valor_contabil, base_calculo_icms, valor_icms, valor_icms_outras, valor_ipi_outras, valor_icms_st_substituido",
         ", 200.00, 200.00, 36.00, 20.00, 5.00, 3.00");
    Nota(6, 40, 'E', 5, "2025-11-08 10:00:00", 2102, saida, ", 70.00, 70.00, 8.40, 0, 0");
    const std::vector<std::string> linhas = Gera0210();
    ASSERT_EQ(linhas.size(), 5u);
    EXPECT_EQ(linhas[0].substr(18, 12), "0401" "0210" "0001");
    // 123.46 of the principal period and 10.00 of a partial one within it.
    EXPECT_EQ(linhas[1], Registro05("000000000013346", "0003" "0000" "0000" "0000"));
    EXPECT_EQ(linhas[2], "10" "110200" "000000000020000" "000000000020000" "000000000003600" + Z15 + "000000000001500" + Z15 +
                             Z15 + "000000000000300" "000000000000500" "0000");
    EXPECT_EQ(linhas[3], "10" "510200" "000000000015000" "000000000015000" "000000000002700" + Z15 + Z15 + Z15 + Z15 + Z15 +
                             "000000000001000" "0000");
    EXPECT_EQ(linhas[4], "10" "592700" "000000000003000" + Z15 + Z15 + Z15 + "000000000003000" + Z15 + Z15 + Z15 + Z15 + "0000");
}

TEST_F(Gia0210, OccurrencesGroupedWithTheirOwnRefundRowsOnce)
{
    Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, tipo, estorno, efd_gia, dief) VALUES"
         " (1, 'Ressarcimento', 7.30, 'C', 0, 1, 0), (2, 'Só da DIEF', 2.99, 'D', 0, 1, 1), (3, 'Fora da GIA', 2.98, 'D', 0, 0, 0)");
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor) VALUES"
         " (1, 400, 1, 40.00), (2, 400, 1, 60.00), (3, 402, 1, 30.00), (4, 400, 2, 9.00), (5, 400, 3, 8.00)");
    Exec("INSERT INTO korvo_fis.ressarcimento (id_apuracao_icms_item, tipo_tabela, ie, nota_fiscal, valor, codigo_autorizacao) VALUES"
         " (1, 'Q25', '1.1', '1', 10.00, NULL), (2, 'Q25', '2', '2', 20.00, NULL), (2, 'Q26', '3', '3', 5.00, NULL),"
         " (2, 'Q28', NULL, NULL, 7.00, 'X1'), (3, 'Q27', '4', '4', 1.00, NULL)");
    const std::vector<std::string> linhas = Gera0210();
    const std::vector<std::string> esperado = {
        Registro05("000000000013346", "0000" "0002" "0000" "0000"),
        "20" "00730" "000000000010000" "0" + std::string(400, ' ') + "0002" "0001" "0000" "0000",
        "25" "11" "000001" "000000000001000",
        "25" "2" "000002" "000000000002000",
        "26" "3" "000003" "000000000000500",
        "20" "00730" "000000000003000" "1" + std::string(400, ' ') + "0000" "0000" "0001" "0000",
        "27" "4" "000004" "000000000000100",
    };
    ASSERT_EQ(linhas.size(), esperado.size() + 1);
    EXPECT_EQ(std::vector<std::string>(linhas.begin() + 1, linhas.end()), esperado);
}

TEST_F(Gia0210, ExportDeclarationsAndDipamOfTheGroup)
{
    // Two invoices shipped in the month, one without a declaration number.
    Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES (501, 41, 'F'), (502, 40, 'F')");
    Nota(10, 41, 'S', 1, "2025-11-10 10:00:00", 7101, ", valor_contabil", ", 500.00");
    Nota(11, 40, 'S', 1, "2025-11-11 10:00:00", 7101, ", valor_contabil", ", 400.00");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, numero, data_emissao, numero_pedido) VALUES"
         " (10, 41, 10, '2025-11-10', 501), (11, 40, 11, '2025-11-11', 502)");
    Exec("INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, numero_declaracao_exp, data_bl) VALUES"
         " (1, 40, '2512345678-9', '2025-11-12'), (2, 40, NULL, '2025-11-13'), (3, 40, '2599999999-9', '2025-12-02')");
    Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido) VALUES (1, 1, 501), (2, 2, 502), (3, 3, 502)");
    // A transport note with a CT-e and a freight record counts once, under its own city; code 25 from its own source.
    Nota(12, 40, 'S', 1, "2025-11-14 10:00:00", 5353, ", valor_contabil", ", 150.00", ", valor_total", ", 150.00");
    Exec("INSERT INTO korvo_fis.cte (codigo_empresa, sequencial_nota_saida) VALUES (40, 12)");
    Exec("INSERT INTO korvo_pec.frete_ctrc (sequencial_nota_saida_frete, id_cidade_coleta) VALUES (12, 1)");
    Nota(13, 40, 'S', 1, "2025-11-15 10:00:00", 5153, ", valor_contabil", ", 40.00", ", valor_total", ", 40.00");
    const std::vector<std::string> linhas = Gera0210();
    ASSERT_GE(linhas.size(), 4u);
    EXPECT_EQ(linhas[1], Registro05("000000000013346", "0003" "0000" "0002" "0002"));
    EXPECT_EQ(std::vector<std::string>(linhas.end() - 4, linhas.end()),
              (std::vector<std::string>{"30" "23" "10031" "000000000015000", "30" "25" "10031" "000000000004000",
                                        "31" "000000000000000", "31" "000025123456789"}));
}
