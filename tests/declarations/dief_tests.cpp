// The DIEF of the demo company of Pará (22), October 2025 closed (period
// 4401): its records line by line against lines built by hand from the
// layout, the copy kept in the period row, the refusals and failures that
// leave the period as it was, the annex III editor and the period window's
// button.
#include "apuracao/JanelaApuracaoFixture.h"

#include "declarations/windows/U_ExportacaoDIEF.h"
#include "declarations/windows/U_ExportarDIEFDetImpostosDevidos.h"
#include "declarations/engine/U_GeradorDIEF.h"
#include "support/Files.h"
#include "support/Layout.h"
#include "ui/Application.h"
#include "ui/Grid.h"
#include "PlanoDeclaracaoTeste.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QTableView>
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

#include <cstdio>
#include <fstream>
#include <libpq-fe.h>

using namespace korvo;

namespace {

const std::string Z = "00000000000000";

// A text with blanks after it, or before it, up to the width.
std::string R(const std::string& t, size_t w) { return t + std::string(w - QString::fromStdString(t).size(), ' '); }
std::string L(const std::string& t, size_t w) { return std::string(w - QString::fromStdString(t).size(), ' ') + t; }
// An amount in cents, fourteen digits.
std::string V(long long centavos)
{
    std::string d = std::to_string(centavos);
    return std::string(14 - d.size(), '0') + d;
}
std::string Zeros(int n) { return std::string(static_cast<size_t>(n) * 14, '0'); }

// The texts of the identification line: the demo company's and its accountant's.
struct TTextos10 {
    std::string Razao = "Comércio Paraense Exemplo Ltda", Fantasia = "Paraense Exemplo", Logradouro = "Nazaré",
                Bairro = "Nazaré", Email = "fiscal@paraenseexemplo.com.br", Contador = "Daniela Contadora";
};

class Dief : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        ArquivoTemporario("dief_");
    }
    // The generator over the demo period with the accountant of the demo.
    void Prepara(TGeradorDIEF& g)
    {
        g.Pedido.IdApuracaoIcms = 4401;
        g.Pedido.Empresa = 22;
        g.Pedido.DataInicial = StrToDate("01/10/2025");
        g.Pedido.DataFinal = StrToDate("31/10/2025");
        g.Pedido.Arquivo = arquivo;
        g.Opcoes.NomeContador = "Daniela Contadora";
        g.Opcoes.CpfContador = "123.456.789-09";
        g.Opcoes.CrcContador = "PA01234";
        g.Opcoes.EmailContador = "daniela@contabilpara.com.br";
        g.Opcoes.TelefoneContador = "(91) 3241-5566";
        g.Opcoes.UfContador = "PA";
    }
    // Runs the generator; a refusal's text joins those told so far.
    bool Gera(TGeradorDIEF& g)
    {
        const TResultadoDeclaracao r = g.Executar();
        if (!r.Recusa.empty()) informado.push_back(r.Recusa);
        return r.ArquivoGerado;
    }
    std::vector<std::string> Linhas() { return test::Linhas(test::ReadFile(arquivo)); }
    // What the period row holds of a run: parameters, stamp and stored copy.
    std::string Periodo()
    {
        return Scalar("SELECT concat_ws('|', COALESCE(tipo_declaracao_dief, ''), COALESCE(nome_contador_dief, ''),"
                      " usuario_geracao_dief IS NOT NULL,"
                      " data_geracao_dief IS NOT NULL, arquivo_dief IS NOT NULL)"
                      "  FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 4401");
    }
    // The identification line of the demo company, with the annex III flag.
    static std::string Linha10(const std::string& anexo3, const TTextos10& t = {})
    {
        return "88" "10" "1" "102025" "01" "0" "151234566" "66777888000181" +
               R(t.Razao, 130) + R(t.Fantasia, 130) + R("AV", 5) + R(t.Logradouro, 60) +
               R("1200", 8) + std::string(30, ' ') + R(t.Bairro, 30) + "000427" "PA" "66035170" + L("91", 5) +
               L("32224444", 10) + R(t.Email, 60) + "0" "1" "0" + anexo3 + "1" +
               "PA01234" "PA" + R(t.Contador, 60) + R("91", 5) + R("32415566", 10) +
               R("daniela@contabilpara.com.br", 60) + L("12345678909", 14) + "0" "1" "1";
    }
    std::vector<std::string> informado;
};

TEST_F(Dief, EveryRecordOfTheDemoMonthMatchesTheLayout)
{
    if (!Conn()) GTEST_SKIP();
    TGeradorDIEF g;
    Prepara(g);
    ASSERT_TRUE(Gera(g));
    const std::vector<std::string> esperadas = {
        Linha10("1"),
        // Entries by CFOP (2403), then exits (5102 and 5405).
        "88" "11" "2403" + V(86000) + V(80000) + V(9600) + Z + Z,
        "88" "11" "5102" + V(100000) + V(100000) + V(19000) + Z + Z,
        "88" "11" "5405" + V(53800) + V(50000) + V(9500) + Z + Z,
        "8812" + Zeros(3),
        "8813" + Zeros(11),
        "8814" + Zeros(4),
        "8815" + Zeros(4),
        // Debits 285.00, credits 96.00, 189.00 to pay.
        "88" "18" + V(28500) + Z + Z + Z + Z + Z + Z + Z + Z + V(28500),
        "88" "19" + V(9600) + Z + Z + Zeros(11) + Z + Z + V(9600),
        "88" "20" + V(18900) + Z + Z + Z + Z + V(18900) + Z + V(18900) + Z,
        // The ST purchase from São Paulo, then the ST sale to a participant of Pará (its document's city).
        "88" "23" "1" "2" "1" "55667788000186" "SP" + V(86000) + V(6000) + "000000",
        "88" "23" "2" "1" "1" "11222333000181" "PA" + V(53800) + V(3800) + "000427",
    };
    const std::vector<std::string> l = Linhas();
    ASSERT_EQ(l.size(), esperadas.size());
    for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i], esperadas[i]) << "line " << i + 1;
    const size_t larguras[] = {687, 78, 78, 78, 46, 158, 60, 60, 144, 242, 130, 57, 57};
    for (size_t i = 0; i < l.size(); ++i)
        EXPECT_EQ(static_cast<size_t>(QString::fromStdString(l[i]).size()), larguras[i]) << "line " << i + 1;
    EXPECT_TRUE(informado.empty());
}

