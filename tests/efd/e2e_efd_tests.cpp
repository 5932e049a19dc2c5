// The whole road of the demo's November: the period list opens the month,
// the period window assesses and closes it, and its EFD tab writes the file
// through the registered "019" generator window; and the demo's closed March
// 2024, whose EFD tab writes its file through the "018" window. Each file is
// then read back as the tax authority's validator reads it.
#include "../apuracao/JanelaApuracaoFixture.h"
#include "ConfereEFD.h"

#include "core/DateTime.h"
#include "db/Query.h"
#include "efd/current/U_DespachoEFD.h"
#include "efd/current/U_ExportacaoEFD316.h"
#include "efd/current/U_ExportacaoEFD318.h"

#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace korvo;
namespace fs = std::filesystem;

namespace {

std::string CaminhoDoArquivo(const std::string& nome)
{
    const char* build = std::getenv("KORVO_BUILD_DIR");
    fs::path pasta = (build && *build) ? fs::path(build) : fs::current_path();
    pasta /= "e2e";
    fs::create_directories(pasta);
    return (pasta / nome).string();
}

enum class Forma { Valor, Quantidade, Quantidade5, Fator, Data };
struct Formatado {
    const char* reg;
    std::vector<int> campos;
    Forma forma;
};
const Formatado kFormas[] = {
    {"0000", {4, 5}, Forma::Data},
    {"C100", {10, 11}, Forma::Data},
    {"C100", {12, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, Forma::Valor},
    {"C113", {9}, Forma::Data},
    {"C170", {5}, Forma::Quantidade5},
    {"C170", {7, 8, 13, 15, 16, 18, 22, 24, 26, 30, 32, 36, 38}, Forma::Valor},
    {"C170", {28, 34}, Forma::Quantidade},
    {"C172", {2, 3, 4}, Forma::Valor},
    {"C190", {5, 6, 7, 8, 9, 10, 11}, Forma::Valor},
    {"C197", {5, 7, 8}, Forma::Valor},
    {"C500", {11, 12}, Forma::Data},
    {"C500", {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25}, Forma::Valor},
    {"C800", {5}, Forma::Data},
    {"C800", {6, 7, 8, 12, 13, 14, 15, 16, 17}, Forma::Valor},
    {"D100", {11, 12}, Forma::Data},
    {"D500", {10, 11}, Forma::Data},
    {"D500", {12, 13, 14, 15, 16, 17, 18, 19, 21, 22}, Forma::Valor},
    {"E100", {2, 3}, Forma::Data},
    {"E110", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, Forma::Valor},
    {"E111", {4}, Forma::Valor},
    {"E113", {7}, Forma::Data},
    {"E113", {9}, Forma::Valor},
    {"E116", {3}, Forma::Valor},
    {"E116", {4}, Forma::Data},
    {"E200", {3, 4}, Forma::Data},
    {"E210", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, Forma::Valor},
    {"E300", {3, 4}, Forma::Data},
    {"E500", {3, 4}, Forma::Data},
    {"E520", {2, 3, 4, 5, 6, 7, 8}, Forma::Valor},
    {"0200", {12}, Forma::Valor},
    {"0220", {3}, Forma::Fator},
    {"1400", {4}, Forma::Valor},
    {"1601", {4, 5, 6}, Forma::Valor},
    {"1110", {9}, Forma::Quantidade},
    {"H005", {2}, Forma::Data},
    {"H005", {3}, Forma::Valor},
    {"H010", {4}, Forma::Quantidade},
    {"H010", {6}, Forma::Valor},
    {"K100", {2, 3}, Forma::Data},
    {"K200", {2}, Forma::Data},
    {"K200", {4}, Forma::Quantidade},
};

bool NaForma(const std::string& v, Forma f)
{
    static const std::regex valor("-?[0-9]+,[0-9]{2}");
    static const std::regex qtd("-?[0-9]+,[0-9]{3}");
    static const std::regex qtd5("-?[0-9]+,[0-9]{5}");
    static const std::regex fator("[0-9]+,[0-9]{6}");
    static const std::regex data("(0[1-9]|[12][0-9]|3[01])(0[1-9]|1[0-2])(19|20)[0-9]{2}");
    if (v.empty()) return true;  // optional fields stay empty
    switch (f) {
    case Forma::Valor: return std::regex_match(v, valor);
    case Forma::Quantidade: return std::regex_match(v, qtd);
    case Forma::Quantidade5: return std::regex_match(v, qtd5);
    case Forma::Fator: return std::regex_match(v, fator);
    case Forma::Data: return std::regex_match(v, data);
    }
    return false;
}

class EfdDoDemo : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        RegistraGeradoresEFDAtuais();
    }
    // The file the test writes, removed before it runs.
    void Arquivo(const std::string& nome)
    {
        caminho = CaminhoDoArquivo(nome);
        fs::remove(caminho);
    }
    // Queues the run of the layout's generator window that the EFD tab opens, then presses the tab's button.
    template <class TJanela>
    void GeraPelaAbaEFD(TF_ApuracaoIcmsIPIDetalhe& d, bool& gerado)
    {
        TForm::QueueModalScript([&gerado](TForm& f) {
            auto* janela = dynamic_cast<TJanela*>(&f);
            if (!janela) {
                ADD_FAILURE() << "the EFD tab opened " << f.objectName().toStdString();
                f.close();
                return;
            }
            DialogService::Instance().QueueAnswer(mrNo);  // no report of the inconsistencies
            janela->B_Imprime->click();
            gerado = janela->ArquivoGerado();
            janela->B_Sair->click();
            if (janela->isVisible()) janela->close();
        });
        d.EdtSalvarEmEFD->setText(QString::fromStdString(caminho));
        d.SpeedButton10->Click();
    }

