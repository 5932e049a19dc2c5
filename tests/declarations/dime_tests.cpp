// The DIME of Santa Catarina: records against lines built by hand from the
// layout, the refusals before the file, and the window's typed quadros.
#include "declarations/windows/U_ExportacaoDIME.h"
#include "declarations/engine/U_MesDeclaracao.h"
#include "core/Exceptions.h"
#include "support/Files.h"
#include "support/Layout.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "PlanoDeclaracaoTeste.h"

#include <QAbstractItemDelegate>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QComboBox>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <fstream>

using namespace korvo;
using namespace korvo::test;

namespace {

const std::string Z17(17, '0');

std::string Pad(const std::string& t, size_t n) { return t + std::string(n - QString::fromStdString(t).size(), ' '); }
// An amount in cents as the 17 digits of the layout.
std::string A(long long centavos)
{
    char b[32];
    std::snprintf(b, sizeof b, "%017lld", centavos);
    return b;
}

std::vector<std::string> LinhasDe(const std::string& bytes)
{
    EXPECT_TRUE(bytes.empty() || bytes.compare(bytes.size() - 2, 2, "\r\n") == 0) << "a line without CR LF";
    return Linhas(bytes);
}

class DimeTest : public PgTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgTest::SetUp();
        if (!Conn()) return;
        DialogService::Instance().Reset();
        arquivo = temporaria_.Arquivo("dime_" + DbName() + ".txt");
        std::remove(arquivo.c_str());
        Exec("INSERT INTO korvo_mat.estado (uf, nome, codigo_ibge) VALUES ('SC', 'Santa Catarina', 42), ('SP', 'São Paulo', 35)");
        Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, uf, tipo_entidade) VALUES"
             " (1, 1, 'Cliente Paulista', 'SP', NULL), (2, 2, 'Consumidor Catarinense', 'SC', 'F')");
        Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) VALUES"
             " (1, 'Empresa Catarinense Ltda', '22.333.444/0001-81', '251.234.568', 'SC')");
        Exec("INSERT INTO korvo_fis.configuracao_exercicio (codigo_empresa, ano, contador_nome, contador_cpf, data_inicio,"
             " data_final) VALUES (1, 2025, 'Ana Contadora', '123.456.789-09', '2025-01-01', '2025-12-31'),"
             " (1, 2024, 'Contador Antigo', '987.654.321-00', '2024-01-01', '2024-12-31')");
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano,"
             " mes, data_fechamento, valor_saida, total_debito, valor_entrada, total_credito, imposto_recolher,"
             " saldo_devedor) VALUES (1, 1, 'P', '2025-11-01', '2025-11-30', 2025, 11, '2025-12-05', 900, 900, 300, 300,"
             " 600, 600)");
        g.Pedido.Empresa = 1;
        g.Pedido.IdApuracaoIcms = 1;
        g.Pedido.DataInicial = PrimeiroDiaDoMes(2025, 11);
        g.Pedido.DataFinal = UltimoDiaDoMes(2025, 11);
        g.Pedido.Arquivo = arquivo;
    }
    // Runs the generator; a refusal's text joins those told so far.
    bool Gera()
    {
        const TResultadoDeclaracao r = g.Executar();
        if (!r.Recusa.empty()) avisos.push_back(r.Recusa);
        return r.ArquivoGerado;
    }
    void TearDown() override
    {
        if (!arquivo.empty()) std::remove(arquivo.c_str());
        DialogService::Instance().Reset();
        PgTest::TearDown();
    }
    void Nota(int id, char tipo, int entidade, const std::string& emissao, const std::string& entrada, int cfop,
              const std::string& cols, const std::string& vals)
    {
        const std::string n = std::to_string(id);
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
             " documento, data_emissao, data_saida_entrada) VALUES (" + n + ", 1, '" + std::string(1, tipo) + "', " + n +
             ", " + std::to_string(entidade) + ", " + n + ", '" + emissao + "', '" + entrada + "')");
        Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cfop, cst_icms" + cols + ") VALUES (" + n +
             ", 1, " + std::to_string(cfop) + ", '000'" + vals + ")");
    }
    std::vector<std::string> Arquivo() { return LinhasDe(ReadFile(arquivo)); }
    bool ExisteArquivo() const { return std::ifstream(arquivo).good(); }
    TGeradorDIME g;
    std::vector<std::string> avisos;
    std::string arquivo;
};