// Line ends, tabs, DEL and a C1 control in the company's name, trade name,
// street, district and e-mail and in the typed accountant's name: each is one
// blank of its field, cut or padded to the field's width (a bar stays; the
// street's line end is the one blank its parser makes of any run of white
// space), so the file keeps its lines, the period row holds the same bytes
// and nothing of theirs starts a line.
TEST_F(Dief, HostileTextsStayInsideTheirFields)
{
    if (!Conn()) GTEST_SKIP();
    TGeradorDIEF g;
    Prepara(g);
    ASSERT_TRUE(Gera(g));
    const std::vector<std::string> comum = Linhas();
    ASSERT_EQ(comum.size(), 13u);
    Exec(R"(UPDATE korvo_fis.empresa SET razao_social = E'Com\u00e9rcio Paraense\r\n8810FORGED\tExemplo\x7FLtda\u0085',
       nome_fantasia = E'Paraense\u0085Exemplo', endereco = E'Avenida Nazar\u00e9\r\n8811\x7FX, 1200',
       bairro = E'Nazar\u00e9\r\n8823|FORGED\t00000000000000000000', email = E'fiscal@paraenseexemplo.com.br\r\n'
 WHERE codigo_empresa = 22)");
    g.Opcoes.NomeContador = "Daniela\tContadora";
    ASSERT_TRUE(Gera(g)) << (informado.empty() ? "" : informado.back());
    const std::string bytes = test::ReadFile(arquivo);
    EXPECT_TRUE(test::SoQuebrasDeLinha(bytes));
    TTextos10 t;
    t.Razao = "Comércio Paraense  8810FORGED Exemplo Ltda ";
    t.Logradouro = "Nazaré 8811 X";
    t.Bairro = "Nazaré  8823|FORGED 0000000000";  // cut to its 30 characters
    std::vector<std::string> esperado = comum;
    esperado[0] = Linha10("1", t);
    EXPECT_EQ(Linhas(), esperado);
    EXPECT_EQ(Scalar("SELECT encode(arquivo_dief, 'hex') FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 4401"),
              QByteArray::fromStdString(bytes).toHex().toStdString());
}

// The CNPJ takes zeros on the left up to its width, and its check digits are
// those of the number so written; a registration of Pará is never short: one
// is refused by its digits.
TEST_F(Dief, ShortCnpjTakesZerosOnTheLeftAndAShortRegistrationIsRefused)
{
    if (!Conn()) GTEST_SKIP();
    Exec("UPDATE korvo_fis.empresa SET cgc = '7.778.880/0001-70' WHERE codigo_empresa = 22");
    TGeradorDIEF g;
    Prepara(g);
    ASSERT_TRUE(Gera(g)) << (informado.empty() ? "" : informado.back());
    const std::vector<std::string> l = Linhas();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0].substr(14, 9), "151234566");       // positions 15-23
    EXPECT_EQ(l[0].substr(23, 14), "07778880000170");  // positions 24-37
    const std::string antes = test::ReadFile(arquivo);
    Exec("UPDATE korvo_fis.empresa SET inscricao_estadual = '1.234.567' WHERE codigo_empresa = 22");
    TGeradorDIEF h;
    Prepara(h);
    EXPECT_FALSE(Gera(h));
    EXPECT_EQ(informado, std::vector<std::string>{"Corrija a inscrição estadual da empresa no seu cadastro: 1.234.567 não "
                                                  "tem os dígitos verificadores de uma inscrição de PA."});
    EXPECT_EQ(test::ReadFile(arquivo), antes);
}

// Annex II: which ST operations count, the individual's number, the municipality of an exit.
TEST_F(Dief, AnnexIILinesFollowTheOperationAndTheParticipant)
{
    if (!Conn()) GTEST_SKIP();
    Exec("INSERT INTO korvo_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao_st_dief) VALUES"
         " (1409, 'Transferência ST', 2), (2409, 'Transferência ST de outro estado', 4), (5409, 'Transferência ST', 3)");
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, uf)"
         " VALUES (231, 231, 'Joana Paraense', 'F', 'C', '987.654.321-00', 'PA')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
         " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, emitente, codigo_gia_dest) VALUES"
         " (4411, 22, 'E', 4411, 7, '55', '1', 4411, '2025-10-15', '2025-10-15', 'A', 'T', NULL),"
         " (4412, 22, 'E', 4412, 7, '55', '1', 4412, '2025-10-16', '2025-10-16', 'A', 'T', NULL),"
         " (4413, 22, 'S', 4413, 231, '55', '1', 4413, '2025-10-17', '2025-10-17', 'A', 'P', '0123'),"
         " (4414, 22, 'S', 4414, 1, '55', '1', 4414, '2025-10-18', '2025-10-18', 'A', 'P', '9999')");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cfop, cst_icms, valor_contabil, valor_icms_st)"
         " VALUES (4411, 1, 1409, '010', 90, 9), (4412, 1, 2409, '010', 300, 25), (4413, 1, 5409, '010', 200, 10),"
         " (4414, 1, 5405, '010', 150, 12)");
    TGeradorDIEF g;
    Prepara(g);
    ASSERT_TRUE(Gera(g));
    std::vector<std::string> anexo;
    for (const std::string& x : Linhas())
        if (x.rfind("8823", 0) == 0) anexo.push_back(x);
    const std::vector<std::string> esperadas = {
        // Entries: inside the state with operation 2 has no line; from another state operation 4 counts.
        "88" "23" "1" "2" "1" "55667788000186" "SP" + V(86000) + V(6000) + "000000",
        "88" "23" "1" "2" "4" "55667788000186" "SP" + V(30000) + V(2500) + "000000",
        // Exits: Pará takes the document's municipality, another state the company's own city.
        "88" "23" "2" "1" "1" "11222333000181" "PA" + V(53800) + V(3800) + "000427",
        "88" "23" "2" "1" "1" "45321987000184" "SP" + V(15000) + V(1200) + "000427",
        // Operation 3 is written with no ST amount; an individual's number has three blanks before it.
        "88" "23" "2" "1" "3" "   98765432100" "PA" + V(20000) + Z + "000123",
    };
    EXPECT_EQ(anexo, esperadas);
}

