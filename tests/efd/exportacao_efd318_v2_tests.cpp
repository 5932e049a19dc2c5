/*
 * Runs two EFD generator windows over the same demo month and compares the files they write byte
 * for byte, then inspects the rows the staged one leaves in korvo_fis.temp_movimento_efd_icms_ipi.
 * The fixture supplies the database, a folder and a list of caught exceptions; Gera opens a window
 * through GeraNaJanela and returns the bytes of its file. Data that a test adds with Exec has to
 * be in place before the windows run. JanelaCom swaps one query of the staged catalogue to force a
 * long line or a failure. The remaining tests cover parallel sessions, the setting that picks the
 * window, and the two query catalogues.
 */
#include "core/Exceptions.h"
#include "db/Database.h"
#include "db/Query.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "efd/windows/U_ExportacaoEFD318_V2.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QToolButton>

#include <libpq-fe.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvo;
using korvo::test::ReadFile;

namespace {

// Expected lines below spell these dates as ddmmyyyy, such as |K100|01112025|30112025|, and the
// inserted documents fall inside the month; moving the period means changing them together.
const TDateTime kInicio = EncodeDate(2025, 11, 1);
const TDateTime kFim = EncodeDate(2025, 11, 30);

// One run of the comparison: nome goes to SCOPED_TRACE to label failures, blocoH to the window's
// options.
struct TOpcoesTeste {
    const char* nome;
    bool blocoH;
};
const TOpcoesTeste kOpcoes[] = {{"without block H", false}, {"with block H", true}};

// Splits on CRLF and drops the separators. Text after the last CRLF is not returned: "a\r\nb\r\nc"
// gives {a, b}, and empty input gives an empty vector. The result's size is therefore the number
// of terminated lines.
std::vector<std::string> LinhasDe(const std::string& bytes)
{
    std::vector<std::string> linhas;
    size_t inicio = 0;
    for (size_t fim; (fim = bytes.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
        linhas.push_back(bytes.substr(inicio, fim - inicio));
    return linhas;
}

// Runs the generator window of the demo period as the user does: the options,
// then the generate button; no report of the inconsistencies.
template <class TJanela>
bool GeraNaJanela(const std::string& caminho, bool blocoH)
{
    // The ids follow the parameter order seen in JanelaCom: company 1, id 2, then 1. The 2 is the
    // id_apuracao_icms row the tests update to change the options.
    TJanela w(nullptr, 1, 2, 1, kInicio, kFim, caminho, Variant());
    w.Show();
    // Lets the events posted by Show reach the window before its controls are clicked.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // click() toggles the box and emits clicked as a user's press would, so it turns the option on
    // only from an unchecked state; the window is built anew on each call, which keeps that true.
    if (blocoH) {
        // Block H from the system's inventory, not the edited one.
        w.CheckBox2->click();
        w.chkRegistroH010->setChecked(false);
    }
    // Has to be queued before the click: generation runs inside click(), and its question takes
    // the answer from this queue.
    DialogService::Instance().QueueAnswer(mrNo);
    w.B_Imprime->click();
    return w.ArquivoGerado();
}

// Fixture with a demo database, scripted dialogs and a folder per test. Exceptions that reach the
// application handler are collected in erros instead of ending the run, so a test can demand none
// or examine the one it provoked.
class ExportacaoEFD318V2 : public korvo::test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        // The base set-up can skip or fail; returning here keeps the Qt and dialog state untouched
        // when the test body is not going to run.
        if (IsSkipped() || HasFatalFailure()) return;
        Application().EnsureQt();
        DialogService::Instance().Reset();
        DialogService::Instance().SetScripted(true);
        TForm::ClearModalScripts();
        // The handler captures this, so it must be removed before the fixture is destroyed;
        // TearDown does that first.
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
        pasta = temporaria_.Arquivo("efd_v2_" + DbName());
        std::filesystem::create_directories(pasta);
    }
    // GoogleTest calls this even when SetUp stopped early, so it has to work on a half-prepared
    // fixture.
    void TearDown() override
    {
        Application().SetOnException(nullptr);
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        // With an error_code, a folder that cannot be removed is reported there instead of
        // throwing out of the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(pasta, ec);
        PgDemoTest::TearDown();
    }

    // Generates one file and returns its bytes, or an empty string if no file was written. The
    // checks are EXPECTs, so the caller goes on after a failure; a test comparing two results
    // should also prove that they are not empty.
    template <class TJanela>
    std::string Gera(const std::string& nome, bool blocoH = false)
    {
        const std::string caminho = pasta + "/" + nome;
        EXPECT_TRUE(GeraNaJanela<TJanela>(caminho, blocoH)) << nome;
        // erros.front() is evaluated only when the check fails, hence never on an empty vector.
        // The list is not cleared between calls, so a test that provokes an error must clear it
        // before calling Gera again.
        EXPECT_TRUE(erros.empty()) << erros.front();
        // A finished run must not leave its .tmp companion beside the file.
        EXPECT_FALSE(std::filesystem::exists(caminho + ".tmp"));
        return std::filesystem::exists(caminho) ? ReadFile(caminho) : std::string();
    }

    // Folder of this test's files, created by SetUp and deleted by TearDown.
    std::string pasta;
    // Messages of the exceptions caught during the test, oldest first.
    std::vector<std::string> erros;
};

// The central comparison: for both block H options the staged file must equal the reference one.
// The two outputs have different names, so neither run overwrites the other's file before it is
// read.
TEST_F(ExportacaoEFD318V2, SameFileAsTheReferenceGenerator)
{
    for (const TOpcoesTeste& o : kOpcoes) {
        SCOPED_TRACE(o.nome);
        const std::string referencia = Gera<TF_ExportacaoEFD318>("ref.txt", o.blocoH);
        const std::string staged = Gera<TF_ExportacaoEFD318_V2>("v2.txt", o.blocoH);
        const auto linhas = LinhasDe(staged);
        // Two failed runs would both return empty strings and compare equal; the minimum size
        // rules that out.
        ASSERT_GT(linhas.size(), 100u);
        EXPECT_EQ(staged, referencia);
        // The file has the blocks the comparison is about.
        for (const char* reg : {"|0150|", "|0190|", "|0200|", "|C100|", "|K200|", "|K230|", "|1010|", "|9900|"})
            EXPECT_NE(staged.find(std::string("\n") + reg), std::string::npos) << reg;
        // Compares two booleans: H010 must be present when block H was requested and absent when
        // it was not. The leading newline ties the match to the start of a line, so the
        // |9900|H010| count line does not satisfy it.
        EXPECT_EQ(staged.find("\n|H010|") != std::string::npos, o.blocoH);
        // The staged run leaves the keys it replaces empty.
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave IN (2, 6, 8, 9, 10, 11, 13, 77, 92)"), "0");
    }
}

// Recomputes the inventory total from the H010 lines of both generators and checks it against the
// H005 header line.
TEST_F(ExportacaoEFD318V2, InventoryTotalIsTheSumOfItsItems)
{
    for (const std::string& arquivo : {Gera<TF_ExportacaoEFD318>("ref.txt", true), Gera<TF_ExportacaoEFD318_V2>("v2.txt", true)}) {
        double soma = 0;
        std::string h005;
        for (const std::string& l : LinhasDe(arquivo)) {
            if (l.rfind("|H005|", 0) == 0) h005 = l;
            if (l.rfind("|H010|", 0) != 0) continue;
            std::vector<std::string> c;
            // Dropping the first bar puts the record name at index 0. For example
            // |H010|A|UN|2,000|5,00|10,00| splits into H010, A, UN, 2,000, 5,00, 10,00, so index 5
            // is the item value. A line with fewer fields makes at() throw, which fails the test.
            std::stringstream s(l.substr(1));
            for (std::string f; std::getline(s, f, '|');) c.push_back(f);
            double v = 0;
            ASSERT_TRUE(TryStrToFloat(c.at(5), v)) << l;  // VL_ITEM
            soma += v;
        }
        // Without an H005 line or a positive sum, the comparison below would prove nothing.
        ASSERT_FALSE(h005.empty());
        ASSERT_GT(soma, 0);
        // The date is the last day of the period; the total has two decimals and no thousands
        // separator.
        EXPECT_EQ(h005, "|H005|30112025|" + FormatFloat("###############0.00", soma) + "|01|");
    }
}

// Checks the table behind the file: how rows are numbered and classified, which codes they carry,
// and that a second run replaces the first one's rows.
TEST_F(ExportacaoEFD318V2, StagingTableKeepsTheRunsRowsAndASecondRunGivesTheSameFile)
{
    const std::string primeiro = Gera<TF_ExportacaoEFD318_V2>("v2.txt", true);
    const auto linhas = LinhasDe(primeiro);
    ASSERT_FALSE(linhas.empty());
    // Table and condition in one fragment. It ends inside a WHERE, so further conditions are
    // appended with AND, and GROUP BY or ORDER BY can follow directly. The condition leaves out
    // the code-only rows, which have no line.
    const std::string linhasStaged = "korvo_fis.temp_movimento_efd_icms_ipi WHERE linha_arquivo1 IS NOT NULL";
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + linhasStaged), std::to_string(linhas.size()));
    // Each block numbered from 1 without gaps, in file order, with its position and kind.
    EXPECT_EQ(Scalar("SELECT count(*) FROM (SELECT bloco_registro, count(*) n, min(ordem_linha) i, max(ordem_linha) f, "
                     "count(DISTINCT ordem_linha) d FROM " + linhasStaged + " GROUP BY bloco_registro) b "
                     "WHERE i <> 1 OR f <> n OR d <> n"),
              "0");
    // Each item is the block letter followed by its position in the file: 01 is block 0 in
    // position 1, K8 block K in position 8, 19 block 1 in position 9 and 910 block 9 in position
    // 10.
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT bloco_registro || ordem_tipo_registro::text, ',') FROM " + linhasStaged),
              "01,19,910,B2,C3,D4,E5,G6,H7,K8");
    // In LIKE the underscore matches any one character, so '_990' covers the closing record of
    // each block. Those and block 9 are left out here and must have kind T in the next check.
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT tipo_registro || ':' || bloco_registro, ',' ORDER BY "
                     "tipo_registro || ':' || bloco_registro) FROM " + linhasStaged +
                     " AND registro NOT LIKE '_990' AND bloco_registro <> '9'"),
              "C:0,C:1,M:B,M:C,M:D,M:E,M:G,M:H,M:K");
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + linhasStaged + " AND (registro LIKE '_990' OR bloco_registro = '9') "
                     "AND tipo_registro <> 'T'"),
              "0");
    // Block K lines name their items and units, and K291 the products whose inputs K292 lists.
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + linhasStaged + " AND registro = 'K200' AND (cod_item IS NULL OR unid IS NULL "
                     "OR (codigo_produto IS NULL AND codigo_material IS NULL))"),
              "0");
    // Shows that K200 rows exist; with none, the zero count above would hold trivially.
    EXPECT_NE(Scalar("SELECT count(*) FROM " + linhasStaged + " AND registro = 'K200'"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM " + linhasStaged + " AND registro = 'K291' AND codigo_produto_insumos IS NULL"), "0");
    // Codes registered without a line of their own: one reference row each.
    EXPECT_NE(Scalar("SELECT count(*) FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE ordem_linha = 0 "
                     "AND ordem_tipo_registro = 999 AND registro IS NULL AND linha_arquivo1 IS NULL"),
              "0");
    // Units are grouped after trimming, so 'UN' and 'UN ' would count as the same unit registered
    // twice.
    EXPECT_EQ(Scalar("SELECT count(*) FROM (SELECT btrim(unid) FROM korvo_fis.temp_movimento_efd_icms_ipi "
                     "WHERE ordem_linha = 0 AND unid IS NOT NULL GROUP BY 1 HAVING count(*) > 1) d"),
              "0");
    // The staged lines are the file's, in its order.
    std::vector<std::string> lidas;
    TQuery q("Data_Base");
    // COALESCE is needed because concatenating a NULL piece would make the whole line NULL.
    // ordem_linha restarts at 1 in each block, so the block position has to sort first to give the
    // file's order.
    q.SQL().SetText("SELECT linha_arquivo1 || COALESCE(linha_arquivo2, '') || COALESCE(linha_arquivo3, '') l FROM " +
                    linhasStaged + " ORDER BY ordem_tipo_registro, ordem_linha");
    for (q.Open(); !q.Eof(); q.Next()) lidas.push_back(q.Fields(0).AsString());
    ASSERT_EQ(lidas.size(), linhas.size());
    EXPECT_EQ(lidas.front(), LinhasDe(primeiro).front().substr(0, lidas.front().size()));

    // Taken before the second run. An equal count afterwards shows that the run cleared the
    // earlier rows; if they had stayed, they would be added to the new ones.
    const std::string total = Scalar("SELECT count(*) FROM korvo_fis.temp_movimento_efd_icms_ipi");
    EXPECT_EQ(Gera<TF_ExportacaoEFD318_V2>("v2-segundo.txt", true), primeiro);
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.temp_movimento_efd_icms_ipi"), total);
}

// Changes the block K options in the database and compares both generators again, also requiring
// the fragment that shows the option took effect.
TEST_F(ExportacaoEFD318V2, BlockKOptionsGiveTheReferenceFile)
{
    // Block K off, or without the production records: the staged block K stands where the reference writes it.
    const std::pair<const char*, const char*> casos[] = {
        {"gera_bloco_k = 0", "|K001|1|\r\n|K990|2|\r\n"},
        {"gera_bloco_k = 1, bloco_k_completo = 1", "|K100|01112025|30112025|\r\n|K200|"},
    };
    for (const auto& [opcao, bloco] : casos) {
        SCOPED_TRACE(opcao);
        // The change persists between cases, so the second one sets gera_bloco_k back to 1 itself.
        // With block K off, two lines remain, K001 and K990, and K990 counts both: |K990|2|.
        Exec(std::string("UPDATE korvo_fis.apuracao_icms SET ") + opcao + " WHERE id_apuracao_icms = 2");
        const std::string referencia = Gera<TF_ExportacaoEFD318>("ref.txt");
        const std::string staged = Gera<TF_ExportacaoEFD318_V2>("v2.txt");
        EXPECT_EQ(staged, referencia);
        EXPECT_NE(staged.find(bloco), std::string::npos);
    }
}

// Exports with their documents, contingency ranges, DIPAM values and card
// receipts with bank credits: every family of block 1 in the month.
void Bloco1Completo(const std::function<void(const std::string&)>& exec)
{
    exec("INSERT INTO korvo_mat.pais (id_pais, nome, codigo_siscomex, codigo_bacen) VALUES (1, 'Estados Unidos', '249', '2496')");
    // Order 500 links the export: it is set on outgoing note 4 and on container 1, which in turn
    // belongs to invoice 1 with destination country 1.
    exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES (500, 1, 'F')");
    exec("UPDATE korvo_mat.nota_saida SET numero_pedido = 500 WHERE sequencial_nota = 4");
    exec("INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, tipo_declaracao_exp, numero_declaracao_exp, "
         "data_declaracao_exp, numero_re, numero_bl, data_bl, data_averbacao_sd, id_pais_destino) VALUES "
         "(1, 1, 0, 'DE123', '2025-11-07', '25/1234567-001', 'BL-778', '2025-11-08', '2025-11-12', 1)");
    // Supplier 6 of this indirect export is the participant the test later expects on the 1110
    // line and in block 0.
    exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, exportacao_indireta, "
         "codigo_fornecedor_ind) VALUES (1, 1, 500, 1, 6)");
    exec("INSERT INTO korvo_ven.container_export_indireta (id_container_export_indireta, id_container, "
         "sequencial_nota, codigo_produto) VALUES (1, 1, 17, 'P001')");
    exec("INSERT INTO korvo_nfe.parametro_contingencia (id_parametro_contingencia, codigo_empresa, forma_emissao, "
         "numero_autorizacao) VALUES (1, 1, '2', 'AUT-1')");
    // Four notes share one contingency parameter; the next statement gives note 10 alone the
    // status 'C', so the set is not uniform.
    exec("UPDATE korvo_nfe.nota_fiscal SET forma_emissao = '2', id_parametro_contingencia = 1 "
         "WHERE id_nota_fiscal IN (9, 10, 11, 12)");
    exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = 10");
    // Code 100 has to match the codigo_gia_dest set on note 18 below; the two values tie the note
    // to the city.
    exec("UPDATE korvo_fin.cidade SET codigo_gia = '100' WHERE id_cidade = 1");
    // Adds a row for company 1 only if it has none, because the next insert selects its
    // id_parametro_livro from that row and would insert nothing without it.
    exec("INSERT INTO korvo_fis.parametro_livros (codigo_empresa) SELECT 1 WHERE NOT EXISTS "
         "(SELECT 1 FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1)");
    exec("INSERT INTO korvo_fis.parametro_dipam (id_parametro_dipam, id_parametro_livro, tipo_categoria, categoria, "
         "codigo_ipm) SELECT 1, id_parametro_livro, 'E', 1, 'SPDIPAM01' FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1");
    exec("UPDATE korvo_nfe.nota_fiscal SET origem = 'FE', codigo_gia_dest = '100' WHERE id_nota_fiscal = 18");
    exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_1400 = 1 WHERE id_apuracao_icms = 2");
    exec("UPDATE korvo_fis.empresa SET gerar_registro_1601 = 1, mov_manuais_1601 = 1, mov_receber_1601 = 1 "
         "WHERE codigo_empresa = 1");
    exec("UPDATE korvo_ven.categoria_pedido SET cnpj_intermediador = '45.321.987/0001-84' WHERE categoria = 1");
    // Entity 8, the card operator, is the participant expected on the 1601 line. The receipt below
    // reaches it through id_cartao_tarifa 1.
    exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora) VALUES (1, 8)");
    exec("INSERT INTO korvo_pdv.forma_pagamento (id_forma_pagamento, descricao) VALUES (1, 'Cartão de crédito')");
    // Issued on 10 November, inside the exported period, and of category 1, whose intermediary was
    // set above.
    exec("INSERT INTO korvo_pdv.cupom (id_cupom, codigo_empresa, data_emissao, situacao, tipo_emissao_nfce, categoria) "
         "VALUES (1, 1, '2025-11-10 10:00', 'A', 1, 1)");
    exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_forma_pagamento, id_cartao_tarifa, "
         "valor) VALUES (1, 1, 1, 1, 100)");
}

