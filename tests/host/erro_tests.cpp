#include "host/U_Erro.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QStyle>

#include <functional>

#include <libpq-fe.h>

using namespace korvo;

namespace {

class ErroTest : public test::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        TForm::ClearModalScripts();
        DialogService::Instance().Reset();
        erro = new TF_Erro(nullptr);
    }
    void TearDown() override
    {
        delete erro;
        TForm::ClearModalScripts();
        PgTest::TearDown();
    }
    TF_Erro* erro = nullptr;
};

TEST_F(ErroTest, OrdinaryErrorShowsTheServersMessageAndCopiesBothTexts)
{
    Exec("INSERT INTO korvo.erro_mensagem VALUES ('fk_nota_empresa', 'A empresa da nota não existe.\nVerifique o cadastro.')");
    const std::string raw = "ERROR:  insert or update on table \"nota\" violates foreign key constraint \"fk_nota_empresa\"";
    std::string shown;
    TForm::QueueModalScript([&](TForm& f) {
        shown = erro->Memo1->toPlainText().toStdString();
        EXPECT_EQ(&f, erro);
        erro->Copiarinformaestcnicas1->Click();
        erro->SpeedButton1->Click();
    });
    erro->Translate(EDatabaseError(raw));
    EXPECT_EQ(erro->ModalResult(), mrOk);
    EXPECT_EQ(shown, "A empresa da nota não existe.\nVerifique o cadastro.");
    EXPECT_EQ(erro->MensagemTecnica(), raw);
    const std::string expected = "****** Mensagem Exibida ******\nA empresa da nota não existe.\nVerifique o cadastro.\n\n"
                                 "****** Mensagem Técnica ******\n" + raw + "\n";
    EXPECT_EQ(erro->TextoInformacoesTecnicas(), expected);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
}

// A refusal of one line comes in a small box with the warning icon; a failure
// of the server keeps the error icon, and a long text the whole window.
TEST_F(ErroTest, TheWindowFitsItsMessageAndItsIconTellsARefusalFromAFailure)
{
    struct Caso {
        std::function<void()> lanca;
        bool recusa;
        bool inteira;  // the whole 479 x 208
    };
    const std::string longo(1200, 'x');
    const Caso casos[] = {
        {[&] { erro->Translate(EConvertError("'abc' não é um número válido")); }, true, false},
        {[&] { erro->Translate(Exception("Operação não permitida!\r O Regsitro de Apuração está fechado.")); }, true, false},
        {[&] { erro->Translate(EDatabaseError("ERROR:  deadlock detected")); }, false, false},
        {[&] { erro->Translate(EDatabaseError(longo)); }, false, true},
    };
    for (const Caso& c : casos) {
        QSize tamanho;
        QString icone;
        int rolagem = 0;
        TForm::QueueModalScript([&](TForm&) {
            tamanho = erro->size();
            rolagem = erro->Memo1->verticalScrollBar()->maximum();
            erro->SpeedButton1->Click();
        });
        c.lanca();
        EXPECT_EQ(erro->Recusa(), c.recusa) << erro->MensagemTecnica();
        const QImage esperado = erro->style()
                                    ->standardIcon(c.recusa ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxCritical)
                                    .pixmap(32, 32).toImage();
        EXPECT_EQ(erro->Image2->pixmap().toImage(), esperado) << erro->MensagemTecnica();
        EXPECT_LE(tamanho.width(), 479);
        EXPECT_LE(tamanho.height(), 208);
        if (c.inteira) {
            EXPECT_EQ(tamanho, QSize(479, 208));
        } else {
            EXPECT_LT(tamanho.height(), 140) << "a short message in a box of " << tamanho.width() << "x" << tamanho.height();
            EXPECT_EQ(rolagem, 0) << erro->MensagemTecnica() << " does not show whole";
        }
        // the button within the window
        EXPECT_TRUE(erro->rect().contains(erro->SpeedButton1->geometry())) << erro->MensagemTecnica();
    }
}

TEST_F(ErroTest, LowerCaseMarkerIsAnOrdinaryError)
{
    TForm::QueueModalScript([&](TForm&) { erro->Fechar1->Click(); });
    erro->Translate(Exception("falha ctb_online"));
    EXPECT_EQ(erro->Memo1->toPlainText().toStdString(), "falha ctb_online");
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
}

TEST_F(ErroTest, FailingMessageQueryRaisesAndKeepsThePreviousMessage)
{
    TForm::QueueModalScript([&](TForm&) { erro->SpeedButton1->Click(); });
    erro->Translate(Exception("primeiro"));
    Exec("DROP FUNCTION pkg_erro.mensagem_erro(text)");
    EXPECT_THROW(erro->Translate(Exception("segundo")), EDatabaseError);
    EXPECT_EQ(erro->MensagemTecnica(), "segundo");
    EXPECT_EQ(erro->Memo1->toPlainText().toStdString(), "primeiro");
}