TEST_F(Dief, TheStoredCopyIsTheFileAndTheStampIsTheServersTime)
{
    if (!Conn()) GTEST_SKIP();
    TGeradorDIEF g;
    Prepara(g);
    ASSERT_TRUE(Gera(g));
    const std::string bytes = test::ReadFile(arquivo);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(Scalar("SELECT encode(arquivo_dief, 'hex') FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 4401"),
              QByteArray::fromStdString(bytes).toHex().toStdString());
    EXPECT_EQ(Periodo(), "01|Daniela Contadora|t|t|t");
    EXPECT_EQ(Scalar("SELECT usuario_geracao_dief = upper(session_user::text) AND"
                     "       abs(extract(epoch FROM localtimestamp(0) - data_geracao_dief)) < 600"
                     "  FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 4401"),
              "t");
    // A second run replaces the file and the copy; what the request keeps
    // with the file gets the same bytes, in the run's transaction.
    Exec("UPDATE korvo_fis.apuracao_icms SET imposto_recolher = 200, saldo_devedor = 200 WHERE id_apuracao_icms = 4401");
    std::string registrado;
    bool emTransacao = false;
    g.Pedido.RegistrarArquivo = [&](const std::string& conteudo) {
        registrado = conteudo;
        emTransacao = Db().InTransaction();
    };
    ASSERT_TRUE(Gera(g));
    const std::string segunda = test::ReadFile(arquivo);
    EXPECT_NE(segunda, bytes);
    EXPECT_EQ(registrado, segunda);
    EXPECT_TRUE(emTransacao);
    EXPECT_EQ(Scalar("SELECT encode(arquivo_dief, 'hex') FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 4401"),
              QByteArray::fromStdString(segunda).toHex().toStdString());
}

TEST_F(Dief, AnnexIIIRowsFlagTheIdentificationAndComeInTheirOrder)
{
    if (!Conn()) GTEST_SKIP();
    Exec("INSERT INTO korvo_fis.dief_anexo_iii (id_dief_anexo_iii, id_apuracao_icms, id_dief_outras_obrigacoes, valor,"
         " ressarcimento, valor_total) VALUES (7, 4401, 6, 50, 0, 50), (5, 4401, 1, 100, 30, 70), (6, 4401, 3, 12.5, 0, 12.5)");
    TGeradorDIEF g;
    Prepara(g);
    ASSERT_TRUE(Gera(g));
    const std::vector<std::string> l = Linhas();
    ASSERT_GE(l.size(), 1u);
    EXPECT_EQ(l[0], Linha10("0"));
    EXPECT_EQ(QString::fromStdString(l[0]).mid(524, 1).toStdString(), "0");  // position 525
    std::vector<std::string> anexo;
    for (const std::string& x : l)
        if (x.rfind("8821", 0) == 0) anexo.push_back(x);
    const std::vector<std::string> esperadas = {
        "8821" "102025" "1113" + V(10000) + V(3000) + V(7000),
        "8821" "102025" "1205" + V(1250) + Z + V(1250),
        "8821" "102025" "1350" + V(5000) + Z + V(5000),
    };
    EXPECT_EQ(anexo, esperadas);
}

TEST_F(Dief, PreviousYearAmountsComeFromTheLinkedAccounts)
{
    if (!Conn()) GTEST_SKIP();
    // An energy expense account (code 4) and two stock accounts (codes 1 and 3), with 2023 and 2024 movement.
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, classificacao, descricao, grupo_contas,"
         " codigo_empresa, tipo_classificacao) VALUES"
         " (9001, '4.1.01', 'Energia', '04', 22, 'D'), (9101, '1.1.01', 'Mercadorias', '01', 22, 'A'),"
         " (9103, '1.1.03', 'Mercadorias de terceiros', '01', 22, 'A'), (9104, '4.1.02', 'Outra empresa', '04', 1, 'D')");
    Exec("INSERT INTO korvo_fis.despesas_contas_dief VALUES (4, 9001), (4, 9104)");
    Exec("INSERT INTO korvo_fis.estoque_contas_dief VALUES (1, 9101), (3, 9103)");
    Exec("INSERT INTO korvo_fis.saldo_conta (codigo_conta_contabil, id_filial, data, total_debito, total_credito) VALUES"
         " (9001, NULL, '2023-12-01', 50, 0), (9001, NULL, '2024-03-01', 1200, 200), (9001, NULL, '2025-01-01', 999, 0),"
         " (9101, NULL, '2023-06-01', 300, 0), (9101, NULL, '2024-12-01', 200, 0),"
         " (9103, NULL, '2023-06-01', 500, 0), (9104, NULL, '2024-03-01', 777, 0)");
    TGeradorDIEF g;
    Prepara(g);
    g.Opcoes.GeraDadosAnoAnterior = true;
    ASSERT_TRUE(Gera(g));
    const std::vector<std::string> l = Linhas();
    ASSERT_GE(l.size(), 8u);
    // Expense 4 closes 2024 at 50 + 1000; stock 3 is declared but left out of the totals.
    EXPECT_EQ(l[5], "8813" + Zeros(3) + V(105000) + Zeros(6) + V(105000));
    EXPECT_EQ(l[6], "8814" + V(30000) + Z + V(50000) + V(30000));
    EXPECT_EQ(l[7], "8815" + V(50000) + Z + V(50000) + V(50000));
    EXPECT_EQ(Scalar("SELECT gera_dados_ano_anterior FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 4401"), "1");
}