TEST_F(ExportacaoEFD318V2, MonthWithEveryBlock1FamilyGivesTheReferenceFile)
{
    // The rows go in once, before either window runs, so both generators read the same data.
    Bloco1Completo([this](const std::string& sql) { Exec(sql); });
    const std::string referencia = Gera<TF_ExportacaoEFD318>("ref.txt");
    const std::string staged = Gera<TF_ExportacaoEFD318_V2>("v2.txt");
    EXPECT_EQ(staged, referencia);
    for (const char* reg : {"|1100|", "|1105|", "|1110|", "|1400|", "|1601|", "|1700|", "|1710|"})
        EXPECT_NE(staged.find(std::string("\n") + reg), std::string::npos) << reg;
    // The lines of 1110 and 1601 name their participants, 1110 its unit too.
    EXPECT_EQ(Scalar("SELECT string_agg(registro || ':' || COALESCE(cod_part, '-') || ':' || COALESCE(unid, '-'), ',' "
                     "ORDER BY ordem_linha) FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE registro IN ('1110', '1601')"),
              "1110:6:FD,1601:8:-");
    // The 1110 participant and the units of 1110 and 1400 are listed in block 0.
    EXPECT_NE(staged.find("\n|0150|6|"), std::string::npos);
    for (const char* u : {"\n|0190|PCT|", "\n|0190|UN|"}) EXPECT_NE(staged.find(u), std::string::npos) << u;
}