TEST_F(DimeTest, MonthWithDocumentsAndTypedQuadrosMatchesTheLayoutLineByLine)
{
    if (!Conn()) GTEST_SKIP();
    Nota(10, 'S', 1, "2025-11-10", "2025-11-10", 6102, ", valor_contabil, base_calculo_icms, valor_icms",
         ", 100, 100, 12");
    Nota(11, 'S', 2, "2025-11-11", "2025-11-11", 5101, ", valor_contabil, valor_icms_isentas", ", 50, 50");
    // Issued in October, entered in November: in the month's books, not in quadro 49.
    Nota(20, 'E', 1, "2025-10-30", "2025-11-02", 2102, ", valor_contabil, base_calculo_icms, valor_icms",
         ", 80, 80, 9.6");
    Nota(21, 'E', 1, "2025-11-05", "2025-11-05", 2252, ", valor_contabil, valor_icms_outras, valor_icms_st",
         ", 30, 30, 3");
    Exec("INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao) VALUES (1, 'Compras')");
    Exec("INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, categoria, data_livro, uf, base_icms,"
         " valor_icms, valor_total) VALUES (20, 1, 1, '2025-11-02', 'SP', 80, 9.6, 80), (21, 1, 1, '2025-11-05', 'SP', 0, 0, 30)");
    // Two equal tax rows of one note count once.
    Exec("INSERT INTO korvo_mat.tributacao_entrada (sequencial_nota_entrada, tipo_imposto, codigo_tipo_tributacao,"
         " base_calculo, imposto_creditado) VALUES (20, 11, 1, 80, 9.6), (20, 11, 1, 80, 9.6), (20, 2, 1, 0, 5)");
    Exec("INSERT INTO korvo_fis.apuracao_icms_st (id_apuracao_icms, uf, valor_saida, imposto_recolher) VALUES (1, 'SC', 40, 40)");
    g.Quadro12 = {{Variant(1), Variant(1015), "10/12/2025", Variant(600.0), Variant(), Variant()}};
    g.Quadro46 = {{Variant(123), Variant(150.0), Variant(1)}, {Variant(123), Variant(50.0), Variant(1)}};
    g.Quadro47 = {{Variant(8105), Variant(10.0)}};

    ASSERT_TRUE(Gera());
    const std::string ie = "251234568";
    const std::vector<std::string> esperado = {
        "20" "  " "12345678909" + Pad("Ana Contadora", 50),
        "21" "00" + ie + Pad("Empresa Catarinense Ltda", 50) + "11" "2025" "1" "2" "3" "1" "1" "1" "2" "3" "3" "1" "1" "00001",
        "22" "01" "02102" + A(8000) + A(8000) + A(960) + Z17 + Z17,
        "22" "01" "02252" + A(3000) + Z17 + Z17 + Z17 + A(3000),
        "23" "02" "05101" + A(5000) + Z17 + Z17 + A(5000) + Z17,
        "23" "02" "06102" + A(10000) + A(10000) + A(1200) + Z17 + Z17,
        "24" "03" "010" + A(11000), "24" "03" "020" + A(8000), "24" "03" "030" + A(960), "24" "03" "050" + A(3000),
        "24" "03" "060" + A(15000), "24" "03" "070" + A(10000), "24" "03" "080" + A(1200), "24" "03" "090" + A(5000),
        "25" "04" "010" + A(90000), "25" "04" "990" + A(90000),
        "26" "05" "020" + A(30000), "26" "05" "990" + A(30000),
        "30" "09" "010" + A(90000), "30" "09" "040" + A(90000), "30" "09" "075" + A(20000), "30" "09" "050" + A(30000),
        "30" "09" "080" + A(50000), "30" "09" "120" + A(40000), "30" "09" "999" + A(40000),
        "32" "11" "070" + A(4000), "32" "11" "080" + A(4000), "32" "11" "999" + A(4000),
        "33" "12" "1" "1015" "10122025" + A(60000) + "00000" "000000000000000",
        "46" "46" "001" "000000000000123" + A(15000) + "01",
        "46" "46" "002" "000000000000123" + A(5000) + "01",
        "46" "46" "990" "000000000000000" + A(20000) + "00",
        "47" "47" "08105" + A(1000), "47" "47" "99999" + A(1000),
        "49" "49" "SP" + A(3000) + Z17 + A(3000) + A(300) + Z17,
        "49" "49" "TT" + A(3000) + Z17 + A(3000) + A(300) + Z17,
        "50" "50" "SC" + A(5000) + Z17 + Z17 + Z17 + A(5000) + Z17,
        "50" "50" "SP" + Z17 + A(10000) + Z17 + A(10000) + Z17 + Z17,
        "50" "50" "TT" + A(5000) + A(10000) + Z17 + A(10000) + A(5000) + Z17,
        "51" "51" "010" + A(8000), "51" "51" "030" + A(500), "51" "51" "980" + A(8500),
        "98" "  " "00042",
        "99" "  " "00044" "00001",
    };
    EXPECT_EQ(Arquivo(), esperado);

    // A second run gives the same file; quadro 11 only for a substitute.
    ASSERT_TRUE(Gera());
    EXPECT_EQ(Arquivo(), esperado);
    g.Opcoes.SubstitutoTributario = 2;
    ASSERT_TRUE(Gera());
    for (const auto& l : Arquivo()) EXPECT_NE(l.substr(0, 2), "32");
    EXPECT_EQ(Arquivo().back(), "99" "  " "00041" "00001");
}

// The month runs to the last second of its last day, and not a second into
// the months beside it; an entry counts by the later of its dates.
TEST_F(DimeTest, TheMonthsLastSecondCountsAndTheNeighbouringMonthsDoNot)
{
    if (!Conn()) GTEST_SKIP();
    const std::string saida = ", valor_contabil, valor_icms_isentas", entrada = ", valor_contabil, valor_icms_outras";
    Nota(30, 'S', 2, "2025-11-30 23:59:59", "2025-11-30 23:59:59", 5101, saida, ", 50, 50");
    Nota(31, 'S', 2, "2025-12-01 00:00:00", "2025-12-01 00:00:00", 5101, saida, ", 999, 999");
    Nota(32, 'S', 2, "2025-10-31 23:59:59", "2025-10-31 23:59:59", 5101, saida, ", 777, 777");
    Nota(33, 'E', 1, "2025-10-31 23:59:59", "2025-11-30 23:59:59", 2102, entrada, ", 30, 30");
    Nota(34, 'E', 1, "2025-11-30 23:59:59", "2025-12-01 00:00:00", 2102, entrada, ", 888, 888");
    ASSERT_TRUE(Gera());
    std::vector<std::string> cfops;
    for (const std::string& l : Arquivo())
        if (l.rfind("22", 0) == 0 || l.rfind("23", 0) == 0) cfops.push_back(l);
    EXPECT_EQ(cfops, (std::vector<std::string>{
                         "22" "01" "02102" + A(3000) + Z17 + Z17 + Z17 + A(3000),
                         "23" "02" "05101" + A(5000) + Z17 + Z17 + A(5000) + Z17,
                     }));
}

