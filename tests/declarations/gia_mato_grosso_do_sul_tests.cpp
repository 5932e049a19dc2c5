#include "GiaFixture.h"

#include "declarations/windows/U_ExportacaoNovaGIA.h"
#include "declarations/engine/U_RegistrosGIA.h"
#include "ui/Application.h"
#include "ui/Forms.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

#include <fstream>

using namespace korvo;
using korvo::test::Z15;

namespace {

// An MS company with outputs, entries (two with a rate differential) and a
// principal period with four adjustment entries.
class GiaMatoGrossoDoSul : public test::GiaTest {
protected:
    void SetUp() override
    {
        GiaTest::SetUp();
        if (!Conn()) return;
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
        TForm::ClearModalScripts();
        Empresa(20, "MS", "28.345.678-7");
        const std::string itens = ", aliquota_icms, valor_contabil, base_calculo_icms, valor_icms";
        const std::string difal = itens + ", base_calculo_icms_diferencial, aliquota_icms_diferencial, valor_icms_diferencial";
        Nota(1, 20, 'S', 6, "2025-11-03 10:00:00", 5102, itens, ", 17, 1000.00, 1000.00, 170.00");
        Nota(2, 20, 'S', 6, "2025-11-04 10:00:00", 5102, itens, ", 17, 200.00, 200.00, 34.00");
        Nota(3, 20, 'E', 6, "2025-11-05 10:00:00", 1102, itens, ", 17, 400.00, 400.00, 68.00");
        Nota(4, 20, 'E', 1, "2025-11-06 10:00:00", 2102, difal, ", 12, 100.00, 100.00, 12.00, 100.00, 5, 5.00");
        Nota(5, 20, 'E', 5, "2025-11-07 10:00:00", 2556, difal, ", 7, 50.00, 50.00, 3.50, 50.00, 10, 5.00");
        Periodo(200, 20,
                ", valor_saida, valor_entrada, total_debito, total_credito, saldo_devedor, imposto_recolher",
                ", 204.00, 83.50, 207.00, 98.50, 108.50, 108.50");
        Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, tipo, estorno) VALUES"
             " (1, 'Crédito presumido', 2.18, 'C', 0), (2, 'Crédito de frete', 2.40, 'C', 0),"
             " (3, 'Outros débitos', 7.99, 'D', 0), (4, 'Estorno de débito', 8.05, 'D', 1)");
        Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor) VALUES"
             " (1, 200, 1, 10.00), (2, 200, 2, 5.00), (3, 200, 3, 3.00), (4, 200, 4, 2.00)");
    }
    void TearDown() override
    {
        TForm::ClearModalScripts();
        Application().SetOnException(nullptr);
        GiaTest::TearDown();
    }
    void GeraNaJanela(TF_GeracaoGIA& w, const std::function<void(TF_GeracaoGIA&)>& opcoes)
    {
        GiaTest::GeraNaJanela(w, 20, opcoes);
    }
    std::vector<std::string> erros;
};

const std::string kPrefixo = "283456787" "2025" "00" "11" "1";

} // namespace

TEST_F(GiaMatoGrossoDoSul, NormalDeclarationWritesEveryRecordAtItsPositions)
{
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA&) {});
    ASSERT_TRUE(erros.empty()) << erros.front();
    const std::vector<std::string> esperado = {
        kPrefixo + "00" "0" "    " "  " "  " "0" "1" "    " "  " "0",
        kPrefixo + "01" "1102" "01700" "MS" "000000000040000" "000000000040000" "000000000006800" + Z15 + Z15 + Z15 + Z15,
        kPrefixo + "01" "2102" "01200" "SP" "000000000010000" "000000000010000" "000000000001200" + Z15 + Z15 + Z15 + Z15,
        kPrefixo + "01" "2556" "00700" "GO" "000000000005000" "000000000005000" "000000000000350" + Z15 + Z15 + Z15 + Z15,
        kPrefixo + "01" "5102" "01700" "MS" "000000000120000" "000000000120000" "000000000020400" + Z15 + Z15 + Z15 + Z15,
        kPrefixo + "02" "000000000020400" "000000000000300" + Z15 + Z15 + "000000000020700" "000000000008350" + Z15 +
            "000000000001500" "000000000000200" "000000000009850" "000000000010850" + Z15 + Z15 + "000000000010850" + Z15 + Z15,
        kPrefixo + "03" + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15,
        kPrefixo + "04" "00500" "01000" "000000000010000" "000000000005000" "000000000000500" "000000000000500",
        kPrefixo + "51" "02" "000000000001500",
        kPrefixo + "51" "07" + Z15,
        kPrefixo + "51" "08" + Z15,
    };
    EXPECT_EQ(Arquivo(), esperado);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Processamento Concluído!"});
    EXPECT_TRUE(w.ArquivoGerado());
    TLeiauteFixo leiaute = RegistrosGIA().MatoGrossoDoSul();
    for (const std::string& l : Arquivo()) {
        const TRegistroFixo* r = leiaute.Registro(l);
        ASSERT_NE(r, nullptr) << l;
        EXPECT_NO_THROW(r->Le(l)) << l;
    }
}