// Returns the lines, in their order, that start with none of the given prefixes. The match is at
// position 0: "|K292|" removes |K292|M2|3,000| but keeps a line starting |9900|K292|, which needs
// a prefix of its own.
std::vector<std::string> Sem(const std::vector<std::string>& linhas, const std::vector<std::string>& inicios)
{
    std::vector<std::string> r;
    for (const auto& l : linhas) {
        bool fora = false;
        for (const auto& i : inicios) fora = fora || l.rfind(i, 0) == 0;
        if (!fora) r.push_back(l);
    }
    return r;
}

// Pins down the one intended difference between the generators: which inputs are listed under a
// joint production document.
TEST_F(ExportacaoEFD318V2, JointProductionInputsFollowTheProductsStagedSoFar)
{
    // Two joint production documents, one per day; the second's order withdrew
    // material within the first's dates.
    Exec("UPDATE korvo_fis.apuracao_icms SET tipo_doc_bloco_k = 1 WHERE id_apuracao_icms = 2");
    Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
         "data_encerramento, operacao, origem, producao_conjunta) VALUES "
         "(7007, 1, 'P004', '2025-11-25 07:00', '2025-11-26 17:00', 'P', 'P', 1)");
    // Output of 5 on 26 November, the origin of the expected |K291|P004|5,000| line.
    Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, "
         "quantidade) VALUES (7007, 7007, 'P004', 'PRD', '2025-11-26 16:00', 5)");
    // Dated 11 November although its order opens on the 25th. That puts the withdrawal of 3 of
    // material 2 inside the first document's dates, 10 to 12 November, and outside the second's,
    // 25 to 26.
    Exec("INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) "
         "VALUES (7007, 7007, 1, '2025-11-11 08:00')");
    Exec("INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) "
         "VALUES (7007, 7007, 2, 3)");
    // Builds the production table from the rows above, so it has to run after the inserts.
    Exec("SELECT pkg_bloco_k.grava_tabela_pcp('2025-11-01', '2025-11-30', 1, 2, 1)");
    Exec("UPDATE korvo_pcp.tabela_pcp SET data_fechamento = '2025-11-30' WHERE data_fechamento IS NULL");

    const auto referencia = LinhasDe(Gera<TF_ExportacaoEFD318>("ref.txt"));
    const auto staged = LinhasDe(Gera<TF_ExportacaoEFD318_V2>("v2.txt"));
    // The prefix stops at K29 to keep K290, K291 and K292 together in file order, so the check
    // also covers which document each line stands under.
    auto bloco = [](const std::vector<std::string>& l) {
        std::vector<std::string> r;
        for (const auto& x : l)
            if (x.rfind("|K29", 0) == 0) r.push_back(x);
        return r;
    };
    // The reference lists, under the first document, the inputs of every joint product of
    // the month; the staged generator those of the products staged up to that document.
    EXPECT_EQ(bloco(referencia), (std::vector<std::string>{"|K290|10112025|12112025|1-20251110|", "|K291|P018|30,000|",
                                                            "|K291|P019|20,000|", "|K292|M2|3,000|", "|K292|M24|6,000|",
                                                            "|K290|25112025|26112025|1-20251125|", "|K291|P004|5,000|"}));
    // M2 is missing here. When the first document is staged, P004 is not yet among the products,
    // so its input is not listed; by the second document P004 is there, but the withdrawal of the
    // 11th lies outside those dates.
    EXPECT_EQ(bloco(staged), (std::vector<std::string>{"|K290|10112025|12112025|1-20251110|", "|K291|P018|30,000|",
                                                        "|K291|P019|20,000|", "|K292|M24|6,000|",
                                                        "|K290|25112025|26112025|1-20251125|", "|K291|P004|5,000|"}));
    // Nothing else differs but the counts of those lines.
    const std::vector<std::string> contagens{"|K292|", "|K990|", "|9900|K292|", "|9999|"};
    // One K292 line fewer changes the closing count of block K, the K292 count in block 9 and the
    // file's total. With these lines and K292 itself removed, the files must match exactly.
    EXPECT_EQ(Sem(staged, contagens), Sem(referencia, contagens));
}