TEST_F(Dief, ARefusedAnnexIICheckLeavesThePeriodAsItWas)
{
    if (!Conn()) GTEST_SKIP();
    Exec("UPDATE korvo_mat.natureza_operacao SET operacao_st_dief = NULL WHERE codigo_natureza_operacao = 5405");
    TGeradorDIEF g;
    Prepara(g);
    EXPECT_FALSE(Gera(g));
    ASSERT_EQ(informado.size(), 1u);
    EXPECT_EQ(informado[0], "Atenção! Encontramos CFOPs no registros do tipo 88 - Subtipo 23 - Anexo II com o campo "
                            "\"Operação ST DIEF\" sem preenchimento! Por favor, verifique os códigos (5405)");
    EXPECT_EQ(Periodo(), "||f|f|f");
    EXPECT_FALSE(std::ifstream(arquivo).good());
}

// The run's reads plan for a month among many others (reads by index, no JIT,
// cursors read whole) in a transaction of its own and in the caller's, up to
// the stored copy; the session's own settings come back after it.
TEST_F(Dief, TheRunPlansItsReadsForAMonthAmongOthersInEitherTransaction)
{
    if (!Conn()) GTEST_SKIP();
    Exec("CREATE TABLE ajustes_da_copia (ajustes text)");
    Exec("CREATE FUNCTION anota_ajustes() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
         " INSERT INTO ajustes_da_copia VALUES (" + test::kAjustesDoPlano + "); RETURN NEW; END $$");
    Exec("CREATE TRIGGER anota_ajustes BEFORE UPDATE OF arquivo_dief ON korvo_fis.apuracao_icms"
         " FOR EACH ROW EXECUTE FUNCTION anota_ajustes()");
    Exec(test::kAjustaSessao);
    for (const bool doChamador : {false, true}) {
        SCOPED_TRACE(doChamador ? "the caller's transaction" : "its own transaction");
        Exec("DELETE FROM ajustes_da_copia");
        if (doChamador) Db().StartTransaction();
        TGeradorDIEF g;
        Prepara(g);
        ASSERT_TRUE(Gera(g));
        EXPECT_EQ(Scalar("SELECT string_agg(ajustes, ',') FROM ajustes_da_copia"), test::kAjustesDaRun);
        EXPECT_EQ(Db().InTransaction(), doChamador);
        if (doChamador) Db().Commit();
        EXPECT_EQ(Scalar("SELECT " + test::kAjustesDoPlano), test::kAjustesDaSessao);
        EXPECT_EQ(Periodo(), "01|Daniela Contadora|t|t|t");
    }
}

