// The period row keeps each declaration file its launchers generate: the
// file's very bytes and the stamp, written with the file's placing and only
// with it.
#include "JanelaApuracaoFixture.h"

#include "apuracao/U_ApuracaoGravacao.h"
#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/Strings.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"
#include "frame/C_Print_Form5.h"
#include "support/Files.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <ostream>

using namespace korvo;

namespace {

namespace fs = std::filesystem;

std::string Hex(const std::string& bytes)
{
    static const char* digitos = "0123456789abcdef";
    std::string r;
    for (unsigned char c : bytes) {
        r += digitos[c >> 4];
        r += digitos[c & 15];
    }
    return r;
}

using Edit = QLineEdit* TF_ApuracaoIcmsIPIDetalhe::*;
using Botao = TSpeedButton* TF_ApuracaoIcmsIPIDetalhe::*;
using BotaoGerador = QToolButton* TF_Print_Form5::*;

struct Declaracao {
    const char* tipo;    // the stamp's suffix
    const char* coluna;  // where the row keeps the file
    int empresa;
    int periodo;         // closed October 2025 of the company
    Edit caminho;
    Botao botao;
    BotaoGerador gera;   // the generator window's button; null: it generates without a window
};

void PrintTo(const Declaracao& d, std::ostream* os) { *os << d.tipo; }

const Declaracao kDeclaracoes[] = {
    {"gia", "arquivo_gia", 1, 1, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmGIA, &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoGIA,
     nullptr},
    {"sintegra", "arquivo_sintegra", 1, 1, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmSintegra,
     &TF_ApuracaoIcmsIPIDetalhe::SpeedButton12, &TF_Print_Form5::B_Visualiza},
    {"pgvat", "arquivo_pgvat", 1, 1, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmPGVAT,
     &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoPGVAT, &TF_Print_Form5::B_Imprime},
    {"dma", "arquivo_dma", 20, 4301, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDma,
     &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDMA, nullptr},
    {"dime", "arquivo_dime", 21, 4302, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDIME,
     &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIME, &TF_Print_Form5::B_Visualiza},
};

class ArquivoNoPeriodo : public test::JanelaApuracaoTest, public ::testing::WithParamInterface<Declaracao> {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        ArquivoTemporario(std::string("guardado_") + GetParam().tipo + "_");
    }
    void TearDown() override
    {
        for (const std::string& s : test::SobrasAoLado(arquivo)) std::remove(s.c_str());
        JanelaApuracaoTest::TearDown();
    }
    // The declaration's button with a path typed; in its window the user generates, then closes it.
    void Gera(const std::string& caminho, const std::function<void(TF_ApuracaoIcmsIPIDetalhe&)>& depois = nullptr)
    {
        const Declaracao& d = GetParam();
        NaJanela(d.periodo, [&](TF_ApuracaoIcmsIPIDetalhe& j) {
            j.PageControl1->SetActivePage(j.TabSheet4);
            QLineEdit* e = j.*d.caminho;
            j.PgcArquivos->SetTabVisible(e->parentWidget(), true);
            j.PgcArquivos->SetActivePage(e->parentWidget());
            e->setText(QString::fromStdString(caminho));
            if (d.gera)
                TForm::QueueModalScript([&d](TForm& f) {
                    auto& w = dynamic_cast<TF_Print_Form5&>(f);
                    DialogService::Instance().QueueAnswer(mrNo);  // PGVAT: not to see its inconsistencies
                    (w.*d.gera)->click();
                    w.close();
                });
            (j.*d.botao)->Click();
            if (depois) depois(j);
        });
    }
    // What the user was told of a failure: the error window's texts and the
    // messages (the DIME window shows the reason in a message of its own).
    std::string Relatado() const
    {
        std::string r;
        for (const std::string& e : erros) r += e + "\n";
        for (const std::string& m : Mensagens()) r += m + "\n";
        return r;
    }
    // Stamp (who, when) and whether the copy is kept.
    std::string Guardado()
    {
        const Declaracao& d = GetParam();
        return Scalar(std::string("SELECT concat_ws('|', COALESCE(usuario_geracao_") + d.tipo +
                      " = upper(session_user::text), false), data_geracao_" + d.tipo + " IS NOT NULL, " + d.coluna +
                      " IS NOT NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " +
                      std::to_string(d.periodo));
    }
    std::string Copia()
    {
        const Declaracao& d = GetParam();
        return Scalar(std::string("SELECT encode(") + d.coluna + ", 'hex') FROM korvo_fis.apuracao_icms"
                      " WHERE id_apuracao_icms = " + std::to_string(d.periodo));
    }
};

std::string Nome(const ::testing::TestParamInfo<Declaracao>& i) { return i.param.tipo; }

INSTANTIATE_TEST_SUITE_P(Declaracoes, ArquivoNoPeriodo, ::testing::ValuesIn(kDeclaracoes), Nome);