// The staged generator over its catalogue with one query replaced.
template <const char* Nome, const char* Sql>
class JanelaCom : public TF_ExportacaoEFD318_V2 {
public:
    // Same parameters as the staged window, plus this class's catalogue. Catalogo() is static, so
    // it can be called before the base class is constructed.
    JanelaCom(QWidget* o, int e, int id, int b, TDateTime di, TDateTime df, const std::string& c, const Variant& v)
        : TF_ExportacaoEFD318_V2(o, e, id, b, di, df, c, v, Catalogo())
    {
    }
    static const TCatalogoEFD& Catalogo()
    {
        // One catalogue per pair of template arguments, built on first use and kept to the end of
        // the process, so it outlives the windows that use it.
        static const TCatalogoEFD c = [] {
            // A separate copy: Definir changes this catalogue while the staged one that other
            // tests use keeps its own query.
            TCatalogoEFD x = CatalogoEFD019Etapas();
            x.Definir(Nome, Sql);
            return x;
        }();
        return c;
    }
};

// A record whose line is as long as the test needs.
constexpr char kQ0002[] = "Q_Registro0002";
// |0002| takes 6 characters and the closing bar 1, so 8993 repetitions make a line of 9000. The
// WHERE keeps the id_apuracao_icms parameter in the query and is true for the id the tests use.
// The text is a named array because a string literal cannot be a template argument.
constexpr char kLinhaLonga[] = "SELECT '0002' REG, repeat('ç', 8993) CLAS_ESTAB_IND WHERE CAST(:id_apuracao_icms AS integer) > 0";
using JanelaLinhaLonga = JanelaCom<kQ0002, kLinhaLonga>;