// Each fault ends the run with its reason, naming record and field: no file,
// the earlier file as it was, the period row as it was.
TEST_F(Dief, AFaultyRecordEndsTheRunAndKeepsNothing)
{
    if (!Conn()) GTEST_SKIP();
    struct Caso {
        const char* nome;
        const char* sql;
        const char* motivo;
    };
    const Caso casos[] = {
        {"negative subtotal", "UPDATE korvo_fis.apuracao_icms SET deducao = 300 WHERE id_apuracao_icms = 4401",
         "Registro 8820, campo V_SUBTOTAL"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        {
            std::ofstream antigo(arquivo, std::ios::binary);
            antigo << "anterior";
        }
        Exec(c.sql);
        TGeradorDIEF g;
        Prepara(g);
        try {
            Gera(g);
            ADD_FAILURE() << "the run ended without its fault";
        } catch (const std::exception& e) {
            const std::string texto = e.what();
            EXPECT_EQ(texto.rfind("Houve uma falha na geração do Arquivo DIEF: ", 0), 0u) << texto;
            EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
        }
        EXPECT_EQ(test::ReadFile(arquivo), "anterior");
        EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
        EXPECT_EQ(Periodo(), "||f|f|f");
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 55"), "0");
        Exec("UPDATE korvo_fis.empresa SET inscricao_estadual = '151234566' WHERE codigo_empresa = 22");
        Exec("UPDATE korvo_fis.apuracao_icms SET deducao = 0 WHERE id_apuracao_icms = 4401");
        Exec("UPDATE korvo_fis.empresa SET cgc = '66777888000181' WHERE codigo_empresa = 22");
    }
}

TEST_F(Dief, AnnexIIICodesAreUniquePerPeriodAcrossSessions)
{
    if (!Conn()) GTEST_SKIP();
    PGconn* outra = OpenConnection();
    test::Exec(outra, "INSERT INTO korvo_fis.dief_anexo_iii (id_dief_anexo_iii, id_apuracao_icms,"
                      " id_dief_outras_obrigacoes, valor, ressarcimento, valor_total) VALUES (1, 4401, 2, 10, 0, 10)");
    PGresult* r = PQexec(Conn(), "INSERT INTO korvo_fis.dief_anexo_iii (id_dief_anexo_iii, id_apuracao_icms,"
                                 " id_dief_outras_obrigacoes, valor, ressarcimento, valor_total) VALUES (2, 4401, 2, 20, 0, 20)");
    ASSERT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
    const std::string erro = PQresultErrorMessage(r);
    PQclear(r);
    EXPECT_EQ(Scalar("SELECT pkg_erro.mensagem_erro(" + std::string("'") + QString::fromStdString(erro).replace("'", "''").toStdString() + "')"),
              "Código da Receita, já informado no Anexo III !");
    // Another period may carry the same code.
    test::Exec(outra, "INSERT INTO korvo_fis.dief_anexo_iii (id_dief_anexo_iii, id_apuracao_icms,"
                      " id_dief_outras_obrigacoes, valor, ressarcimento, valor_total) VALUES (3, 4301, 2, 10, 0, 10)");
}

// February offers the previous year: its page, and grids over the linked accounts of 2025.
TEST_F(Dief, FebruaryShowsThePreviousYearPage)
{
    if (!Conn()) GTEST_SKIP();
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano, mes)"
         " VALUES (4402, 22, 'P', '2026-02-01', '2026-02-28', 2026, 2)");
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, classificacao, descricao, grupo_contas,"
         " codigo_empresa, tipo_classificacao) VALUES (9001, '4.1.01', 'Aluguel', '04', 22, 'D'),"
         " (9101, '1.1.01', 'Mercadorias', '01', 22, 'A')");
    Exec("INSERT INTO korvo_fis.despesas_contas_dief VALUES (3, 9001)");
    Exec("INSERT INTO korvo_fis.estoque_contas_dief VALUES (1, 9101)");
    Exec("INSERT INTO korvo_fis.saldo_conta (codigo_conta_contabil, id_filial, data, total_debito, total_credito) VALUES"
         " (9001, NULL, '2025-05-01', 2400, 0), (9101, NULL, '2024-12-01', 700, 0), (9101, NULL, '2025-12-01', 0, 150)");
    for (const auto& [id, fevereiro] : {std::pair{4402, true}, std::pair{4401, false}}) {
        SCOPED_TRACE(id);
        TQuery periodo("Data_Base");
        periodo.SQL().SetText("SELECT a.*, '01.00.00' AS versao_dief FROM korvo_fis.apuracao_icms a"
                              " WHERE a.id_apuracao_icms = :id");
        periodo.ParamByName("id").SetInteger(id);
        periodo.Open();
        TContextoDIEF c;
        c.Periodo = &periodo;
        c.EmpresaEscolhida = [] { return 22; };
        c.Caminho = [this] { return arquivo; };
        TF_ExportacaoDIEF j(nullptr, c);
        j.Show();
        Application().ProcessMessages();
        EXPECT_EQ(j.pgcImpostos->isTabVisible(j.pgcImpostos->indexOf(j.tbsAnoAnterior)), fevereiro);
        EXPECT_EQ(j.edtVersao->text().toStdString(), "01.00.00");
        if (!fevereiro) continue;
        j.cbxGeraDados->setChecked(true);
        ASSERT_TRUE(j.Q_Despesas.Active());
        ASSERT_EQ(j.Q_Despesas.RowCount(), 10);
        j.Q_Despesas.MoveTo(3);
        EXPECT_EQ(j.Q_Despesas.FieldByName("DESC_DESPESA").AsString(), "Aluguéis");
        EXPECT_DOUBLE_EQ(j.Q_Despesas.FieldByName("SALDO_ATUAL").AsFloat(), 2400.0);
        ASSERT_EQ(j.Q_Estoque.RowCount(), 3);
        j.Q_Estoque.First();
        EXPECT_DOUBLE_EQ(j.Q_Estoque.FieldByName("SALDO_ANTERIOR").AsFloat(), 700.0);
        EXPECT_DOUBLE_EQ(j.Q_Estoque.FieldByName("SALDO_ATUAL").AsFloat(), 550.0);
        j.cbxGeraDados->setChecked(false);
        EXPECT_FALSE(j.Q_Despesas.Active());
        j.close();
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The period window's DIEF button over the demo company, as a clerk works.
// The accountant's typed values reach record 88-10 only as its fields take
// them: a number with other characters than digits and its punctuation, or a
// text longer than its field, or a CPF or CNPJ with wrong check digits, is
// refused naming the field; a registration the company lacks is asked for,
// and the company's registration and CNPJ, too wide or with wrong digits,
// are to be corrected. Nothing is written or stamped.
TEST_F(Dief, AccountantFieldsAndMissingSettingsAreRefusedBeforeAnyFile)
{
    if (!Conn()) GTEST_SKIP();
    const std::string longo(65, 'x');
    struct Caso {
        std::string cpf, nome, crc, telefone;
        const char* sql;
        std::string mensagem;
    };
    const Caso casos[] = {
        {"123.456.78A-09", "Daniela Contadora", "PA01234", "(91) 3241-5566", nullptr,
         "Registro 88-10, campo CPF_CNPJ_CONTADOR (CPF): o valor \"12345678A09\" deve ter só dígitos."},
        {"123.456.789-09", longo, "PA01234", "(91) 3241-5566", nullptr,
         "Registro 88-10, campo NOME_CONTADOR (Contador): o valor \"" + longo + "\" tem 65 caracteres; o campo tem 60."},
        {"123.456.789-09", "Daniela Contadora", "PA-0001234", "(91) 3241-5566", nullptr,
         "Registro 88-10, campo CRC_CONTADOR (CRC): o valor \"PA-0001234\" tem 10 caracteres; o campo tem 7."},
        {"123.456.789-09", "Daniela Contadora", "PA01234", "(91) 3241-55XX", nullptr,
         "Registro 88-10, campo DDD_FONE_CONTADOR e FONE_CONTADOR (Telefone): o valor \"91324155XX\" deve ter só dígitos."},
        {"123.456.789-01", "Daniela Contadora", "PA01234", "(91) 3241-5566", nullptr,
         "Registro 88-10, campo CPF_CNPJ_CONTADOR (CPF): o valor \"12345678901\" não tem os dígitos verificadores de um "
         "CPF."},
        {"11.222.333/0001-82", "Daniela Contadora", "PA01234", "(91) 3241-5566", nullptr,
         "Registro 88-10, campo CPF_CNPJ_CONTADOR (CPF): o valor \"11222333000182\" não tem os dígitos verificadores de "
         "um CNPJ."},
        {"123.456.789-09", "Daniela Contadora", "PA01234", "(91) 3241-5566",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = NULL WHERE codigo_empresa = 22",
         "Informe a inscrição estadual da empresa no seu cadastro."},
        {"123.456.789-09", "Daniela Contadora", "PA01234", "(91) 3241-5566",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '1512345678' WHERE codigo_empresa = 22",
         "Corrija a inscrição estadual da empresa no seu cadastro: 1512345678 não tem os dígitos verificadores de uma "
         "inscrição de PA."},
        {"123.456.789-09", "Daniela Contadora", "PA01234", "(91) 3241-5566",
         "UPDATE korvo_fis.empresa SET cgc = '667778880001990' WHERE codigo_empresa = 22",
         "Corrija o CNPJ da empresa no seu cadastro: 667778880001990 não tem os dígitos verificadores de um CNPJ."},
        {"123.456.789-09", "Daniela Contadora", "PA01234", "(91) 3241-5566",
         "UPDATE korvo_fis.empresa SET cgc = NULL WHERE codigo_empresa = 22",
         "Informe o CNPJ da empresa no seu cadastro."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        std::ofstream(arquivo, std::ios::binary) << "anterior";
        if (c.sql) Exec(c.sql);
        TGeradorDIEF g;
        Prepara(g);
        g.Opcoes.CpfContador = c.cpf;
        g.Opcoes.NomeContador = c.nome;
        g.Opcoes.CrcContador = c.crc;
        g.Opcoes.TelefoneContador = c.telefone;
        informado.clear();
        EXPECT_FALSE(Gera(g));
        EXPECT_EQ(informado, std::vector<std::string>{c.mensagem});
        EXPECT_EQ(test::ReadFile(arquivo), "anterior");
        EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
        EXPECT_EQ(Periodo(), "||f|f|f");
        Exec("UPDATE korvo_fis.empresa SET inscricao_estadual = '151234566', cgc = '66777888000181'"
             " WHERE codigo_empresa = 22");
    }
}

class DiefJanela : public Dief {
protected:
    void AbreEmpresa(int codigo)
    {
        AbreLista();
        std::vector<int> codigos;
        TQuery& q = lista->QryEmpresa;
        for (q.First(); !q.Eof(); q.Next()) codigos.push_back(q.FieldByName("CODIGO_EMPRESA").AsInteger());
        auto i = std::find(codigos.begin(), codigos.end(), codigo);
        ASSERT_NE(i, codigos.end()) << "company " << codigo << " not in the list";
        emit lista->cmbEmpresa->activated(static_cast<int>(i - codigos.begin()));
    }
    // Opens the DIEF window from the period window and runs the script in it.
    void NoDief(const std::function<void(TF_ExportacaoDIEF&)>& script, const std::string& caminho = {})
    {
        NaJanela(4401, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            d.PgcArquivos->SetActivePage(d.edtSalvarEmDIEF->parentWidget());
            d.edtSalvarEmDIEF->setText(QString::fromStdString(caminho.empty() ? arquivo : caminho));
            TForm::QueueModalScript([script](TForm& f) {
                auto& j = dynamic_cast<TF_ExportacaoDIEF&>(f);
                script(j);
                j.close();
            });
            d.b_GerarArquivoDIEF->Click();
        });
    }
};

// The accountant's CPF and telephone edits take digits and their punctuation only.
TEST_F(DiefJanela, AccountantNumberEditsRefuseLetters)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(22);
    bool visto = false;
    NoDief([&](TF_ExportacaoDIEF& j) {
        visto = true;
        const struct {
            QLineEdit* edit;
            const char* texto;
            bool aceito;
        } casos[] = {{j.dbeCpf, "123.456.789-09", true}, {j.dbeCpf, "12345678A09", false},
                     {j.dbeTelefone, "(91) 3241-5566", true}, {j.dbeTelefone, "91 3241-55XX", false}};
        for (const auto& c : casos) {
            QString t = QString::fromUtf8(c.texto);
            int pos = 0;
            ASSERT_NE(c.edit->validator(), nullptr);
            EXPECT_EQ(c.edit->validator()->validate(t, pos) == QValidator::Acceptable, c.aceito) << c.texto;
        }
    });
    EXPECT_TRUE(visto);
}