// The run's reads plan for a month among many others (reads by index, no JIT,
// cursors read whole), with no transaction open and in the caller's; the
// session's own settings come back after it.
TEST_F(DimeTest, TheRunPlansItsReadsForAMonthAmongOthers)
{
    if (!Conn()) GTEST_SKIP();
    const std::string ajustes = "SELECT " + kAjustesDoPlano;
    Exec(kAjustaSessao);
    Nota(30, 'S', 2, "2025-11-10", "2025-11-10", 5101, ", valor_contabil, valor_icms_isentas", ", 50, 50");
    for (const bool doChamador : {false, true}) {
        SCOPED_TRACE(doChamador ? "the caller's transaction" : "no transaction");
        if (doChamador) Db().StartTransaction();
        std::string durante;
        g.Pedido.RegistrarArquivo = [&](const std::string&) { durante = Scalar(ajustes); };
        ASSERT_TRUE(Gera());
        EXPECT_EQ(durante, kAjustesDaRun);
        EXPECT_EQ(Db().InTransaction(), doChamador);
        if (doChamador) Db().Commit();
        EXPECT_EQ(Scalar(ajustes), kAjustesDaSessao);
    }
}

TEST_F(DimeTest, ComplementNoteCountsItsValueOnceInQuadro11)
{
    if (!Conn()) GTEST_SKIP();
    Exec("INSERT INTO korvo_ven.categoria_pedido (categoria, descricao, livro_fiscal, registro_54, tipo_registro_54)"
         " VALUES (9, 'Complemento de ICMS', 1, 1, 'C')");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, data_emissao, categoria, valor_total)"
         " VALUES (50, 1, '2025-11-20', 9, 1000), (51, 1, '2025-12-01', 9, 777)");
    Nota(50, 'S', 1, "2025-11-20", "2025-11-20", 6102, ", valor_contabil", ", 0");
    Exec("INSERT INTO korvo_fis.tributacao_saida (id_nota_fiscal, tipo_imposto, codigo_tipo_tributacao, base_calculo,"
         " imposto_debitado) VALUES (50, 1, 1, 1000, 120), (50, 1, 4, 300, 0), (50, 2, 1, 0, 50)");
    ASSERT_TRUE(Gera());
    std::vector<std::string> q11;
    for (const auto& l : Arquivo())
        if (l.substr(0, 2) == "32") q11.push_back(l);
    EXPECT_EQ(q11, (std::vector<std::string>{"32" "11" "010" + A(100000), "32" "11" "020" + A(5000),
                                             "32" "11" "040" + A(130000), "32" "11" "050" + A(12000),
                                             "32" "11" "060" + A(30000)}));
}

// Quadro 11 sums the month's returns of purchases, sale lines and loose lines
// of register-54 item notes; a return note's own items are not counted again.
TEST_F(DimeTest, ReturnSaleAndLooseLinesEnterQuadro11)
{
    if (!Conn()) GTEST_SKIP();
    Exec("INSERT INTO korvo_ven.categoria_pedido (categoria, descricao, livro_fiscal, registro_54, tipo_registro_54)"
         " VALUES (8, 'Venda', 1, 1, 'I'), (7, 'Venda fora do registro 54', 1, 0, 'I')");
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida) VALUES (1, 'Arroz', 'UN')");
    Exec("INSERT INTO korvo_fin.cliente (codigo_cliente, id_entidade) VALUES (1, 1)");
    Exec("INSERT INTO korvo_mat.fornecedor (id_entidade) VALUES (1)");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, data_emissao, categoria) VALUES"
         " (60, 1, '2025-11-12', 8), (61, 1, '2025-11-13', 8), (62, 1, '2025-11-14', 7), (63, 1, '2025-10-14', 8)");
    // Note 60: a sale line of 10 x 20.00 and a loose line of 50.00.
    Nota(60, 'S', 1, "2025-11-12", "2025-11-12", 5102,
         ", codigo_material, quantidade, valor_unitario, aliquota_icms, valor_icms, vlr_ipi_item, base_calculo_icms_st",
         ", 1, 10, 20, 12, 24, 5, 100");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cfop, cst_icms, total_item, aliquota_icms,"
         " valor_icms) VALUES (60, 2, 5933, '000', 50, 17, 8.5)");
    // Note 61 returns 2 x 30.00 of a purchase; its own fiscal item is the same goods.
    Nota(61, 'S', 1, "2025-11-13", "2025-11-13", 5202, ", codigo_material, quantidade, valor_unitario, valor_icms",
         ", 1, 2, 30, 7.2");
    Exec("INSERT INTO korvo_mat.nota_devolucao VALUES (1, 61, 1)");
    Exec("INSERT INTO korvo_mat.entrada_nota_devolucao VALUES (1, 1, NULL)");
    Exec("INSERT INTO korvo_mat.item_nota_devolucao (sequencial_item_devolucao, sequencial_entrada_devolucao,"
         " codigo_material, quantidade, valor_unitario, valor_ipi_nfe, base_calculo_icms, aliquota_icms_nfe,"
         " valor_icms_nfe) VALUES (1, 1, 1, 2, 30, 3, 60, 12, 7.2)");
    // Outside register 54, and of another month: not counted.
    Nota(62, 'S', 1, "2025-11-14", "2025-11-14", 5102, ", codigo_material, quantidade, valor_unitario", ", 1, 1, 999");
    Nota(63, 'S', 1, "2025-10-14", "2025-10-14", 5102, ", codigo_material, quantidade, valor_unitario", ", 1, 1, 888");
    ASSERT_TRUE(Gera());
    std::vector<std::string> q11;
    for (const auto& l : Arquivo())
        if (l.substr(0, 2) == "32") q11.push_back(l);
    // Products 200 + 50 + 60, IPI 5 + 3, bases 200 + 50 + 60, ICMS 24 + 8.5 + 7.2, ST base 100.
    EXPECT_EQ(q11, (std::vector<std::string>{"32" "11" "010" + A(31000), "32" "11" "020" + A(800),
                                             "32" "11" "040" + A(31000), "32" "11" "050" + A(3970),
                                             "32" "11" "060" + A(10000)}));
}