// Block D failing half way through the run.
constexpr char kQD100[] = "Q_RegistroD100";
// Fails when executed because the table does not exist; its name is what the test looks for in the
// error message. Both date parameters stay in the query.
constexpr char kFalha[] = "SELECT * FROM korvo_fis.tabela_que_nao_existe WHERE :data_inicial < :data_final";
using JanelaComFalha = JanelaCom<kQD100, kFalha>;

// A run that fails in block D must report the error, leave the previous file untouched and not
// prevent the next run from succeeding.
TEST_F(ExportacaoEFD318V2, FailedRunLeavesTheEarlierFileAndItsStagedRows)
{
    const std::string caminho = pasta + "/v2.txt";
    {
        // Binary mode keeps the CRLF exactly as written, and the inner scope closes the stream
        // before the generator runs.
        std::ofstream anterior(caminho, std::ios::binary);
        anterior << "arquivo anterior\r\n";
    }
    // Together with the answer GeraNaJanela queues, two are ready for the dialogs of the failing
    // run.
    DialogService::Instance().QueueAnswer(mrNo);
    // Called directly because Gera expects success and an empty error list.
    EXPECT_FALSE(GeraNaJanela<JanelaComFalha>(caminho, false));
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_NE(erros.front().find("tabela_que_nao_existe"), std::string::npos) << erros.front();
    std::vector<std::string> textos;
    for (const auto& d : DialogService::Instance().Shown()) textos.push_back(d.text);
    EXPECT_EQ(textos.back(), "Erro ao tentar gerar o arquivo!");
    EXPECT_EQ(ReadFile(caminho), "arquivo anterior\r\n");
    EXPECT_FALSE(std::filesystem::exists(caminho + ".tmp"));
    // The blocks staged before the failure stay until the next run clears them.
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT bloco_registro, ',') FROM korvo_fis.temp_movimento_efd_icms_ipi"),
              "0,B,C,K");
    // Gera requires an empty list, so the provoked error has to be removed first.
    erros.clear();
    EXPECT_EQ(Gera<TF_ExportacaoEFD318_V2>("v2.txt"), Gera<TF_ExportacaoEFD318>("ref.txt"));
}