// The CPF edit keeps what is typed whole, as the telephone does: a number of
// more digits than record 88-10 holds is refused by its field, nothing
// written or stamped; an office's punctuated CNPJ is written and kept whole.
TEST_F(DiefJanela, TheAccountantsNumberIsRefusedWhenLongerThanItsFieldNeverCut)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(22);
    const struct {
        const char* digitado;
        const char* recusa;    // "" when the file is written
        const char* campo;     // CPF_CNPJ_CONTADOR as written
    } casos[] = {
        {"123456789012345",
         "Registro 88-10, campo CPF_CNPJ_CONTADOR (CPF): o valor \"123456789012345\" tem 15 caracteres; o campo tem 14.",
         ""},
        {"11.222.333/0001-811",
         "Registro 88-10, campo CPF_CNPJ_CONTADOR (CPF): o valor \"112223330001811\" tem 15 caracteres; o campo tem 14.",
         ""},
        {"11.222.333/0001-81", "", "11222333000181"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        std::remove(arquivo.c_str());
        DialogService::Instance().Reset();
        NoDief([&](TF_ExportacaoDIEF& j) {
            j.dbeCpf->setText(QString::fromUtf8(c.digitado));
            EXPECT_EQ(j.dbeCpf->text().toStdString(), c.digitado);
            j.B_Visualiza->click();
            EXPECT_EQ(j.ArquivoGerado(), *c.recusa == '\0');
        });
        EXPECT_TRUE(erros.empty()) << erros.front();
        if (*c.recusa) {
            EXPECT_EQ(Mensagens(), std::vector<std::string>{c.recusa});
            EXPECT_FALSE(std::ifstream(arquivo).good());
            EXPECT_EQ(Periodo(), "||f|f|f");
        } else {
            const std::vector<std::string> l = Linhas();
            ASSERT_FALSE(l.empty());
            EXPECT_EQ(QString::fromStdString(l[0]).mid(670, 14).toStdString(), c.campo);
            EXPECT_EQ(Scalar("SELECT cpf_contador_dief FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 4401"),
                      c.digitado);
        }
    }
}

