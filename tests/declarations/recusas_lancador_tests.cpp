// A declaration whose settings are missing is refused at the period window's
// button: the message names what to fill in, no file is placed (an earlier
// one stays as it was) and the period row is not stamped. The demo's closed
// October of each declaration's company, each with one setting removed.
#include "apuracao/JanelaApuracaoFixture.h"

#include "frame/C_Print_Form5.h"
#include "support/Files.h"
#include "ui/Controls.h"

#include <QLineEdit>
#include <QToolButton>

#include <filesystem>
#include <fstream>

using namespace korvo;

namespace {

// Adds nothing of its own to the fixture; it gives the refusals a suite name of their own.
class RecusaNoLancador : public test::JanelaApuracaoTest {};

// One refusal to provoke. The edit and the button are pointers to members, not widgets, because a
// detail form exists only while NaJanela runs its callback; they are resolved there against the
// form it hands over.
struct TCaso {
    // It also names the case's file and its lock: "gia" gives gia.txt, .gia.txt.lock and the
    // column usuario_geracao_gia.
    const char* declaracao;  // the stamp's column suffix
    int empresa;
    int periodo;
    QLineEdit* TF_ApuracaoIcmsIPIDetalhe::*caminho;
    TSpeedButton* TF_ApuracaoIcmsIPIDetalhe::*botao;
    // Where this SQL keeps the old value in a temporary table, the table lives only in the session
    // that made it, so tira and volta must run on the same connection.
    const char* tira;       // the SQL that removes the setting
    const char* volta;      // and the SQL that puts it back
    const char* janela;     // the generate button of the window the launcher shows, or "" when it shows none
    // Compared whole with the dialog's text, so a change of wording or accent in the program must
    // be made here too.
    const char* mensagem;
};

TEST_F(RecusaNoLancador, AMissingSettingIsNamedAndNothingIsWrittenOrStamped)
{
    // Without a connection the test is skipped before any setting has been touched.
    if (!Conn()) GTEST_SKIP();
    using D = TF_ApuracaoIcmsIPIDetalhe;
    // The cases run in order on one database and share companies, so each volta must leave the
    // demo as it was. Its DROP matters too: cep_antes and ce_antes are each created by two cases,
    // and the second CREATE would fail on a table left behind. Where volta writes a literal
    // instead of a saved value, that literal must stay equal to the demo's. The wrong check digits
    // come from raising the last digit by one, as in 12345663 to 12345664.
    const TCaso casos[] = {
        {"sintegra", 1, 1, &D::EdtSalvarEmSintegra, &D::SpeedButton12,
         "CREATE TEMP TABLE cep_antes AS SELECT codigo_empresa, cep FROM korvo_fis.empresa;"
         "UPDATE korvo_fis.empresa SET cep = NULL",
         "UPDATE korvo_fis.empresa e SET cep = a.cep FROM cep_antes a WHERE a.codigo_empresa = e.codigo_empresa;"
         "DROP TABLE cep_antes",
         "B_Visualiza",
         "Informe o CEP da empresa no seu cadastro."},
        {"gia", 1, 1, &D::EdtSalvarEmGIA, &D::b_GerarArquivoGIA,
         "UPDATE korvo_fis.empresa SET versao_front_end = NULL WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET versao_front_end = '4.01' WHERE codigo_empresa = 1", "",
         "Informe a versão do front-end da GIA no cadastro da empresa."},
        {"pgvat", 1, 1, &D::EdtSalvarEmPGVAT, &D::b_GerarArquivoPGVAT,
         "CREATE TEMP TABLE cep_antes AS SELECT cep FROM korvo_fis.empresa WHERE codigo_empresa = 1;"
         "UPDATE korvo_fis.empresa SET cep = '00000-001' WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET cep = (SELECT cep FROM cep_antes) WHERE codigo_empresa = 1; DROP TABLE cep_antes",
         "B_Imprime",
         "Informe o CEP da empresa no seu cadastro (um CEP cadastrado, com a sua cidade)."},
        {"dma", 20, 4301, &D::EdtSalvarEmDma, &D::b_GerarArquivoDMA,
         "CREATE TEMP TABLE ce_antes AS SELECT * FROM korvo_fis.configuracao_exercicio;"
         "DELETE FROM korvo_fis.configuracao_exercicio",
         "INSERT INTO korvo_fis.configuracao_exercicio SELECT * FROM ce_antes; DROP TABLE ce_antes", "",
         "Informe o contabilista (CPF e nome) na configuração do exercício da empresa."},
        {"dime", 21, 4302, &D::EdtSalvarEmDIME, &D::b_GerarArquivoDIME,
         "CREATE TEMP TABLE ce_antes AS SELECT * FROM korvo_fis.configuracao_exercicio;"
         "DELETE FROM korvo_fis.configuracao_exercicio",
         "INSERT INTO korvo_fis.configuracao_exercicio SELECT * FROM ce_antes; DROP TABLE ce_antes", "B_Visualiza",
         "Informe o contabilista (CPF e nome) na configuração do exercício da empresa que vale no mês de referência."},
        {"dief", 22, 4401, &D::edtSalvarEmDIEF, &D::b_GerarArquivoDIEF,
         "CREATE TEMP TABLE ie_antes AS SELECT inscricao_estadual FROM korvo_fis.empresa WHERE codigo_empresa = 22;"
         "UPDATE korvo_fis.empresa SET inscricao_estadual = NULL WHERE codigo_empresa = 22",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = (SELECT inscricao_estadual FROM ie_antes)"
         " WHERE codigo_empresa = 22; DROP TABLE ie_antes",
         "B_Visualiza",
         "Informe a inscrição estadual da empresa no seu cadastro."},
        // The declarant's keys, which find the company group the month reads, and their check digits.
        {"sintegra", 1, 1, &D::EdtSalvarEmSintegra, &D::SpeedButton12,
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '   ' WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '110042490114' WHERE codigo_empresa = 1", "B_Visualiza",
         "Informe a inscrição estadual da empresa no seu cadastro."},
        {"gia", 1, 1, &D::EdtSalvarEmGIA, &D::b_GerarArquivoGIA,
         "UPDATE korvo_fis.empresa SET cgc = '11222333000182' WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET cgc = '11222333000181' WHERE codigo_empresa = 1", "",
         "Corrija o CNPJ da empresa no seu cadastro: 11222333000182 não tem os dígitos verificadores de um CNPJ."},
        {"pgvat", 1, 1, &D::EdtSalvarEmPGVAT, &D::b_GerarArquivoPGVAT,
         "UPDATE korvo_fis.empresa SET cgc = NULL WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET cgc = '11222333000181' WHERE codigo_empresa = 1", "B_Imprime",
         "Informe o CNPJ da empresa no seu cadastro."},
        {"dma", 20, 4301, &D::EdtSalvarEmDma, &D::b_GerarArquivoDMA,
         "UPDATE korvo_fis.empresa SET cgc = '' WHERE codigo_empresa = 20",
         "UPDATE korvo_fis.empresa SET cgc = '44555666000181' WHERE codigo_empresa = 20", "",
         "Informe o CNPJ da empresa no seu cadastro."},
        {"dma", 20, 4301, &D::EdtSalvarEmDma, &D::b_GerarArquivoDMA,
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '12345664' WHERE codigo_empresa = 20",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '12345663' WHERE codigo_empresa = 20", "",
         "Corrija a inscrição estadual da empresa no seu cadastro: 12345664 não tem os dígitos verificadores de uma "
         "inscrição de BA."},
        {"dime", 21, 4302, &D::EdtSalvarEmDIME, &D::b_GerarArquivoDIME,
         "UPDATE korvo_fis.empresa SET cgc = NULL WHERE codigo_empresa = 21",
         "UPDATE korvo_fis.empresa SET cgc = '55666777000181' WHERE codigo_empresa = 21", "B_Visualiza",
         "Informe o CNPJ da empresa no seu cadastro."},
        {"dime", 21, 4302, &D::EdtSalvarEmDIME, &D::b_GerarArquivoDIME,
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '255123451' WHERE codigo_empresa = 21",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '255123450' WHERE codigo_empresa = 21",
         "B_Visualiza",
         "Corrija a inscrição estadual da empresa no seu cadastro: 255123451 não tem os dígitos verificadores de uma "
         "inscrição de SC."},
        {"dief", 22, 4401, &D::edtSalvarEmDIEF, &D::b_GerarArquivoDIEF,
         "UPDATE korvo_fis.empresa SET cgc = '66777888000182' WHERE codigo_empresa = 22",
         "UPDATE korvo_fis.empresa SET cgc = '66777888000181' WHERE codigo_empresa = 22", "B_Visualiza",
         "Corrija o CNPJ da empresa no seu cadastro: 66777888000182 não tem os dígitos verificadores de um CNPJ."},
    };
    const korvo::test::PastaTemporaria temporaria;
    const std::filesystem::path pasta = temporaria.caminho / ("recusas_" + DbName());
    // The folder must start empty, since each case later expects exactly one entry in it.
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    AbreLista();
    for (const TCaso& c : casos) {
        // The removing SQL is part of the trace because several cases share a declaration name.
        SCOPED_TRACE(std::string(c.declaracao) + ": " + c.tira);
        Exec(c.tira);
        const std::string arquivo = (pasta / (std::string(c.declaracao) + ".txt")).string();
        // The stream is a temporary, so the file is closed at the end of this statement and
        // complete before the generator meets it. Its content is what must survive the refusal.
        std::ofstream(arquivo, std::ios::binary) << "anterior";
        // Dialogs and errors of the previous case are dropped here, or an old message could
        // satisfy this case's search.
        DialogService::Instance().Reset();
        erros.clear();
        // The period list keeps its company; choose the case's one.
        TQuery& emp = lista->QryEmpresa;
        // i advances with the query's cursor, since the combo's item is taken to have the same
        // position as the company's row.
        int i = 0;
        for (emp.First(); !emp.Eof(); emp.Next(), ++i)
            if (emp.FieldByName("CODIGO_EMPRESA").AsInteger() == c.empresa) break;
        ASSERT_FALSE(emp.Eof()) << "company " << c.empresa;
        // Qt sends activated only for a user's choice, not when code changes the index, so the
        // test emits the signal itself.
        emit lista->cmbEmpresa->activated(i);
        const std::string botao = c.janela;
        // Run twice for each case: first over an intact earlier file, then over the remains of a
        // killed run. It captures by reference, so it is good only within this turn of the loop.
        auto gera = [&] {
            NaJanela(c.periodo, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
                // The script is queued before the click so that it is ready when the click shows
                // the window. A case with an empty janela queues none, as no window would come to
                // use it up.
                if (!botao.empty())
                    TForm::QueueModalScript([botao](TForm& f) {
                        auto* w = dynamic_cast<TF_Print_Form5*>(&f);
                        // Only "B_Imprime" selects the print button; any other name that is not
                        // empty presses B_Visualiza.
                        if (w) (botao == "B_Imprime" ? w->B_Imprime : w->B_Visualiza)->click();
                        else ADD_FAILURE() << "not a generator window";
                        // Closed also when the cast failed, so that an unexpected window is
                        // reported and does not stay open.
                        f.close();
                    });
                d.PageControl1->SetActivePage(d.TabSheet4);
                QLineEdit* e = d.*(c.caminho);
                // The page that holds the edit is shown before it is made active, so the case does
                // not depend on which pages the form chose to show.
                d.PgcArquivos->SetTabVisible(e->parentWidget(), true);
                d.PgcArquivos->SetActivePage(e->parentWidget());
                e->setText(QString::fromStdString(arquivo));
                (d.*(c.botao))->Click();
            });
            // GoogleTest evaluates the streamed text only when the check fails, so front() is not
            // reached on an empty list.
            EXPECT_TRUE(erros.empty()) << erros.front();
        };
        gera();
        const std::vector<std::string> m = Mensagens();
        // The refusal may stand anywhere among the messages here; its place is checked in the
        // second run.
        EXPECT_NE(std::find(m.begin(), m.end(), c.mensagem), m.end()) << (m.empty() ? "" : m.front());
        // A refusal warns, and is titled as every warning is.
        for (const ShownDialog& d : DialogService::Instance().Shown())
            if (d.text == c.mensagem) {
                EXPECT_EQ(d.type, TMsgDlgType::Warning);
                EXPECT_EQ(d.title, "Advertência");
            }
        EXPECT_EQ(std::find(m.begin(), m.end(), "Processamento Concluído!"), m.end());
        EXPECT_EQ(test::ReadFile(arquivo), "anterior");
        // One entry means the earlier file alone: a temporary file, a reserve or a lock left in
        // the folder would raise the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta), std::filesystem::directory_iterator()), 1);
        // IS NULL yields true or false and never null, so concat_ws has two parts to join and
        // PostgreSQL writes them as t or f. With only the user stamped the result would be "f|t".
        EXPECT_EQ(Scalar(std::string("SELECT concat_ws('|', usuario_geracao_") + c.declaracao + " IS NULL, data_geracao_" +
                         c.declaracao + " IS NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " +
                         std::to_string(c.periodo)),
                  "t|t");

        // Over what a killed run left, the refusal comes first and then what
        // stays: the earlier file's reserve, until a file is placed.
        std::filesystem::remove(arquivo);
        test::DeixaSobrasDeGeracaoMorta(arquivo);
        // A fatal assertion inside the helper leaves only the helper, so the test has to ask for
        // it and stop.
        if (HasFatalFailure()) return;
        DialogService::Instance().Reset();
        gera();
        const std::vector<std::string> sobras = Mensagens();
        // Fatal, because size() - 2 on an unsigned size would wrap round with fewer than two
        // messages.
        ASSERT_GE(sobras.size(), 2u);
        EXPECT_EQ(sobras[sobras.size() - 2], c.mensagem);
        EXPECT_EQ(sobras.back(), test::AvisoDeSobrasGuardadas(arquivo));
        // The refused run repairs nothing: the killed run's file keeps its place and the one
        // reserve beside it still holds the earlier content.
        EXPECT_EQ(test::ReadFile(arquivo), "morto\r\n");
        ASSERT_EQ(test::SobrasAoLado(arquivo).size(), 1u);
        EXPECT_EQ(test::ReadFile(test::SobrasAoLado(arquivo).front()), "anterior");
        EXPECT_FALSE(std::filesystem::exists(pasta / ("." + std::string(c.declaracao) + ".txt.lock")));
        // File and reserves go before the next case, which shares the folder and counts its
        // entries.
        std::filesystem::remove(arquivo);
        for (const std::string& s : test::SobrasAoLado(arquivo)) std::filesystem::remove(s);
        // The setting comes back only now, since the second run needs it missing as well.
        Exec(c.volta);
    }
    std::filesystem::remove_all(pasta);
}

} // namespace