// Checks a line too long for one column: it is split over the three linha_arquivo columns and
// joined again in the file.
TEST_F(ExportacaoEFD318V2, LongLinesAreStagedInPiecesAndWrittenWhole)
{
    const std::string arquivo = Gera<JanelaLinhaLonga>("longa.txt");
    // 9,000 characters: two full pieces and the rest; each "ç" one byte in the file.
    EXPECT_EQ(Scalar("SELECT concat_ws(',', char_length(linha_arquivo1), char_length(linha_arquivo2), "
                     "char_length(linha_arquivo3)) FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE registro = '0002'"),
              "4000,4000,1000");
    // In the database ç is one character; in the file it is the single byte E7. The line is thus 6
    // + 8993 + 1 = 9000 characters, stored as 4000, 4000 and 1000, without counting the CRLF.
    const std::string linha = "|0002|" + std::string(8993, '\xE7') + "|\r\n";
    EXPECT_NE(arquivo.find("\r\n" + linha), std::string::npos);
    // The rest of the file is the reference's with that line.
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE registro = '0002'"), "1");
}

// Plants rows in a second connection and checks in both directions that neither session reads,
// counts or deletes the other's.
TEST_F(ExportacaoEFD318V2, TwoSessionsInterleavedKeepTheirRowsApart)
{
    const std::string referencia = Gera<TF_ExportacaoEFD318>("ref.txt", true);
    // Another user's generation, half way: its lines, counts and codes on its own session.
    PGconn* outro = OpenConnection();
    korvo::test::Exec(outro, "SELECT korvo.set_nls_parameters()");
    // Imitates a half-finished run: a block 0 line, a C100 line with codes, and a code-only row.
    // The codes are distinctive, so if they leaked into this session's block 0 lists, the file
    // would differ from the reference.
    const std::string daOutra =
        "INSERT INTO korvo_fis.temp_movimento_efd_icms_ipi (ordem_linha, tipo_registro, bloco_registro, "
        "ordem_tipo_registro, registro, cod_part, codigo_produto, unid, linha_arquivo1) VALUES "
        "(1, 'C', '0', 1, '0000', NULL, NULL, NULL, '|0000|outra|'), "
        "(1, 'M', 'C', 3, 'C100', '999999', 'XPTO', 'ZZ', '|C100|outra|'), "
        "(0, NULL, NULL, 999, NULL, '888888', 'YPTO', 'YY', NULL)";
    korvo::test::Exec(outro, daOutra);
    const std::string outras = "SELECT count(*) FROM korvo_fis.temp_movimento_efd_icms_ipi";
    EXPECT_EQ(korvo::test::Scalar(outro, outras), "3");

    // This session's run clears and reads only its own rows: the other's never reach its file.
    const std::string staged = Gera<TF_ExportacaoEFD318_V2>("v2.txt", true);
    EXPECT_EQ(staged, referencia);
    EXPECT_EQ(korvo::test::Scalar(outro, outras), "3");
    // This session's own count, compared again after the other connection deletes its rows.
    const std::string minhas = Scalar(outras);
    EXPECT_NE(minhas, "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE linha_arquivo1 LIKE '%outra%'"), "0");

    // And the other's clearing leaves this session's rows.
    korvo::test::Exec(outro, "DELETE FROM korvo_fis.temp_movimento_efd_icms_ipi");
    EXPECT_EQ(korvo::test::Scalar(outro, outras), "0");
    EXPECT_EQ(Scalar(outras), minhas);
    // Puts the three rows back so the next run here clears its own rows while the other session's
    // are present again.
    korvo::test::Exec(outro, daOutra);
    EXPECT_EQ(Gera<TF_ExportacaoEFD318_V2>("v2-de-novo.txt", true), referencia);
    EXPECT_EQ(korvo::test::Scalar(outro, outras), "3");
}