// Quadro 50 takes the state of the rural property the note names, or the
// one of its point-of-sale sale, before the buyer's own.
TEST_F(DimeTest, Quadro50TakesTheStateOfTheRuralProperty)
{
    if (!Conn()) GTEST_SKIP();
    Exec("INSERT INTO korvo_mat.estado (uf, nome, codigo_ibge) VALUES ('PR', 'Paraná', 41), ('RS', 'Rio Grande do Sul', 43)");
    Exec("INSERT INTO korvo_coop.propriedade_rural (id_propriedade_rural, nome, uf) VALUES"
         " (1, 'Sítio Paranaense', 'PR'), (2, 'Fazenda Gaúcha', 'RS')");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, data_emissao, id_propriedade_rural) VALUES"
         " (70, 1, '2025-11-12', 1), (71, 1, '2025-11-13', NULL), (72, 1, '2025-11-14', NULL)");
    Exec("INSERT INTO korvo_fin.venda_pdv (id_venda_pdv, codigo_empresa, data_venda, id_propriedade_rural) VALUES"
         " (1, 1, '2025-11-13', 2)");
    Exec("INSERT INTO korvo_fin.venda_pdv_nota VALUES (1, 71)");
    Nota(70, 'S', 1, "2025-11-12", "2025-11-12", 6102, ", valor_contabil, base_calculo_icms", ", 100, 100");
    Nota(71, 'S', 1, "2025-11-13", "2025-11-13", 6102, ", valor_contabil, base_calculo_icms", ", 40, 40");
    Nota(72, 'S', 1, "2025-11-14", "2025-11-14", 6102, ", valor_contabil, base_calculo_icms", ", 25, 25");
    ASSERT_TRUE(Gera());
    std::vector<std::string> q50;
    for (const auto& l : Arquivo())
        if (l.substr(0, 2) == "50") q50.push_back(l);
    EXPECT_EQ(q50, (std::vector<std::string>{
                       "50" "50" "PR" + Z17 + A(10000) + Z17 + A(10000) + Z17 + Z17,
                       "50" "50" "RS" + Z17 + A(4000) + Z17 + A(4000) + Z17 + Z17,
                       "50" "50" "SP" + Z17 + A(2500) + Z17 + A(2500) + Z17 + Z17,
                       "50" "50" "TT" + Z17 + A(16500) + Z17 + A(16500) + Z17 + Z17}));
}

TEST_F(DimeTest, EmptyMonthHoldsTheAccountantAndDeclarantThenTheCounts)
{
    if (!Conn()) GTEST_SKIP();
    Exec("UPDATE korvo_fis.apuracao_icms SET valor_saida = 0, total_debito = 0, valor_entrada = 0, total_credito = 0,"
         " imposto_recolher = 0, saldo_devedor = 0");
    Exec("UPDATE korvo_fis.empresa SET razao_social = '" + std::string(60, 'x') + "'");
    ASSERT_TRUE(Gera()) << (avisos.empty() ? "" : avisos.back());
    EXPECT_EQ(Arquivo(), (std::vector<std::string>{
                             "20" "  " "12345678909" + Pad("Ana Contadora", 50),
                             "21" "00" "251234568" + std::string(50, 'x') + "11" "2025" "12311123311" "00001",
                             "98" "  " "00002",
                             "99" "  " "00004" "00001",
                         }));
}

// Line ends, a tab, DEL and a C1 control in the company's and the
// accountant's names: each is one blank of its field (a bar stays), so the
// empty month keeps its four lines and nothing of theirs starts a line.
TEST_F(DimeTest, HostileTextsStayInsideTheirFields)
{
    if (!Conn()) GTEST_SKIP();
    Exec("UPDATE korvo_fis.apuracao_icms SET valor_saida = 0, total_debito = 0, valor_entrada = 0, total_credito = 0,"
         " imposto_recolher = 0, saldo_devedor = 0");
    Exec(R"(UPDATE korvo_fis.empresa SET razao_social = E'Supermercado Paulista Ltda h7x|ENT|\r\n|0000|FORGED';
UPDATE korvo_fis.configuracao_exercicio SET contador_nome = E'Ana\r\n99  00004\tConta\x7Fdora\u0085' WHERE ano = 2025;)");
    ASSERT_TRUE(Gera()) << (avisos.empty() ? "" : avisos.back());
    const std::string bytes = ReadFile(arquivo);
    EXPECT_TRUE(SoQuebrasDeLinha(bytes));
    EXPECT_EQ(LinhasDe(bytes),
              (std::vector<std::string>{
                  "20" "  " "12345678909" + Pad("Ana  99  00004 Conta dora ", 50),
                  "21" "00" "251234568" + Pad("Supermercado Paulista Ltda h7x|ENT|  |0000|FORGED", 50) +
                      "11" "2025" "12311123311" "00001",
                  "98" "  " "00002",
                  "99" "  " "00004" "00001",
              }));
}