// The row keeps the file's very bytes with its stamp, and the window shows
// them saved; a stamp that cannot be committed takes the new file back out,
// leaving the earlier one as it was.
TEST_P(ArquivoNoPeriodo, TheCopyAndTheStampGoWithTheFileOnly)
{
    if (!Conn()) GTEST_SKIP();
    const Declaracao& d = GetParam();
    const std::string anterior = "anterior\r\n";
    std::ofstream(arquivo, std::ios::binary) << anterior;
    fs::permissions(arquivo, fs::perms(0640));
    Exec("CREATE TABLE falha_commit (ativo boolean)");
    Exec("INSERT INTO falha_commit VALUES (true)");
    Exec("CREATE FUNCTION recusa_no_commit() RETURNS trigger LANGUAGE plpgsql AS $$"
         " BEGIN IF (SELECT ativo FROM falha_commit) THEN RAISE EXCEPTION 'recusado no commit'; END IF; RETURN NULL; END $$");
    Exec(std::string("CREATE CONSTRAINT TRIGGER recusa AFTER UPDATE OF ") + d.coluna +
         " ON korvo_fis.apuracao_icms DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION recusa_no_commit()");
    AbreLista();
    EscolheEmpresa(d.empresa);

    Gera(arquivo);
    EXPECT_NE(Relatado().find("recusado no commit"), std::string::npos) << Relatado();
    EXPECT_EQ(test::ReadFile(arquivo), anterior);
    EXPECT_EQ(fs::status(arquivo).permissions(), fs::perms(0640));
    EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
    EXPECT_EQ(Guardado(), "f|f|f");

    erros.clear();
    DialogService::Instance().Reset();
    Exec("UPDATE falha_commit SET ativo = false");
    Gera(arquivo, [&](TF_ApuracaoIcmsIPIDetalhe&) {
        EXPECT_FALSE(Periodo().FieldByName(UpperCaseAscii(std::string("DATA_GERACAO_") + d.tipo)).IsNull())
            << "the window shows the stamp";
        EXPECT_FALSE(Periodo().UpdatesPending());
    });
    EXPECT_EQ(Relatado().find("Erro"), std::string::npos) << Relatado();
    const std::string bytes = test::ReadFile(arquivo);
    EXPECT_NE(bytes, anterior);
    EXPECT_EQ(Copia(), Hex(bytes));
    EXPECT_EQ(fs::status(arquivo).permissions(), fs::perms(0640));
    EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
    EXPECT_EQ(Guardado(), "t|t|t");
    // Only this kind's copy: the EFD's stays as it was.
    EXPECT_EQ(Scalar("SELECT arquivo_efd_fiscal IS NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " +
                     std::to_string(d.periodo)),
              "t");
}

// A run that writes no file keeps neither a copy nor a stamp.
TEST_P(ArquivoNoPeriodo, ARunThatPlacesNoFileKeepsNothing)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    EscolheEmpresa(GetParam().empresa);
    const korvo::test::PastaTemporaria temporaria;
    Gera(temporaria.Arquivo("korvo-sem-pasta/declaracao.txt"));
    EXPECT_NE(Relatado().find("diretório inexistente"), std::string::npos) << Relatado();
    EXPECT_EQ(Guardado(), "f|f|f");
}

// The storing step itself: each kind in its own column; a file whose placing
// fails (a folder put at its name meanwhile) leaves neither copy nor stamp.
TEST_P(ArquivoNoPeriodo, AFailedPlacingLeavesNoCopyAndNoStamp)
{
    if (!Conn()) GTEST_SKIP();
    const Declaracao& d = GetParam();
    const TRegistroArquivo registra =
        TF_ApuracaoIcmsIPIDetalhe::GravarArquivoApuracao(Variant(d.periodo), UpperCaseAscii(d.tipo));
    {
        TArquivoDestino destino(arquivo);
        destino.Texto().WriteLn("Ação");
        destino.Fechar();
        fs::create_directory(arquivo);
        try {
            ColocaArquivo(destino, registra);
            ADD_FAILURE() << "placed over a folder";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find("o caminho é um diretório"), std::string::npos) << e.what();
        }
        fs::remove(arquivo);
    }
    EXPECT_EQ(Guardado(), "f|f|f");
    EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());

    {
        TArquivoDestino destino(arquivo);
        destino.Texto().WriteLn("Ação");
        destino.Fechar();
        ColocaArquivo(destino, registra);
        destino.Concluir();
    }
    EXPECT_EQ(test::ReadFile(arquivo), "A\xE7\xE3o\r\n");  // the authorities' code page
    EXPECT_EQ(Copia(), Hex("A\xE7\xE3o\r\n"));
    EXPECT_EQ(Guardado(), "t|t|t");
}

// A path typed for one period's declaration is not offered for another
// period or company: one click would write over that other declaration.
using CaminhosDoPeriodo = test::JanelaApuracaoTest;

TEST_F(CaminhosDoPeriodo, NoPathOfAFileIsLeftForAnotherPeriodOrCompany)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    const auto caminhos = [](TF_ApuracaoIcmsIPIDetalhe& j) {
        std::vector<QLineEdit*> r;
        for (QLineEdit* e : j.PgcArquivos->findChildren<QLineEdit*>())
            if (e->objectName().startsWith("EdtSalvarEm", Qt::CaseInsensitive)) r.push_back(e);
        return r;
    };
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& j) {
        EXPECT_EQ(caminhos(j).size(), 7u) << "EFD, Sintegra, GIA, DMA, DIME, PGVAT and DIEF";
        for (QLineEdit* e : caminhos(j)) e->setText("/tmp/" + e->objectName() + "-11-2025.txt");
    });
    const auto vazios = [&](TF_ApuracaoIcmsIPIDetalhe& j) {
        for (QLineEdit* e : caminhos(j)) EXPECT_EQ(e->text().toStdString(), "") << e->objectName().toStdString();
    };
    NaJanela(1, vazios);
    EscolheEmpresa(21);
    NaJanela(4302, vazios);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST(ArquivoNoPeriodoTipos, AKindThePeriodDoesNotKeepIsRefused)
{
    try {
        RegistraArquivoApuracao(Variant(1), "DIEF", "x");
        ADD_FAILURE() << "stored";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "O período de apuração não guarda arquivos do tipo DIEF.");
    }
}

} // namespace