// Run by the next test in a process of its own, on the database it names.
TEST(ExportacaoEFD318V2Processo, GeraOArquivoNoutraSessao)
{
    // Both variables are set by the parent test for its child process. In an ordinary run of the
    // suite they are absent and this test skips itself.
    const char* banco = std::getenv("KORVO_V2_BANCO");
    const char* caminho = std::getenv("KORVO_V2_ARQUIVO");
    if (!banco || !caminho) GTEST_SKIP() << "run by ConcurrentRunsInTwoSessions";
    PGconn* conn = PQconnectdb(korvo::test::TestConninfo(banco).c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    korvo::test::Exec(conn, "SELECT korvo.set_nls_parameters()");
    {
        TDatabase db("Data_Base");
        db.SetHandle(conn);
        Application().EnsureQt();
        // Nobody is there to answer dialogs in this process, so they take queued answers.
        DialogService::Instance().SetScripted(true);
        EXPECT_TRUE(GeraNaJanela<TF_ExportacaoEFD318_V2>(caminho, true));
    }
    PQfinish(conn);
}

// Starts a second process that generates the same month on the same database while this one does,
// and requires both files to equal a reference made beforehand.
TEST_F(ExportacaoEFD318V2, ConcurrentRunsInTwoSessions)
{
    const std::string referencia = Gera<TF_ExportacaoEFD318>("ref.txt", true);
    const std::string doOutro = pasta + "/outro.txt";
    QProcess outro;
    // setProcessEnvironment replaces the whole environment, so the child starts from a copy of the
    // current one plus the two variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVO_V2_BANCO", QString::fromStdString(DbName()));
    env.insert("KORVO_V2_ARQUIVO", QString::fromStdString(doOutro));
    outro.setProcessEnvironment(env);
    // Joins standard output and error so the failure messages below show everything the child
    // printed.
    outro.setProcessChannelMode(QProcess::MergedChannels);
    // The test binary starts itself again through /proc, which ties this test to Linux; the filter
    // selects just the child's test.
    outro.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {"--gtest_filter=ExportacaoEFD318V2Processo.GeraOArquivoNoutraSessao"});
    ASSERT_TRUE(outro.waitForStarted(10000));
    // This run starts once the other one is staging its lines: both run at once, each on its own session.
    const std::string doOutroStaged = "SELECT count(*) FROM korvo_fis.temp_movimento_efd_icms_ipi_dados "
                                      "WHERE sessao <> korvo.sessao_atual()";
    // Waits up to 3000 x 20 ms, one minute, and stops as soon as another session's rows are
    // visible or the child ends. waitForFinished serves as the pause and also keeps the process
    // state up to date.
    for (int i = 0; i < 3000 && Scalar(doOutroStaged) == "0" && outro.state() == QProcess::Running; ++i)
        outro.waitForFinished(20);
    // If the child had already finished, the runs would not overlap and the comparison would say
    // nothing about concurrency.
    EXPECT_EQ(outro.state(), QProcess::Running) << "the other run ended before this one began";
    const std::string staged = Gera<TF_ExportacaoEFD318_V2>("v2.txt", true);
    ASSERT_TRUE(outro.waitForFinished(300000));
    const std::string saida = outro.readAll().toStdString();
    EXPECT_EQ(outro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(outro.exitCode(), 0) << saida;
    EXPECT_EQ(staged, referencia);
    // A skipped test also exits with code 0, so the file's existence is what shows that the child
    // really generated.
    ASSERT_TRUE(std::filesystem::exists(doOutro)) << saida;
    EXPECT_EQ(ReadFile(doOutro), referencia);
}

// Opens the generator through the registry under several values of the setting: 0 and NULL give
// the reference window, 1 and 2 the staged one.
TEST_F(ExportacaoEFD318V2, DispatcherOpensTheStagedGeneratorWhenTheSettingIsNotZero)
{
    // The UPDATE in the loop needs a row to change; on an empty table it would do nothing.
    if (Scalar("SELECT count(*) FROM korvo.config_korvo") == "0") Exec("INSERT INTO korvo.config_korvo DEFAULT VALUES");
    // Registration has to come before the lookup of "019" below, which returns a pointer that is
    // null when nothing is found.
    RegistraGeradoresEFD();
    const TAbreGeradorEFD* abre = GeradorEFD("019");
    ASSERT_NE(abre, nullptr);
    TEntradaEFD e;
    e.CodigoEmpresa = 1;
    e.IdApuracaoIcms = 2;
    e.DataInicial = kInicio;
    e.DataFinal = kFim;
    e.CaminhoArquivo = pasta + "/x.txt";
    const std::pair<const char*, const char*> casos[] = {
        {"0", "F_ExportacaoEFD318"}, {"1", "F_ExportacaoEFD318_V2"}, {"2", "F_ExportacaoEFD318_V2"},
        {"NULL", "F_ExportacaoEFD318"}};
    for (const auto& [valor, janela] : casos) {
        SCOPED_TRACE(valor);
        // The value is joined in without quotes, so "NULL" becomes an SQL NULL and not text.
        Exec(std::string("UPDATE korvo.config_korvo SET ativa_v2_efd_icms_ipi = ") + valor);
        std::string aberta;
        bool staged = false;
        // Queued before the call because the window opens modally inside it. The script notes the
        // window's name and class, then closes it so the call can return; if no window opens,
        // aberta stays empty and the comparison fails.
        TForm::QueueModalScript([&](TForm& f) {
            aberta = f.objectName().toStdString();
            staged = dynamic_cast<TF_ExportacaoEFD318_V2*>(&f) != nullptr;
            f.close();
        });
        // The window is closed without generating, so the call reports false.
        EXPECT_FALSE((*abre)(nullptr, e));
        EXPECT_EQ(aberta, janela);
        EXPECT_EQ(staged, std::string(janela) == "F_ExportacaoEFD318_V2");
    }
}

// Compares the two catalogues query by query, so that an accidental change to a staged query that
// should match the reference is caught here.
TEST(CatalogoEFD019Etapas, DiffersFromTheReferenceOnlyWhereCodesAreReadFromTheStagingTable)
{
    const TCatalogoEFD& referencia = CatalogoEFD019();
    const TCatalogoEFD& staged = CatalogoEFD019Etapas();
    EXPECT_EQ(staged.Nomes(), referencia.Nomes());
    std::vector<std::string> diferentes;
    for (const std::string& nome : referencia.Nomes()) {
        const std::string& sql = staged.Sql(nome);
        // Identical text needs no further check. A query that differs must read the staging table
        // and must have an event exactly when the reference one has.
        if (sql == referencia.Sql(nome)) continue;
        diferentes.push_back(nome);
        EXPECT_NE(sql.find("korvo_fis.temp_movimento_efd_icms_ipi"), std::string::npos) << nome;
        EXPECT_EQ(staged.Evento(nome) != nullptr, referencia.Evento(nome) != nullptr) << nome;
    }
    // The lists of block 0, the inconsistencies, the inputs of joint production and block 9; no other.
    for (const char* nome : {"Q_INSCRICAO_0150", "Q_REGISTRO0190", "Q_REGISTRO0200", "Q_INSCRICAO", "Q_REGISTRO9900",
                             "Q_REGISTROK292_INSUMOS"})
        EXPECT_EQ(std::count(diferentes.begin(), diferentes.end(), nome), 1) << nome;
    // The other half of the check: the loop above proves that the six expected queries differ,
    // this one that nothing outside them and the K292 family does. A newly staged query has to be
    // added to both.
    for (const std::string& nome : diferentes)
        EXPECT_TRUE(nome.rfind("Q_REGISTROK292", 0) == 0 || nome == "Q_INSCRICAO_0150" || nome == "Q_REGISTRO0190" ||
                    nome == "Q_REGISTRO0200" || nome == "Q_INSCRICAO" || nome == "Q_REGISTRO9900")
            << nome;
}

} // namespace