TEST_F(DimeTest, RefusalsBeforeTheFileLeaveNoFile)
{
    if (!Conn()) GTEST_SKIP();
    g.ComplementarAnual = true;
    EXPECT_FALSE(Gera());
    EXPECT_EQ(avisos.back(), "Por favor Preencher a Declaração Complementar Anual");
    g.ComplementarAnual = false;
    g.Anual[2] = {{Variant(211), Variant(1.0)}};
    EXPECT_FALSE(Gera());
    EXPECT_EQ(avisos.back(), "Por favor selecionar a Declaração Complementar Anual e Excluir os Lançamentos \n"
                             "Realizados Caso Não Queira Entregar a Declaração Anual.");
    g.Anual[2].clear();
    for (const char* data : {"", "31/02/2025", "1/12/2025"}) {
        g.Quadro12 = {{Variant(1), Variant(1015), data, Variant(1.0), Variant(), Variant()}};
        EXPECT_FALSE(Gera()) << data;
        EXPECT_EQ(avisos.back(), "Por favor verifique a data de vencimento informada nos registros do quadro 12!");
    }
    g.Quadro12.clear();
    // What the header records cannot go without: the accountant of the month, the registration.
    const struct {
        const char* tira;
        const char* volta;
        const char* aviso;
    } faltas[] = {
        {"UPDATE korvo_fis.configuracao_exercicio SET data_final = '2025-10-31' WHERE ano = 2025",
         "UPDATE korvo_fis.configuracao_exercicio SET data_final = '2025-12-31' WHERE ano = 2025",
         "Informe o contabilista (CPF e nome) na configuração do exercício da empresa que vale no mês de referência."},
        {"UPDATE korvo_fis.configuracao_exercicio SET contador_cpf = NULL",
         "UPDATE korvo_fis.configuracao_exercicio SET contador_cpf = '123.456.789-09'",
         "Informe o CPF do contabilista na configuração do exercício da empresa."},
        {"UPDATE korvo_fis.empresa SET inscricao_estadual = 'ISENTO'",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '251.234.568'",
         "Informe a inscrição estadual da empresa no seu cadastro."},
    };
    std::ofstream(arquivo, std::ios::binary) << "anterior";
    for (const auto& f : faltas) {
        SCOPED_TRACE(f.aviso);
        Exec(f.tira);
        EXPECT_FALSE(Gera());
        EXPECT_EQ(avisos.back(), f.aviso);
        EXPECT_EQ(ReadFile(arquivo), "anterior");
        EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
        Exec(f.volta);
    }
    std::remove(arquivo.c_str());
    EXPECT_FALSE(ExisteArquivo());
}

// The declarant's CNPJ and registration find the company group whose
// documents the month reads: without either, or with wrong check digits
// (which the validator computes), and with the accountant's CPF wrong, the run
// is refused before a line, naming what to fill in or correct, over a month
// with documents; the earlier file stays byte for byte and nothing is stamped.
TEST_F(DimeTest, TheDeclarantsRegistrationsAndTheAccountantsCpfAreHeldBeforeTheMonth)
{
    if (!Conn()) GTEST_SKIP();
    Nota(40, 'S', 2, "2025-11-10", "2025-11-10", 5101, ", valor_contabil, valor_icms_isentas", ", 50, 50");
    int carimbos = 0;
    g.Pedido.RegistrarArquivo = [&carimbos](const std::string&) { ++carimbos; };
    const struct {
        const char* tira;
        const char* aviso;
    } casos[] = {
        {"UPDATE korvo_fis.empresa SET cgc = NULL", "Informe o CNPJ da empresa no seu cadastro."},
        {"UPDATE korvo_fis.empresa SET cgc = '   '", "Informe o CNPJ da empresa no seu cadastro."},
        {"UPDATE korvo_fis.empresa SET inscricao_estadual = ''", "Informe a inscrição estadual da empresa no seu cadastro."},
        {"UPDATE korvo_fis.empresa SET cgc = '22.333.444/0001-55'",
         "Corrija o CNPJ da empresa no seu cadastro: 22.333.444/0001-55 não tem os dígitos verificadores de um CNPJ."},
        {"UPDATE korvo_fis.empresa SET inscricao_estadual = '251.234.567'",
         "Corrija a inscrição estadual da empresa no seu cadastro: 251.234.567 não tem os dígitos verificadores de uma "
         "inscrição de SC."},
        {"UPDATE korvo_fis.configuracao_exercicio SET contador_cpf = '123.456.789-01' WHERE ano = 2025",
         "Corrija o CPF do contabilista na configuração do exercício da empresa: 12345678901 não tem os dígitos "
         "verificadores de um CPF."},
    };
    std::ofstream(arquivo, std::ios::binary) << "anterior";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tira);
        Exec("CREATE TEMP TABLE e_antes AS SELECT * FROM korvo_fis.empresa;"
             "CREATE TEMP TABLE c_antes AS SELECT * FROM korvo_fis.configuracao_exercicio");
        Exec(c.tira);
        EXPECT_FALSE(Gera());
        EXPECT_EQ(avisos.back(), c.aviso);
        EXPECT_EQ(ReadFile(arquivo), "anterior");
        EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
        Exec("UPDATE korvo_fis.empresa e SET cgc = a.cgc, inscricao_estadual = a.inscricao_estadual FROM e_antes a"
             " WHERE a.codigo_empresa = e.codigo_empresa; DROP TABLE e_antes;"
             "UPDATE korvo_fis.configuracao_exercicio e SET contador_cpf = a.contador_cpf FROM c_antes a"
             " WHERE a.ano = e.ano; DROP TABLE c_antes");
    }
    // A company that is not in the register has no group at all.
    g.Pedido.Empresa = 99;
    EXPECT_FALSE(Gera());
    EXPECT_EQ(avisos.back(), "Informe a empresa da declaração: ela não está no cadastro de empresas.");
    EXPECT_EQ(ReadFile(arquivo), "anterior");
    EXPECT_EQ(carimbos, 0);
    // Put back, the same month is written whole.
    g.Pedido.Empresa = 1;
    ASSERT_TRUE(Gera()) << avisos.back();
    EXPECT_EQ(carimbos, 1);
    const std::vector<std::string> l = Arquivo();
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[2].substr(0, 9), "23" "02" "05101");
}