TEST_F(ErroTest, PostingMarkerWithoutRowsShowsNothingAndStillClears)
{
    TForm::QueueModalScript([](TForm& f) { ADD_FAILURE() << "a window was shown"; f.Close(); });
    erro->Translate(Exception("ORA-20001: CTB_ONLINE lançamento não gerado"));
    EXPECT_EQ(TForm::PendingModalScripts(), 1u);
    EXPECT_FALSE(erro->isVisible());
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inconsistencia_contabilizacao_dados"), "0");
}

TEST_F(ErroTest, PostingMarkerListsTheRowsAndClearsOnlyThisSessionsList)
{
    Exec("INSERT INTO korvo_fis.contabilizacao_online_erro (codigo_empresa, data, chave, especie, documento, descricao_erro) VALUES"
         " (1, '2025-01-02', 10, 'NF', '123', 'Conta contábil não informada'),"
         " (1, '2025-01-01', 11, 'NF', '124', 'Histórico não informado')");
    Exec("INSERT INTO korvo_fis.contabilizacao_online_erro (usuario, codigo_empresa, descricao_erro) VALUES ('OUTRO', 1, 'x')");
    PGconn* other = OpenConnection();
    test::Exec(other, "SELECT pkg_inconsistencia_contabil.grava_inconsistencia()");
    ASSERT_EQ(test::Scalar(other, "SELECT count(*) FROM korvo_fis.inconsistencia_contabilizacao"), "2");

    int rows = -1;
    std::string footer, first;
    TForm::QueueModalScript([&](TForm& f) {
        auto& w = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia&>(f);
        rows = w.Q_Inconsistencia.RecordCount();
        footer = w.cxGrid1->FooterText(0);
        first = w.Q_Inconsistencia.FieldByName("documento").AsString();
        EXPECT_EQ(w.PeriodoContabil().substr(0, 10), w.PeriodoContabil().substr(13));
        EXPECT_EQ(w.PeriodoContabil().substr(10, 3), " a ");
        w.B_Sair->Click();
    });
    erro->Translate(Exception("ERRO: CTB_ONLINE"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(footer, "Total: 2");
    EXPECT_EQ(first, "124");  // ordered by date
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inconsistencia_contabilizacao"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.contabilizacao_online_erro WHERE usuario = 'OUTRO'"), "1");
    // another session's list is not touched
    EXPECT_EQ(test::Scalar(other, "SELECT count(*) FROM korvo_fis.inconsistencia_contabilizacao"), "2");
}

TEST_F(ErroTest, InconsistencyListPrints)
{
    Exec("SELECT pkg_korvo.set_empresa(1)");
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, uf) VALUES (1, 'Empresa Um', 'SP')");
    Exec("INSERT INTO korvo_fis.contabilizacao_online_erro (codigo_empresa, data, chave, especie, documento, descricao_erro) VALUES"
         " (1, '2025-01-02', 10, 'NF', '123', 'Conta contábil não informada')");
    Exec("SELECT pkg_inconsistencia_contabil.grava_inconsistencia()");
    const korvo::test::PastaTemporaria temporaria;
    const std::string pdf = temporaria.Arquivo("inconsistencias.pdf");
    TF_ProcessarContabilizacaoInconsistencia w(nullptr);
    w.Show();
    w.Q_Inconsistencia.Open();
    DialogService::Instance().QueueTextAnswer(pdf);  // the print dialog prints into this file
    std::vector<std::string> errors;
    Application().SetOnException([&](const std::exception& e) { errors.push_back(e.what()); });
    w.B_Imprime->Click();
    Application().SetOnException(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::string text = test::PdfText(pdf);
    for (const char* t : {"Relação Inconsistências Contabilização", "EMPRESA UM", "Conta contábil não informada",
                          "02/01/2025", "Korvo - Sistemas Corporativos - RB", "Pag.:"})
        EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    EXPECT_NE(text.find(w.PeriodoContabil()), std::string::npos);
    std::remove(pdf.c_str());
}

TEST_F(ErroTest, ApplicationRoutesHandlerErrorsButNotTheSilentAbort)
{
    std::vector<std::string> seen;
    Application().SetOnException([&](const std::exception& e) { seen.push_back(e.what()); });
    Application().Guard([] { Abort(); });
    Application().Guard([] { throw Exception("falhou"); });
    Application().SetOnException(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"falhou"});
}

} // namespace

#include "host/U_Datamodule_Library.h"
#include "host/U_Library.h"

namespace {

TEST_F(ErroTest, SessionAdoptionInstallsTheErrorWindowAsTheHandler)
{
    delete erro;
    erro = nullptr;
    StartUp();
    DBSync(Conn());
    ASSERT_TRUE(Application().HasOnException());
    std::string shown;
    TForm::QueueModalScript([&](TForm& f) {
        EXPECT_EQ(&f, F_Erro);
        shown = F_Erro->Memo1->toPlainText().toStdString();
        F_Erro->SpeedButton1->Click();
    });
    Application().Guard([] { throw Exception("ERROR: algo falhou"); });
    EXPECT_EQ(shown, "algo falhou");
    LibExit();
    Application().SetOnException(nullptr);
}

} // namespace