TEST_F(DiefJanela, TheButtonOpensTheWindowThatWritesStoresAndStamps)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(22);
    bool visto = false;
    NoDief([&](TF_ExportacaoDIEF& j) {
        visto = true;
        // A first DIEF: defaults, and the accountant of the fiscal year.
        EXPECT_EQ(j.cbxTipoDeclaracao->currentData().toString().toStdString(), "01");
        EXPECT_EQ(j.dbeContador->text().toStdString(), "Daniela Contadora");
        EXPECT_EQ(j.dbeTelefone->text().toStdString(), "(91) 3241-5566");
        EXPECT_FALSE(j.pgcImpostos->isTabVisible(j.pgcImpostos->indexOf(j.tbsAnoAnterior)));  // October
        // The assessment page: debits of the period, to pay 189.00.
        ASSERT_TRUE(j.Q_88_Subtipo20_B.Active());
        j.Q_88_Subtipo20_B.MoveTo(8);
        EXPECT_EQ(j.Q_88_Subtipo20_B.FieldByName("DISCRIMINACAO").AsString(), "ICMS a Recolher");
        EXPECT_DOUBLE_EQ(j.Q_88_Subtipo20_B.FieldByName("VALOR").AsFloat(), 189.0);
        // each description whole while its box has room: the two columns fill the grid
        j.pgcImpostos->SetActivePage(j.tbsApuracaoICMS);
        Application().ProcessMessages();
        for (TDBGrid* g : {j.grdDebitos, j.grdCreditos, j.grdApuracao}) {
            QTableView* v = g->View();
            EXPECT_NEAR(v->columnWidth(0) + v->columnWidth(1), v->viewport()->width(), 1) << g->objectName().toStdString();
            // and every row's description shows whole: a longer one wraps onto a taller row, none is cut
            const QFontMetrics fm(v->font());
            for (int r = 0; r < v->model()->rowCount(); ++r) {
                const QString texto = v->model()->index(r, 0).data().toString();
                SCOPED_TRACE(g->objectName().toStdString() + ": " + texto.toStdString());
                const QRect precisa =
                    fm.boundingRect(QRect(0, 0, v->columnWidth(0) - 10, 10000), Qt::TextWordWrap, texto.trimmed());
                EXPECT_LE(precisa.height(), v->rowHeight(r));
                EXPECT_LE(precisa.width(), v->columnWidth(0));
            }
            EXPECT_TRUE(v->wordWrap());
            EXPECT_EQ(v->textElideMode(), Qt::ElideNone);
        }
        test::SaveShot(&j, "F_ExportacaoDIEF_ApuracaoICMS");
        j.B_Visualiza->click();
        EXPECT_TRUE(j.ArquivoGerado());
    });
    EXPECT_TRUE(visto);
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Arquivo DIEF gerado com sucesso!"});
    // titled as the declaration's own window titles it, with the information icon
    EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Information);
    EXPECT_EQ(DialogService::Instance().Shown().back().title, "Exportação DIEF");
    const std::vector<std::string> l = Linhas();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], Linha10("1"));
    EXPECT_EQ(Periodo(), "01|Daniela Contadora|t|t|t");
    // The next DIEF of the group starts from these parameters.
    NoDief([&](TF_ExportacaoDIEF& j) { EXPECT_EQ(j.dbeCRC->text().toStdString(), "PA01234"); });
}

TEST_F(DiefJanela, NothingIsWrittenWithoutTheAccountantOrWhenTheWindowIsClosed)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(22);
    NoDief([](TF_ExportacaoDIEF&) {});
    EXPECT_EQ(Periodo(), "||f|f|f");
    bool visto = false;
    NoDief([&](TF_ExportacaoDIEF& j) {
        visto = true;
        j.dbeContador->clear();
        j.B_Visualiza->click();
        EXPECT_FALSE(j.ArquivoGerado());
    });
    EXPECT_TRUE(visto);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"É necessário informar o responsável. Por favor, verifique!"});
    EXPECT_EQ(Periodo(), "||f|f|f");
    EXPECT_FALSE(std::ifstream(arquivo).good());
    // A file that cannot be written: its error, and no stamp.
    DialogService::Instance().Reset();
    const korvo::test::PastaTemporaria temporaria;
    NoDief([](TF_ExportacaoDIEF& j) { j.B_Visualiza->click(); }, temporaria.Arquivo("korvo-sem-pasta/DIEF.txt"));
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].rfind("Houve uma falha na geração do Arquivo DIEF: ", 0), 0u) << erros[0];
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_EQ(Periodo(), "||f|f|f");
}