TEST_F(DimeTest, AnnualComplementAndOriginZero)
{
    if (!Conn()) GTEST_SKIP();
    g.ComplementarAnual = true;
    g.Anual[0] = {{Variant(10), Variant(1234.56)}};
    g.Anual[4] = {{Variant(499), Variant(0.5)}, {Variant(777), Variant()}};
    g.Quadro12 = {{Variant(0), Variant(1015), "05/12/2025", Variant(2.5), Variant(3), Variant(42)}};
    ASSERT_TRUE(Gera());
    const std::vector<std::string> l = Arquivo();
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[l.size() - 6], "33" "12" "0" "1015" "05122025" + A(250) + "00003" "000000000000042");
    EXPECT_EQ(l[l.size() - 5], "80" "80" "010" + A(123456));
    EXPECT_EQ(l[l.size() - 4], "84" "84" "499" + A(50));
    EXPECT_EQ(l[l.size() - 3], "84" "84" "777" + Z17);
}

TEST_F(DimeTest, NegativeOrTooWideTypedValuesAreRefusedByRecordAndField)
{
    if (!Conn()) GTEST_SKIP();
    {
        std::ofstream(arquivo, std::ios::binary) << "anterior\r\n";
    }
    g.Quadro47 = {{Variant(8105), Variant(-1.0)}};
    try {
        Gera();
        FAIL() << "a negative purchase was written";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Registro 47, campo VALOR_COMPRA"), std::string::npos) << e.what();
    }
    g.Quadro47 = {{Variant(123456), Variant(1.0)}};
    try {
        Gera();
        FAIL() << "a six-digit municipality was written";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Registro 47, campo COD_MUNICIPIO"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(arquivo), "anterior\r\n");
}

// The window: options and typed rows reach the file; a failure says why and writes nothing.
TEST_F(DimeTest, WindowGeneratesFromItsOptionsAndGridsAndShowsTheReasonOfAFailure)
{
    if (!Conn()) GTEST_SKIP();
    TF_ExportacaoDIME w(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), " " + arquivo + " ");
    w.cbPorteEmpresa->setCurrentIndex(0);
    w.cbSubstitutoTributario->setCurrentIndex(1);
    w.Q_Tipo47->setRowCount(1);
    w.Q_Tipo47->setItem(0, 0, new QTableWidgetItem("8105"));
    w.Q_Tipo47->setItem(0, 1, new QTableWidgetItem("10,50"));
    w.B_Visualiza->click();
    EXPECT_TRUE(w.ArquivoGerado());
    const std::vector<std::string> l = Arquivo();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[1].substr(69, 11), "12111123321");
    EXPECT_NE(std::find(l.begin(), l.end(), "47" "47" "08105" + A(1050)), l.end());
    EXPECT_EQ(DialogService::Instance().Shown().back().text, "Processamento Concluído!");

    // The annual tab shows with its box; switching it empties the quadros.
    w.CheckBox2->setChecked(true);
    w.Q_Tipo8x[0]->setRowCount(1);
    w.Q_Tipo8x[0]->setItem(0, 0, new QTableWidgetItem("20"));
    EXPECT_EQ(w.Q_Tipo8x[0]->item(0, 1)->text().toStdString(), "Estoque no fim do exercicio ");
    w.CheckBox2->setChecked(false);
    EXPECT_EQ(w.Q_Tipo8x[0]->rowCount(), 0);

    const korvo::test::PastaTemporaria temporaria;
    TF_ExportacaoDIME falha(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30),
                            temporaria.Arquivo("korvo-sem-pasta/DIME.txt"));
    falha.B_Visualiza->click();
    EXPECT_FALSE(falha.ArquivoGerado());
    const std::string msg = DialogService::Instance().Shown().back().text;
    EXPECT_EQ(msg.rfind("Erro no  Processo !", 0), 0u) << msg;
    EXPECT_GT(msg.size(), std::string("Erro no  Processo !").size() + 2) << "the reason is missing";
}