    std::string caminho;
};

// Reads the file the road wrote (the road's own test writes it first).
std::string LeArquivo(const std::string& caminho)
{
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void ConfereArquivo(const std::string& bruto, const std::string& versao)
{
    ASSERT_FALSE(bruto.empty());

    // Windows-1252: no bytes the code page leaves undefined, no UTF-8 pairs, and
    // the demo's accented participant in its single-byte form.
    for (unsigned char c : bruto) {
        EXPECT_FALSE(c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) << "byte " << int(c);
        EXPECT_NE(c, 0);
    }
    for (size_t i = 0; i + 1 < bruto.size(); ++i) {
        const auto a = static_cast<unsigned char>(bruto[i]), b = static_cast<unsigned char>(bruto[i + 1]);
        EXPECT_FALSE((a == 0xC2 || a == 0xC3) && b >= 0x80 && b <= 0xBF) << "UTF-8 at byte " << i;
    }
    EXPECT_NE(bruto.find("Ind\xFAstria de Alimentos Paranaense Ltda"), std::string::npos);

    // CR LF ends every line, and no CR or LF stands alone.
    ASSERT_GE(bruto.size(), 2u);
    EXPECT_EQ(bruto.substr(bruto.size() - 2), "\r\n");
    size_t inicio = 0;
    for (size_t i = 0; i < bruto.size(); ++i) {
        if (bruto[i] == '\n') {
            EXPECT_TRUE(i > 0 && bruto[i - 1] == '\r') << "bare LF at byte " << i;
            inicio = i + 1;
        } else if (bruto[i] == '\r') {
            EXPECT_TRUE(i + 1 < bruto.size() && bruto[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    EXPECT_EQ(inicio, bruto.size());

    // What the validator checks of form and content, the fields of each record from the record table.
    const test::TConferenciaEFD conferencia = test::ConfereEFD(bruto, versao);
    EXPECT_TRUE(conferencia.Erros().empty()) << conferencia.Relatorio();
    ASSERT_FALSE(conferencia.Linhas().empty());
    EXPECT_EQ(conferencia.Linhas().front().Campo(2), versao);
    for (const test::TLinhaEFD& f : conferencia.Linhas()) {
        for (const Formatado& ff : kFormas) {
            if (f.Reg() != ff.reg) continue;
            for (int c : ff.campos) {
                if (c <= static_cast<int>(f.campos.size())) {
                    EXPECT_TRUE(NaForma(f.Campo(c), ff.forma)) << "line " << f.numero << ": " << f.Reg() << " field " << c
                                                              << " '" << f.Campo(c) << "'";
                }
            }
        }
    }
}

TEST_F(EfdDoDemo, NovemberFromThePeriodListToAFileTheValidatorAccepts)
{
    Arquivo("efd-019-demo.txt");
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();
    VaiPara(2);
    EXPECT_EQ(DateToStr(Periodo().FieldByName("DATA_INICIAL").AsDateTime()), "01/11/2025");
    EXPECT_EQ(Periodo().FieldByName("VERSAO_EFD").AsString(), "019");

    bool gerado = false;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();

        // The payment of each tax, as the user types it before closing.
        TQuery& m = Periodo();
        if (!m.Editing()) m.Edit();
        m.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(Variant(1));
        m.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant("101"));
        m.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate("10/12/2025")));
        for (TQuery* q : {&d.Q_ResumoIcmsST, &d.Q_ResumoDIFAL, &d.Q_ResumoFCP}) Pagamento(*q, 4, "100102", "10/12/2025");

        d.btnReabrir->Click();  // "Fechar"
        ASSERT_TRUE(erros.empty()) << erros.front();
        ASSERT_FALSE(Periodo().FieldByName("DATA_FECHAMENTO").IsNull());

        // The EFD tab opens the generator window of the layout; the user runs it and leaves.
        GeraPelaAbaEFD<TF_ExportacaoEFD318>(d, gerado);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    const auto m = Mensagens();
    std::string mostradas;
    for (const auto& t : m) mostradas += "\n  " + t;
    EXPECT_TRUE(gerado) << "dialogs:" << mostradas;
    EXPECT_NE(std::find(m.begin(), m.end(), "Processamento Concluído!"), m.end());
    EXPECT_EQ(Scalar("SELECT concat_ws('|', data_fechamento IS NOT NULL, data_geracao_efd IS NOT NULL,"
                     " arquivo_efd_fiscal IS NOT NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"),
              "t|t|t");
    ASSERT_TRUE(fs::exists(caminho));
    ConfereArquivo(LeArquivo(caminho), "019");
}

// Every entity's code differs from its id: each record names its participant
// by the code that 0150 declares (block K on).
TEST_F(EfdDoDemo, ParticipantsAreNamedByTheCodesBlock0Declares)
{
    Arquivo("efd-019-codigos.txt");
    Exec("UPDATE korvo_ven.entidade SET codigo_entidade = codigo_entidade + 9000");
    // The month assessed by the server, as the period window's "Apurar" does.
    for (const char* passo : {"pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                              "pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                              "pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 2, 0, NULL)",
                              "pkg_apuracao_icms_st.apurar_icms_st(2)", "pkg_apuracao_difal.apurar_difal(2)",
                              "pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)"})
        Exec(std::string("SELECT ") + passo);
    // The IPI of the month as the window stores it: October's credit of 30, debits 3098, credits 2489
    // and the extemporaneous credit of 5 leave 574 to pay.
    Exec("UPDATE korvo_fis.apuracao_ipi SET saldo_credor_periodo_anterior = 30, valor_saida = 3098, "
         "valor_entrada = 2489, saldo_credor_transportar = 0, imposto_recolher = 574 WHERE id_apuracao_ipi = 2");
    TGeradorEFD g;
    g.Entrada.CodigoEmpresa = 1;
    g.Entrada.IdApuracaoIcms = 2;
    g.Entrada.DataInicial = EncodeDate(2025, 11, 1);
    g.Entrada.DataFinal = EncodeDate(2025, 11, 30);
    g.Entrada.CaminhoArquivo = caminho;
    // The engine alone: it shows no dialog.
    EXPECT_TRUE(g.Executar().ArquivoGerado);
    const std::string bruto = LeArquivo(caminho);
    ConfereArquivo(bruto, "019");
    // The third party's stock (the warehouse of entity 6) and the CIAP supplier (6).
    for (const char* linha : {"\r\n|0150|9006|", "|1|9006|55|1|5147|", "|1|9006|\r\n|K"})
        EXPECT_NE(bruto.find(linha), std::string::npos) << linha;
}

// March 2024, closed long ago: its EFD tab opens the "018" window, which writes the file.
TEST_F(EfdDoDemo, MarchOf2024ThroughTheWindowOfItsLayout)
{
    Arquivo("efd-018-demo.txt");
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();
    VaiPara(8000);
    EXPECT_EQ(Periodo().FieldByName("VERSAO_EFD").AsString(), "018");
    ASSERT_FALSE(Periodo().FieldByName("DATA_FECHAMENTO").IsNull());

    bool gerado = false;
    NaJanela(8000, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        GeraPelaAbaEFD<TF_ExportacaoEFD316>(d, gerado);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    const auto m = Mensagens();
    EXPECT_TRUE(gerado);
    EXPECT_NE(std::find(m.begin(), m.end(), "Processamento Concluído!"), m.end());
    EXPECT_EQ(Scalar("SELECT concat_ws('|', data_geracao_efd IS NOT NULL, arquivo_efd_fiscal IS NOT NULL) "
                     "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 8000"),
              "t|t");
    ASSERT_TRUE(fs::exists(caminho));
    const std::string bruto = LeArquivo(caminho);
    ConfereArquivo(bruto, "018");
    // Each document with the children its items and taxes call for, from the
    // demo's March: the sale of rice (ICMS 405 on 2250, IPI 225), the sale of
    // olive oil to Bahia (DIFAL 41.88, FCP 6.98) and the purchase of soft drinks
    // with ST (ICMS 360 on 3000, ST 300 on 4200).
    for (const char* linha : {
             "\r\n|C170|1|P001|Arroz tipo 1 5kg|100,00000|PCT|2250,00|0,00|0|000|5101|5101|2250,00|18,00|405,00|",
             "\r\n|C190|000|5101|18,00|2475,00|2250,00|405,00|0,00|0,00|0,00|225,00||\r\n",
             "\r\n|C101|6,98|41,88|0,00|\r\n",
             "\r\n|C190|000|6108|7,00|349,00|349,00|24,43|0,00|0,00|0,00|0,00||\r\n",
             "\r\n|C190|010|2403|12,00|3300,00|3000,00|360,00|4200,00|300,00|0,00|0,00||\r\n",
         })
        EXPECT_NE(bruto.find(linha), std::string::npos) << linha;
    const test::TConferenciaEFD c = test::ConfereEFD(bruto, "018");
    for (const char* reg : {"C170", "C190"}) EXPECT_EQ(c.DoRegistro(reg).size(), 3u) << reg;
}

} // namespace