// The annex III editor: a new row, its refusals and a code another user saved meanwhile.
TEST_F(DiefJanela, AnnexIIIEditorSavesARowAndRefusesWhatTheLayoutForbids)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(22);
    PGconn* outra = OpenConnection();
    bool visto = false;
    NoDief([&](TF_ExportacaoDIEF& j) {
        visto = true;
        auto editar = [&](const std::function<void(TF_ExportarDIEFDetImpostosDevidos&)> passo) {
            TForm::QueueModalScript([passo](TForm& f) {
                auto& e = dynamic_cast<TF_ExportarDIEFDetImpostosDevidos&>(f);
                passo(e);
                if (e.isVisible()) {
                    if (e.MainTable && e.MainTable->Editing()) e.MainTable->Cancel();
                    e.MainTable->CancelUpdates();
                    e.close();
                }
            });
            j.btnIncluirAnexoIII->click();
        };
        auto digita = [](TDBEdit* edit, const char* texto) {
            edit->setText(QString::fromUtf8(texto));
            emit edit->textEdited(edit->text());  // as typed
            edit->UpdateRecord();
            if (edit->OnExit) Application().Guard([edit] { edit->OnExit(edit); });
        };
        // A new row: the period, a refund of 0 and its own id; 100.00 less 30.00 is 70.00.
        editar([&](TF_ExportarDIEFDetImpostosDevidos& e) {
            TQuery& a = j.Q_AnexoIII;
            EXPECT_EQ(a.FieldByName("REFERENCIA").AsString(), "10/2025");
            EXPECT_DOUBLE_EQ(a.FieldByName("RESSARCIMENTO").AsFloat(), 0.0);
            EXPECT_FALSE(a.FieldByName("ID_DIEF_ANEXO_III").IsNull());
            digita(e.dbeReceita, "1113");
            EXPECT_EQ(a.FieldByName("DESCRICAO").AsString(), "ICMS - Substituição Tributária por Operação");
            digita(e.dbeValor, "100");
            digita(e.dbeRessarcimento, "30");
            EXPECT_DOUBLE_EQ(a.FieldByName("VALOR_TOTAL").AsFloat(), 70.0);
            e.B_Grava->click();
        });
        EXPECT_EQ(Scalar("SELECT concat_ws('|', o.codigo, x.valor, x.ressarcimento, x.valor_total)"
                         "  FROM korvo_fis.dief_anexo_iii x JOIN korvo_fis.dief_outras_obrigacoes o"
                         "    ON o.id_dief_outras_obrigacoes = x.id_dief_outras_obrigacoes WHERE x.id_apuracao_icms = 4401"),
                  "1113|100.00|30.00|70.00");
        // Refusals: no code, a code that is no revenue, a code already in the period.
        struct Caso {
            const char* receita;
            const char* mensagem;
        };
        const Caso casos[] = {
            {"", "Informe o Campo Receita! "},
            {"9999", "Código da Receita e Valor, campos Obrigatório informar no Anexo III !"},
            {"1113", "Código da Receita, já informado no Anexo III !"},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.receita);
            DialogService::Instance().Reset();
            editar([&](TF_ExportarDIEFDetImpostosDevidos& e) {
                digita(e.dbeReceita, c.receita);
                digita(e.dbeValor, "5");
                e.B_Grava->click();
                EXPECT_TRUE(e.isVisible());
            });
            // One save, one message.
            EXPECT_EQ(Mensagens(), std::vector<std::string>{c.mensagem});
        }
        // A code already in the period does not hold the clerk in the editor: "Sair"
        // asks about the unsaved row and No leaves it unsaved.
        DialogService::Instance().Reset();
        bool saiu = false;
        editar([&](TF_ExportarDIEFDetImpostosDevidos& e) {
            digita(e.dbeReceita, "1113");
            digita(e.dbeValor, "5");
            e.SetActiveControl(e.dbeReceita);
            DialogService::Instance().QueueAnswer(mrNo);
            e.B_Sair->click();
            saiu = !e.isVisible();
        });
        EXPECT_TRUE(saiu) << "the editor stayed open";
        EXPECT_EQ(Mensagens(), (std::vector<std::string>{"Código da Receita, já informado no Anexo III !",
                                                         "Dados alterados. Deseja gravar o registro?"}));
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.dief_anexo_iii WHERE id_apuracao_icms = 4401"), "1");
        // Another user saves 1120 while this one types it: the second save is refused by its name.
        DialogService::Instance().Reset();
        editar([&](TF_ExportarDIEFDetImpostosDevidos& e) {
            digita(e.dbeReceita, "1120");
            digita(e.dbeValor, "8");
            test::Exec(outra, "INSERT INTO korvo_fis.dief_anexo_iii (id_dief_anexo_iii, id_apuracao_icms,"
                              " id_dief_outras_obrigacoes, valor, ressarcimento, valor_total)"
                              " VALUES (900, 4401, 2, 9, 0, 9)");
            e.B_Grava->click();
            EXPECT_TRUE(e.isVisible());
        });
        EXPECT_EQ(Mensagens(), std::vector<std::string>{"Código da Receita, já informado no Anexo III !"});
        // Deleting asks first; No keeps the row.
        j.Q_AnexoIII.Close();
        j.Q_AnexoIII.Open();
        DialogService::Instance().QueueAnswer(mrNo);
        j.btnExcluirAnexoIII->click();
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.dief_anexo_iii WHERE id_apuracao_icms = 4401"), "2");
        DialogService::Instance().QueueAnswer(mrYes);
        j.btnExcluirAnexoIII->click();
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.dief_anexo_iii WHERE id_apuracao_icms = 4401"), "1");
    });
    EXPECT_TRUE(visto);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