// The clerk types the due date of quadro 12 as digits; the mask keeps the
// slashes, so the date is accepted and written day, month, year.
TEST_F(DimeTest, Quadro12DueDateTypedAsDigitsKeepsItsSlashes)
{
    if (!Conn()) GTEST_SKIP();
    TF_ExportacaoDIME w(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), arquivo);
    QTableWidget* g = w.Q_Tipo33;
    g->setRowCount(1);
    const char* valores[] = {"1", "1015", nullptr, "99,00", "1", "0"};
    for (int c = 0; c < 6; ++c)
        if (valores[c]) g->setItem(0, c, new QTableWidgetItem(valores[c]));
    const QModelIndex i = g->model()->index(0, 2);
    QAbstractItemDelegate* d = g->itemDelegateForIndex(i);
    ASSERT_NE(d, nullptr);
    QWidget* editor = d->createEditor(g->viewport(), QStyleOptionViewItem(), i);
    auto* e = qobject_cast<TDateEdit*>(editor);  // typed as every date edit
    ASSERT_NE(e, nullptr);
    d->setEditorData(e, i);
    e->setFocus();
    QTest::keyClicks(e, "10112025");
    d->setModelData(e, g->model(), i);
    delete editor;
    EXPECT_EQ(g->item(0, 2)->text().toStdString(), "10/11/2025");
    w.B_Visualiza->click();
    EXPECT_TRUE(w.ArquivoGerado());
    const std::vector<std::string> l = Arquivo();
    EXPECT_NE(std::find(l.begin(), l.end(), "33" "12" "1" "1015" "10112025" + A(9900) + "00001" + std::string(15, '0')),
              l.end());
}

// A due date left half typed in quadro 12 is never dropped in silence: the cell
// keeps the date it held and its editor stays open, marked as the date edits
// are, whatever the clerk does to leave it (Tab, Enter, a click on another
// cell, "Gravar", "Gerar Arquivo"), until a whole date is typed or Esc puts the
// stored date back.
TEST_F(DimeTest, AHalfTypedDueDateKeepsTheCellsDateAndItsEditorOpenAndMarked)
{
    if (!Conn()) GTEST_SKIP();
    DialogService::Instance().SetScripted(true);
    TF_ExportacaoDIME w(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), arquivo);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTableWidget* g = w.Q_Tipo33;
    g->setRowCount(1);
    const char* valores[] = {"1", "1015", "10/11/2025", "99,00", "1", "0"};
    for (int c = 0; c < 6; ++c) g->setItem(0, c, new QTableWidgetItem(valores[c]));
    const QModelIndex celula = g->model()->index(0, 2);
    const auto vencimento = [&] { return g->item(0, 2)->text().toStdString(); };
    const auto editor = [&] { return qobject_cast<TDateEdit*>(QApplication::focusWidget()); };
    const auto abre = [&] {
        g->setFocus();
        g->setCurrentIndex(celula);
        g->edit(celula);
        Application().ProcessMessages();
    };
    // leaving half typed, each way a clerk leaves a cell: the editor stays open on the digits, marked
    const auto clicaOutraCelula = [&] {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
    };
    const auto grava = [&] { QTest::mouseClick(w.findChild<QToolButton*>("Q_Tipo33_Post"), Qt::LeftButton); };
    struct Saida { const char* como; std::function<void()> sai; } saidas[] = {
        {"Tab", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        {"Enter", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"click on another cell", clicaOutraCelula},
        {"Gravar", grava},
    };
    for (const Saida& s : saidas) {
        SCOPED_TRACE(s.como);
        abre();
        TDateEdit* e = editor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ControlCaption(e), "Vencimento");
        QTest::keyClicks(e, "1011");
        const int antes = RefusedKeys();
        s.sai();
        Application().ProcessMessages();
        EXPECT_EQ(RefusedKeys() - antes, 1) << "leaving half typed beeps";
        ASSERT_EQ(editor(), e) << "the editor stays open, the clerk on it";
        EXPECT_NE(g->indexWidget(celula), nullptr);
        EXPECT_EQ(g->currentIndex(), celula);
        EXPECT_TRUE(e->HalfTyped());
        EXPECT_FALSE(e->styleSheet().isEmpty()) << "marked";
        EXPECT_EQ(e->toolTip().toStdString(), "Data incompleta: vale a data anterior até que a data seja digitada inteira.");
        EXPECT_EQ(e->findChild<QLineEdit*>()->text().toStdString(), "10/11/");
        EXPECT_EQ(vencimento(), "10/11/2025") << "the cell keeps the date it held";
        // Esc puts the stored date back and closes the cell
        QTest::keyClick(e, Qt::Key_Escape);
        Application().ProcessMessages();
        EXPECT_EQ(g->indexWidget(celula), nullptr);
        EXPECT_EQ(vencimento(), "10/11/2025");
    }
    // the file is not written from it: the refusal names the column, as a field's names its label
    abre();
    QTest::keyClicks(editor(), "1011");  // straight on to the button, still typing
    DialogService::Instance().Reset();
    w.B_Visualiza->click();
    Application().ProcessMessages();
    test::SaveShot(&w, "F_ExportacaoDIME_VencimentoIncompleto");
    EXPECT_FALSE(w.ArquivoGerado());
    ASSERT_FALSE(DialogService::Instance().Shown().empty());
    EXPECT_EQ(DialogService::Instance().Shown().back().text,
              "Data incompleta em \"Vencimento\": digite a data inteira (dia, mês e ano) ou escolha-a no calendário.");
    EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Warning);
    // a whole date typed over the half typed one is taken, Tab or Enter alike
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "15122025");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Application().ProcessMessages();
    EXPECT_EQ(vencimento(), "15/12/2025");
    EXPECT_EQ(g->currentIndex(), g->model()->index(0, 3)) << "Tab goes on to the next cell";
    abre();
    QTest::keyClicks(editor(), "10122025");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Application().ProcessMessages();
    EXPECT_EQ(vencimento(), "10/12/2025");
    EXPECT_EQ(g->indexWidget(celula), nullptr);
    // a day picked in the calendar ends a half typed one
    abre();
    QTest::keyClicks(editor(), "2");
    TDateEdit* e = editor();
    ASSERT_NE(e, nullptr);
    e->calendarWidget()->setSelectedDate(QDate(2025, 12, 9));
    emit e->calendarWidget()->clicked(QDate(2025, 12, 9));
    Application().ProcessMessages();
    EXPECT_FALSE(e->HalfTyped());
    QTest::keyClick(e, Qt::Key_Tab);
    Application().ProcessMessages();
    EXPECT_EQ(vencimento(), "09/12/2025");
    w.close();
}