TEST_F(GiaMatoGrossoDoSul, RectificationCarriesTheReplacedDeclaration)
{
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA& j) {
        EXPECT_EQ(j.ComboBox_tipo->count(), 2);
        EXPECT_EQ(j.ComboBox_tipo->itemText(1).toStdString(), "3 - Retificadora");
        EXPECT_TRUE(j.Panel6->isHidden());
        EXPECT_TRUE(j.Panel1->isHidden());
        j.ComboBox_tipo->setCurrentIndex(1);
        EXPECT_FALSE(j.Panel4->isHidden());
        j.CB_Forma_Entr_Subst->setCurrentIndex(1);
        j.CB_Justif_Codigo->setCurrentIndex(2);
        j.cxSEMesISubstituida->setText("03");
        j.cxSEMesFSubstituida->setText("05");
        j.edtAnoSubstituida->setText("2024");
        j.cxSEMesMudanca->setText("06");
        j.cxSEAnoMudanca->setText("2025");
    });
    ASSERT_TRUE(erros.empty()) << erros.front();
    const std::vector<std::string> linhas = Arquivo();
    ASSERT_EQ(linhas.size(), 11u);
    // Annual delivery: the first month of reference is the period's.
    const std::string prefixo = "283456787" "2025" "11" "11" "3";
    EXPECT_EQ(linhas[0], prefixo + "00" "1" "2024" "03" "05" "1" "2" "2025" "06" "3");
    for (const std::string& l : linhas) EXPECT_EQ(l.substr(0, 18), prefixo) << l;
}

TEST_F(GiaMatoGrossoDoSul, AssessmentWithoutEntriesStillHasRecords02And03)
{
    Exec("DELETE FROM korvo_fis.apuracao_icms_item");
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA&) {});
    const std::vector<std::string> linhas = Arquivo();
    ASSERT_EQ(linhas.size(), 8u);
    EXPECT_EQ(linhas[5], kPrefixo + "02" "000000000020400" + Z15 + Z15 + Z15 + "000000000020700" "000000000008350" + Z15 + Z15 +
                             Z15 + "000000000009850" "000000000010850" + Z15 + Z15 + "000000000010850" + Z15 + Z15);
    EXPECT_EQ(linhas[6], kPrefixo + "03" + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15);
    EXPECT_EQ(linhas[7].substr(18, 2), "04");
}