// Enter in a quadro's cell takes what was typed and moves along the row, as in
// the period window's grids: the row is typed straight through, nothing lost.
TEST_F(DimeTest, EnterMovesAlongAQuadroRowAndTheNextKeysFillTheNextCell)
{
    if (!Conn()) GTEST_SKIP();
    TF_ExportacaoDIME w(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), arquivo);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTableWidget* g = w.Q_Tipo33;
    QTest::mouseClick(w.findChild<QToolButton*>("Q_Tipo33_Insert"), Qt::LeftButton);
    Application().ProcessMessages();
    ASSERT_EQ(g->currentIndex(), g->model()->index(0, 0));
    ASSERT_EQ(QApplication::focusWidget(), g) << "the keys typed after \"+\" go to the new row";
    const char* linha[] = {"1", "1015", "10112025", "99,00", "1", "7"};
    for (const char* valor : linha) {
        for (const char* k = valor; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Application().ProcessMessages();
    }
    const char* esperado[] = {"1", "1015", "10/11/2025", "99,00", "1", "7"};
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        ASSERT_NE(g->item(0, c), nullptr);
        EXPECT_EQ(g->item(0, c)->text().toStdString(), esperado[c]);
    }
    EXPECT_EQ(g->currentIndex(), g->model()->index(0, 0)) << "from the last column back to the first";
    EXPECT_TRUE(g->hasFocus() || g->isAncestorOf(QApplication::focusWidget()));
}

// After "+" the keys typed go to the new row's first cell, in every quadro,
// whichever control the clerk was on before.
TEST_F(DimeTest, TheKeysTypedAfterPlusFillTheNewRowsFirstCell)
{
    if (!Conn()) GTEST_SKIP();
    TF_ExportacaoDIME w(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), arquivo);
    w.CheckBox2->setChecked(true);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (QTableWidget* g : {w.Q_Tipo33, w.Q_Tipo46, w.Q_Tipo47, w.Q_Tipo8x[0]}) {
        SCOPED_TRACE(g->objectName().toStdString());
        // the quadro's page in front, as the clerk opens it
        for (QWidget* p = g->parentWidget(); p && p != &w; p = p->parentWidget())
            if (auto* abas = qobject_cast<QTabWidget*>(p))
                for (int i = 0; i < abas->count(); ++i)
                    if (abas->widget(i)->isAncestorOf(g)) abas->setCurrentIndex(i);
        Application().ProcessMessages();
        auto* mais = w.findChild<QToolButton*>(g->objectName() + "_Insert");
        ASSERT_NE(mais, nullptr);
        w.seQuantidadeTrabalhadores->setFocus();  // the clerk was elsewhere
        for (int linha = 0; linha < 2; ++linha) {
            QTest::mouseClick(mais, Qt::LeftButton);
            Application().ProcessMessages();
            EXPECT_EQ(g->currentIndex(), g->model()->index(linha, 0));
            QTest::keyClick(QApplication::focusWidget(), '4');
            QTest::keyClick(QApplication::focusWidget(), '7');
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            Application().ProcessMessages();
            ASSERT_NE(g->item(linha, 0), nullptr);
            EXPECT_EQ(g->item(linha, 0)->text().toStdString(), "47");
        }
        EXPECT_EQ(g->rowCount(), 2);
    }
    test::SaveShot(&w, "F_ExportacaoDIME_quadros");
    w.close();
}

// At 1366 x 768 every option of the declaration shows without scrolling sideways.
TEST_F(DimeTest, OptionsShowWithoutScrollingSideways)
{
    if (!Conn()) GTEST_SKIP();
    TF_ExportacaoDIME w(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), arquivo);
    w.show();
    Application().ProcessMessages();
    for (QComboBox* c : {w.cbRegimeApuracao, w.cbApuracaoConsolidada, w.cbEscritaContabil}) {
        SCOPED_TRACE(c->objectName().toStdString());
        QWidget* p = c->parentWidget();
        while (p && !qobject_cast<QScrollArea*>(p)) p = p->parentWidget();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<QScrollArea*>(p)->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(c->mapTo(&w, QPoint(c->width(), 0)).x(), w.width());
    }
    // The titles of the typed quadros show whole.
    for (QTableWidget* g : {w.Q_Tipo33, w.Q_Tipo46, w.Q_Tipo47}) {
        QHeaderView* h = g->horizontalHeader();
        for (int c = 0; c < g->columnCount(); ++c) {
            const QString t = g->horizontalHeaderItem(c)->text();
            EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(t)) << t.toStdString();
        }
    }
    w.close();
}

} // namespace