TEST_F(GiaMatoGrossoDoSul, SubstitutedMonthsInTheWrongOrderStopBeforeTheFile)
{
    std::ofstream(arquivo, std::ios::binary) << "anterior\r\n";
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA& j) {
        j.cxSEMesISubstituida->setText("07");
        j.cxSEMesFSubstituida->setText("02");
    });
    EXPECT_TRUE(erros.empty());
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Mês inicial Substituida deve ser maior que o final!"});
    EXPECT_EQ(test::ReadFile(arquivo), "anterior\r\n");
    EXPECT_FALSE(w.ArquivoGerado());

    // The same months for a company of MT pass.
    DialogService::Instance().Reset();
    Exec("UPDATE korvo_fis.empresa SET uf = 'MT', versao_front_end = '4.01' WHERE codigo_empresa = 20");
    TF_ExportacaoNovaGIA mt;
    GeraNaJanela(mt, [](TF_GeracaoGIA& j) {
        j.cxSEMesISubstituida->setText("07");
        j.cxSEMesFSubstituida->setText("02");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_TRUE(mt.ArquivoGerado());
}


// The substituted GIA's year and months are typed into edits of text: any
// value other than the digits of a month or a year stops the rectifying
// declaration naming the edit, and the earlier file stays.
TEST_F(GiaMatoGrossoDoSul, TypedYearsAndMonthsOfTheSubstitutedGiaAreDigits)
{
    const struct {
        QLineEdit* TF_GeracaoGIA::*edit;
        const char* digitado;
        const char* mensagem;
    } casos[] = {
        {&TF_GeracaoGIA::edtAnoSubstituida, "20A4",
         "Corrija o campo \"Ano (Substituida)\" da GIA retificadora: \"20A4\" não é um ano de quatro dígitos."},
        {&TF_GeracaoGIA::cxSEMesISubstituida, "0B",
         "Corrija o campo \"Mês Inicial (Substituida)\" da GIA retificadora: \"0B\" não é um mês de dois dígitos (01 a 12)."},
        {&TF_GeracaoGIA::cxSEMesFSubstituida, "13",
         "Corrija o campo \"Mês Final (Substituida)\" da GIA retificadora: \"13\" não é um mês de dois dígitos (01 a 12)."},
        {&TF_GeracaoGIA::cxSEMesMudanca, "6",
         "Corrija o campo \"Mês (Mudança)\" da GIA retificadora: \"6\" não é um mês de dois dígitos (01 a 12)."},
        {&TF_GeracaoGIA::cxSEAnoMudanca, "2O25",
         "Corrija o campo \"Ano (Mudança)\" da GIA retificadora: \"2O25\" não é um ano de quatro dígitos."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        DialogService::Instance().Reset();
        std::ofstream(arquivo, std::ios::binary) << "anterior\r\n";
        TF_ExportacaoNovaGIA w;
        GeraNaJanela(w, [&c](TF_GeracaoGIA& j) {
            j.ComboBox_tipo->setCurrentIndex(1);
            j.cxSEMesISubstituida->setText("01");
            j.cxSEMesFSubstituida->setText("12");
            j.edtAnoSubstituida->setText("2024");
            j.cxSEMesMudanca->setText("06");
            j.cxSEAnoMudanca->setText("2025");
            (j.*c.edit)->setText(c.digitado);
        });
        EXPECT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{c.mensagem});
        EXPECT_EQ(test::ReadFile(arquivo), "anterior\r\n");
        EXPECT_FALSE(w.ArquivoGerado());
    }
    // A normal declaration writes none of them, whatever the edits hold.
    DialogService::Instance().Reset();
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA& j) { j.edtAnoSubstituida->setText("20A4"); });
    EXPECT_TRUE(w.ArquivoGerado());
    EXPECT_EQ(Arquivo().front(), kPrefixo + "00" "0" "    " "  " "  " "0" "1" "    " "  " "0");
}

TEST_F(GiaMatoGrossoDoSul, WindowFormFollowsTheTypeAndCompletesYears)
{
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA& j) {
        const int base = j.AlturaBase();
        const int semOutras = base - j.Panel1->height();
        EXPECT_EQ(j.height(), semOutras);
        j.ComboBox_tipo->setCurrentIndex(1);
        EXPECT_EQ(j.height(), semOutras + j.Panel4->height());
        j.ComboBox_tipo->setCurrentIndex(0);
        EXPECT_TRUE(j.Panel4->isHidden());
        EXPECT_EQ(j.height(), semOutras);

        const std::string ano = QDate::currentDate().toString("yyyy").toStdString();
        struct Caso { const char* digitado; std::string completo; } casos[] = {
            {"5", "5"}, {"25", ano.substr(0, 2) + "25"}, {"025", ano.substr(0, 1) + "025"}, {"2031", "2031"}};
        for (const Caso& c : casos) {
            j.edtAnoSubstituida->setText(c.digitado);
            j.edtAnoSubstituidaExit();
            EXPECT_EQ(j.edtAnoSubstituida->text().toStdString(), c.completo) << c.digitado;
        }
        // A full edit takes no more digits.
        EXPECT_EQ(j.edtAnoSubstituida->maxLength(), 4);
        EXPECT_EQ(j.cxSEMesMudanca->maxLength(), 2);
        j.cxSEMesMudanca->setText("13");
        j.cxSEMesFSubstituidaPropertiesValidate(j.cxSEMesMudanca);
        EXPECT_EQ(DialogService::Instance().Shown().back().text, "Mês inválido!");
        j.cxSEMesMudanca->setText("6");
        j.cxSEMesFSubstituidaPropertiesValidate(j.cxSEMesMudanca);
        EXPECT_EQ(j.cxSEMesMudanca->text().toStdString(), "06");
        j.cxSEMesISubstituida->setText("01");
        j.cxSEMesFSubstituida->setText("01");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}
