// The whole road of the demo's November: the period list opens the month,
// the period window assesses and closes it, and its EFD tab writes the file
// through the registered "019" generator window; the same month moved into the
// period of each older layout, through that layout's window; and the demo's
// closed March 2024, whose EFD tab writes its file through the "018" window.
// Each file is then read back as the tax authority's validator reads it.
#include "../apuracao/JanelaApuracaoFixture.h"
#include "ConfereEFD.h"

#include "apuracao/U_Apuracao_icms_ipi.h"
#include "core/DateTime.h"
#include "db/Query.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD316.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "frame/NumEdit.h"
#include "report/Report.h"
#include "NovembroDoDemo.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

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
        RegistraGeradoresEFD();
    }
    // The file the test writes, removed before it runs.
    void Arquivo(const std::string& nome)
    {
        caminho = CaminhoDoArquivo(nome);
        fs::remove(caminho);
    }
    // Queues the run of the layout's generator window that the EFD tab opens, then presses the tab's button.
    template <class TJanela>
    void GeraPelaAbaEFD(TF_ApuracaoIcmsIPIDetalhe& d, bool& gerado, std::string* aberta = nullptr)
    {
        TForm::QueueModalScript([&gerado, aberta](TForm& f) {
            if (aberta) *aberta = f.objectName().toStdString();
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

    // "Apurar", the payment of each tax as the user types it (due on the
    // date given), and "Fechar", in the period window with the demo's own options.
    void ApuraEFecha(TF_ApuracaoIcmsIPIDetalhe& d, const char* vencimento = "10/12/2025")
    {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        TQuery& m = Periodo();
        if (!m.Editing()) m.Edit();
        m.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(Variant(1));
        m.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant("101"));
        m.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate(vencimento)));
        PagamentoSt(d.Q_ResumoIcmsST, "100099", vencimento);
        for (TQuery* q : {&d.Q_ResumoDIFAL, &d.Q_ResumoFCP}) Pagamento(*q, 4, "100102", vencimento);
        d.btnReabrir->Click();  // "Fechar"
        ASSERT_TRUE(erros.empty()) << erros.front();
        ASSERT_FALSE(Periodo().FieldByName("DATA_FECHAMENTO").IsNull());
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
        ApuraEFecha(d);
        if (HasFatalFailure()) return;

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

class EfdDoDemoNoLeiaute : public EfdDoDemo, public ::testing::WithParamInterface<std::string> {};

// The demo moved back into each layout's period (its November, June of 2012
// for "005"), then the same road: the period list, "Apurar", the payment
// fields, "Fechar" and "Gerar Arquivo" in the window of the period's layout.
// Each file is left in build/e2e and read as the validator reads it.
TEST_P(EfdDoDemoNoLeiaute, TheMovedMonthThroughTheWindowOfItsLayout)
{
    const std::string codigo = GetParam();
    const test::TMesDoDemo p = test::MesNoLeiaute(codigo);
    Arquivo("efd-" + codigo + "-demo.txt");
    test::RecuaDemoDe(Conn(), {2025, 11}, p);
    const std::string mes = (p.mes < 10 ? "0" : "") + std::to_string(p.mes) + "/" + std::to_string(p.ano);
    const std::string seguinte = p.mes == 12 ? "01/" + std::to_string(p.ano + 1)
                                             : (p.mes < 9 ? "0" : "") + std::to_string(p.mes + 1) + "/" + std::to_string(p.ano);
    const std::string vencimento = "10/" + seguinte;
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();
    VaiPara(2);
    EXPECT_EQ(DateToStr(Periodo().FieldByName("DATA_INICIAL").AsDateTime()), "01/" + mes);
    ASSERT_EQ(Periodo().FieldByName("VERSAO_EFD").AsString(), codigo);

    bool gerado = false;
    std::string aberta;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        ApuraEFecha(d, vencimento.c_str());
        if (HasFatalFailure()) return;
        GeraPelaAbaEFD<TF_ExportacaoEFD318>(d, gerado, &aberta);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(aberta, LinhaLeiauteEFD(codigo).NomeJanela);
    const auto m = Mensagens();
    std::string mostradas;
    for (const auto& t : m) mostradas += "\n  " + t;
    EXPECT_TRUE(gerado) << "dialogs:" << mostradas;
    EXPECT_NE(std::find(m.begin(), m.end(), "Processamento Concluído!"), m.end());
    EXPECT_EQ(Scalar("SELECT concat_ws('|', data_fechamento IS NOT NULL, data_geracao_efd IS NOT NULL,"
                     " arquivo_efd_fiscal IS NOT NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"),
              "t|t|t");
    ASSERT_TRUE(fs::exists(caminho));
    const std::string bruto = LeArquivo(caminho);
    ConfereArquivo(bruto, codigo);
    const test::TConferenciaEFD c = test::ConfereEFD(bruto, codigo);
    ASSERT_FALSE(c.Linhas().empty());
    EXPECT_EQ(c.Linhas().front().Campo(4), "01" + mes.substr(0, 2) + mes.substr(3));  // DT_INI
    // The month's NF-e keys carry its year and month, and their check digit.
    const auto digito = [](const std::string& chave) {
        int soma = 0, peso = 2;
        for (size_t i = 43; i-- > 0; peso = peso == 9 ? 2 : peso + 1) soma += (chave[i] - '0') * peso;
        const int dv = 11 - soma % 11;
        return static_cast<char>('0' + (dv >= 10 ? 0 : dv));
    };
    size_t chaves = 0;
    for (const test::TLinhaEFD* l : c.DoRegistro("C100")) {
        const std::string chv = l->Campo(9);
        if (chv.empty()) continue;
        ++chaves;
        ASSERT_EQ(chv.size(), 44u) << chv;
        EXPECT_EQ(chv.substr(2, 4), mes.substr(5, 2) + mes.substr(0, 2)) << chv;
        EXPECT_EQ(chv[43], digito(chv)) << chv;
    }
    EXPECT_GT(chaves, 0u);
}

// Every layout code but the newest, whose November the demo is.
std::vector<std::string> LeiautesAnteriores()
{
    std::vector<std::string> r;
    for (const TLeiauteEFD& l : LeiautesEFD()) r.push_back(l.Codigo);
    r.pop_back();
    return r;
}

INSTANTIATE_TEST_SUITE_P(Leiautes, EfdDoDemoNoLeiaute, ::testing::ValuesIn(LeiautesAnteriores()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return "L" + i.param; });

// Every entity's code differs from its id: each record names its participant
// by the code that 0150 declares (block K on).
TEST_F(EfdDoDemo, ParticipantsAreNamedByTheCodesBlock0Declares)
{
    Arquivo("efd-019-codigos.txt");
    Exec("UPDATE korvo_ven.entidade SET codigo_entidade = codigo_entidade + 9000");
    // The month assessed and closed in its window first, as the file requires,
    // so that block E is the month's.
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) { ApuraEFecha(d); });
    ASSERT_TRUE(erros.empty()) << erros.front();
    ASSERT_EQ(Scalar("SELECT data_fechamento IS NOT NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "t");
    TGeradorEFD g;
    test::NovembroDoDemo(g, caminho);
    // The engine alone: it shows no dialog.
    EXPECT_TRUE(g.Executar().ArquivoGerado);
    const std::string bruto = LeArquivo(caminho);
    ConfereArquivo(bruto, "019");
    // Block E declares what the close stored.
    const test::TConferenciaEFD c = test::ConfereEFD(bruto, "019");
    ASSERT_EQ(c.DoRegistro("E110").size(), 1u);
    EXPECT_EQ(c.DoRegistro("E110").front()->Campo(13),
              Scalar("SELECT replace(to_char(imposto_recolher, 'FM9999999999999990.00'), '.', ',') "
                     "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"));
    EXPECT_NE(c.DoRegistro("E110").front()->Campo(2), "0,00");
    ASSERT_EQ(c.DoRegistro("E520").size(), 1u);
    EXPECT_EQ(c.DoRegistro("E520").front()->Campo(3),
              Scalar("SELECT replace(to_char(valor_saida, 'FM9999999999999990.00'), '.', ',') "
                     "FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = 2"));
    EXPECT_NE(c.DoRegistro("E520").front()->Campo(3), "0,00");
    // The third party's stock (the warehouse of entity 6), the CIAP supplier (12) and the carrier (11).
    for (const char* linha : {"\r\n|0150|9006|", "|1|9012|55|1|5203|", "|1|9006|\r\n|K", "|D100|0|1|9011|57|"})
        EXPECT_NE(bruto.find(linha), std::string::npos) << linha;
}

// March 2024, closed long ago: its EFD tab opens the "018" window, which writes the file.
TEST_F(EfdDoDemo, MarchOf2024ThroughTheWindowOfItsLayout)
{
    Arquivo("efd-018-marco.txt");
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
    // olive oil to Bahia (DIFAL 41.88, FCP 6.98), both the company's own NF-e
    // without items, and the purchase of soft drinks with ST (ICMS 360 on 3000,
    // ST 300 on 4200) with its item.
    for (const char* linha : {
             "\r\n|C170|1|P003|Refrigerante cola 2L|500,00000|UN|3000,00|0,00|0|010|2403|2403|3000,00|12,00|360,00|"
             "4200,00|18,00|300,00|0|49||0,00|0,00|0,00|",
             "\r\n|C190|000|5101|18,00|2475,00|2250,00|405,00|0,00|0,00|0,00|225,00||\r\n",
             "\r\n|C101|6,98|41,88|0,00|\r\n",
             "\r\n|C190|000|6108|7,00|349,00|349,00|24,43|0,00|0,00|0,00|0,00||\r\n",
             "\r\n|C190|010|2403|12,00|3300,00|3000,00|360,00|4200,00|300,00|0,00|0,00||\r\n",
         })
        EXPECT_NE(bruto.find(linha), std::string::npos) << linha;
    const test::TConferenciaEFD c = test::ConfereEFD(bruto, "018");
    EXPECT_EQ(c.DoRegistro("C170").size(), 1u);
    EXPECT_EQ(c.DoRegistro("C190").size(), 3u);
}

// ---- one amount, one number ---------------------------------------------------------

// An amount as the book or the file writes it ("8.813,77", "-5,00", "522,79").
double Numero(std::string t)
{
    std::erase(t, '.');
    std::replace(t.begin(), t.end(), ',', '.');
    return t.empty() ? 0.0 : std::stod(t);
}

// What one part of a printed book shows, by the field each amount comes from.
struct ParteDoLivro {
    std::string titulo;
    std::map<std::string, double> valores;
};

// Reads the amounts back from the pages the book laid out: each balance amount
// is an item named after its field; a part title (when given) opens a part.
std::vector<ParteDoLivro> PartesDoLivro(const TReport& r, const std::string& itemTitulo)
{
    std::vector<ParteDoLivro> partes;
    if (itemTitulo.empty()) partes.emplace_back();
    for (int p = 0; p < r.PageCount(); ++p)
        for (const TPageOp& op : r.Page(p).ops) {
            if (op.itemName.empty()) continue;
            if (!itemTitulo.empty() && op.itemName == itemTitulo) {
                partes.push_back({op.text.toStdString(), {}});
                continue;
            }
            const bool valor = op.itemName.find("_ICMS") != std::string::npos ||
                               op.itemName.find("_DIFAL") != std::string::npos || op.itemName == "ValorGuia";
            if (valor && !partes.empty() && !partes.back().valores.count(op.itemName))
                partes.back().valores[op.itemName] = Numero(op.text.toStdString());
        }
    return partes;
}

// November of the demo, assessed and closed in its window and written to its
// EFD file: the ICMS book, the period's stored totals and E110/E116 agree with
// each other and with what the month's documents and entries add up to; each
// DIFAL and FCP part of the DIFAL book agrees with its own row, the window and
// E300/E310/E316 of its state.
TEST_F(EfdDoDemo, BookWindowAndFileShowTheSameAmounts)
{
    Arquivo("efd-019-montantes.txt");
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();

    // What the window shows after the run, read before it closes.
    std::map<std::string, double> janela;
    struct LinhaJanela {
        double debito, credito, devolucao, saldoDevedor, recolher, transportar;
    };
    std::map<std::string, LinhaJanela> janelaDifal;  // "D BA", "F RJ"
    std::map<std::string, LinhaJanela> janelaSt;     // by state
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        ApuraEFecha(d);
        TQuery& r = d.QryResumo;
        for (const char* c : {"VALOR_IMPOSTO_ICMS_DEBITO", "OUTROS_DEBITOS_ICMS", "ESTORNOS_CREDITO_ICMS",
                              "TOTAL_DEBITO_IMPOSTO_ICMS", "VALOR_IMPOSTO_ICMS_CREDITO", "OUTROS_CREDITO_ICMS",
                              "ESTORNOS_DEBITO_ICMS", "SALDO_CREDOR_ICMS", "TOTAL_CREDITO_IMPOSTO_ICMS",
                              "SALDO_DEVEDOR_ICMS", "DEDUCAO_ICMS", "IMPOSTO_RECOLHER_ICMS",
                              "SALDOCR_TRANS_SEGUINTE_ICMS", "DEBITOS_EXTRA_APURACAO"})
            janela[c] = r.FieldByName(c).AsFloat();
        TQuery& qst = d.Q_ResumoIcmsST;
        for (qst.First(); !qst.Eof(); qst.Next())
            janelaSt[qst.FieldByName("uf").AsString()] = {
                qst.FieldByName("valor_imposto_icms_debito").AsFloat(), qst.FieldByName("valor_imposto_icms_credito").AsFloat(),
                qst.FieldByName("devolucao_icms").AsFloat(), qst.FieldByName("saldo_devedor_icms").AsFloat(),
                qst.FieldByName("imposto_recolher_icms").AsFloat(), qst.FieldByName("saldocr_trans_seguinte_icms").AsFloat()};
        for (auto [q, origem] : {std::pair{&d.Q_ResumoDIFAL, "D"}, std::pair{&d.Q_ResumoFCP, "F"}})
            for (q->First(); !q->Eof(); q->Next())
                janelaDifal[std::string(origem) + " " + q->FieldByName("uf").AsString()] = {
                    q->FieldByName("valor_imposto_difal_debito").AsFloat(),
                    q->FieldByName("valor_imposto_difal_credito").AsFloat(),
                    q->FieldByName("devolucao_difal").AsFloat(), q->FieldByName("saldo_devedor_difal").AsFloat(),
                    q->FieldByName("imposto_recolher_difal").AsFloat(),
                    q->FieldByName("saldocr_trans_seguinte_difal").AsFloat()};
    });
    ASSERT_TRUE(erros.empty()) << erros.front();
    ASSERT_FALSE(janela.empty());

    // The file of the closed month.
    TGeradorEFD g;
    test::NovembroDoDemo(g, caminho);
    ASSERT_TRUE(g.Executar().ArquivoGerado);
    const test::TConferenciaEFD efd = test::ConfereEFD(LeArquivo(caminho), "019");
    ASSERT_EQ(efd.DoRegistro("E110").size(), 1u);
    const test::TLinhaEFD& e110 = *efd.DoRegistro("E110").front();

    // The ICMS and DIFAL books, printed.
    TF_Apuracao_icms_ipi livro;
    livro.SetDataInicial(EncodeDate(2025, 11, 1).Value());
    livro.SetDataFinal(EncodeDate(2025, 11, 30).Value());
    livro.SetCodigoEmpresa(1);
    livro.SetCodigoApuracao(2);
    livro.NumLivro->setText("1");
    livro.NumFolha->setText("2");
    livro.chkICMS->setChecked(true);
    livro.chkST->setChecked(true);
    livro.chkDifal->setChecked(true);
    for (const char* nome : {"livro-icms-montantes.pdf", "livro-st-montantes.pdf", "livro-difal-montantes.pdf"}) {
        const std::string pdf = CaminhoDoArquivo(nome);
        fs::remove(pdf);
        DialogService::Instance().QueueTextAnswer(pdf);
    }
    livro.B_Imprime->click();
    ASSERT_TRUE(erros.empty()) << erros.front();
    const auto icms = PartesDoLivro(*livro.ppReportIcms, "");
    ASSERT_EQ(icms.size(), 1u);
    const std::map<std::string, double>& b = icms.front().valores;
    ASSERT_EQ(b.count("IMPOSTO_RECOLHER_ICMS"), 1u);

    // The month's own sums, straight from the documents and the entries.
    const auto soma = [this](const std::string& sql) {
        return std::stod(Scalar("SELECT COALESCE(sum(x), 0)::text FROM (" + sql + ") s"));
    };
    const std::string validos = " AND COALESCE(n.cod_sit, '00') NOT IN ('02', '03', '04', '05')";
    const double saidas = soma("SELECT n.valor_icms AS x FROM korvo_fis.v_nota_saida_icms n WHERE n.codigo_empresa = 1"
                               " AND n.data_emissao BETWEEN '2025-11-01' AND '2025-11-30'" + validos);
    const double entradas = soma("SELECT n.valor_icms AS x FROM korvo_fis.v_nota_entrada_icms n WHERE n.codigo_empresa = 1"
                                 " AND n.data_saida_entrada BETWEEN '2025-11-01' AND '2025-11-30'" + validos);
    const auto ajustes = [&](const std::string& filtro) {
        return soma("SELECT i.valor AS x FROM korvo_fis.apuracao_icms_item i JOIN korvo_fis.historico_icms h"
                    " ON h.id_historico_icms = i.id_historico_icms WHERE i.id_apuracao_icms = 2 AND " + filtro);
    };
    const double outrosDebitos = ajustes("h.tipo = 'D' AND h.estorno = 0 AND COALESCE(h.extra_apuracao, 0) = 0"
                                         " AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'F'");
    const double extra = ajustes("h.tipo = 'D' AND h.estorno = 0 AND h.extra_apuracao = 1"
                                 " AND COALESCE(NULLIF(i.origem, ''), 'M') IN ('F', 'U', 'M')");
    const double estornosCredito = ajustes("h.tipo = 'C' AND h.estorno = 1");
    const double outrosCreditos = ajustes("h.tipo = 'C' AND h.estorno = 0");
    const double estornosDebito = ajustes("h.tipo = 'D' AND h.estorno = 1");
    const double deducoes = ajustes("h.tipo = 'E' AND h.estorno = 0 AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'U'");
    const double anterior = soma("SELECT a.saldo_credor_transportar AS x FROM korvo_fis.apuracao_icms a"
                                 " WHERE a.codigo_empresa = 1 AND a.tipo = 'P' AND a.data_inicial = '2025-10-01'");
    const double debito = saidas + outrosDebitos + estornosCredito;
    const double credito = entradas + outrosCreditos + estornosDebito + anterior;
    const double saldoDevedor = std::max(debito - credito, 0.0);
    const double recolher = std::max(debito - credito - deducoes, 0.0);
    const double transportar = std::max(-(debito - credito - deducoes), 0.0);
    EXPECT_GT(saidas, 0);
    EXPECT_GT(entradas, 0);

    // Stored with the close, read as the file reads them.
    const auto gravado = [this](const char* coluna) {
        return std::stod(Scalar(std::string("SELECT COALESCE(") + coluna +
                                ", 0)::text FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"));
    };
    struct Montante {
        const char* nome;
        double fontes;        // from the documents and entries
        const char* livro;    // the book's field
        const char* periodo;  // the stored total (nullptr: not stored)
        double arquivo;       // E110
    };
    const Montante montantes[] = {
        {"debits of the exits", saidas, "VALOR_IMPOSTO_ICMS_DEBITO", "valor_saida", Numero(e110.Campo(2))},
        {"other debits", outrosDebitos, "OUTROS_DEBITOS_ICMS", nullptr, Numero(e110.Campo(3)) + Numero(e110.Campo(4))},
        {"credit reversals", estornosCredito, "ESTORNOS_CREDITO_ICMS", "estorno_credito", Numero(e110.Campo(5))},
        {"credits of the entries", entradas, "VALOR_IMPOSTO_ICMS_CREDITO", "valor_entrada", Numero(e110.Campo(6))},
        {"other credits", outrosCreditos, "OUTROS_CREDITO_ICMS", nullptr, Numero(e110.Campo(7)) + Numero(e110.Campo(8))},
        {"debit reversals", estornosDebito, "ESTORNOS_DEBITO_ICMS", "estorno_debito", Numero(e110.Campo(9))},
        {"previous credit", anterior, "SALDO_CREDOR_ICMS", "saldo_credor_periodo_anterior", Numero(e110.Campo(10))},
        {"balance due", saldoDevedor, "SALDO_DEVEDOR_ICMS", "saldo_devedor", Numero(e110.Campo(11))},
        {"deductions", deducoes, "DEDUCAO_ICMS", "deducao", Numero(e110.Campo(12))},
        {"tax to pay", recolher, "IMPOSTO_RECOLHER_ICMS", "imposto_recolher", Numero(e110.Campo(13))},
        {"credit carried", transportar, "SALDOCR_TRANS_SEGUINTE_ICMS", "saldo_credor_transportar", Numero(e110.Campo(14))},
    };
    for (const Montante& m : montantes) {
        ASSERT_EQ(b.count(m.livro), 1u) << m.livro;
        EXPECT_NEAR(b.at(m.livro), m.fontes, 0.005) << m.nome << ": book";
        EXPECT_NEAR(janela.at(m.livro), m.fontes, 0.005) << m.nome << ": window";
        if (m.periodo) {
            EXPECT_NEAR(gravado(m.periodo), m.fontes, 0.005) << m.nome << ": stored";
        }
        EXPECT_NEAR(m.arquivo, m.fontes, 0.005) << m.nome << ": E110";
    }
    // The payment slip of the complementary information is the tax paid.
    ASSERT_EQ(b.count("ValorGuia"), 1u);
    EXPECT_NEAR(b.at("ValorGuia"), recolher, 0.005);
    EXPECT_NEAR(b.at("TOTAL_DEBITO_IMPOSTO_ICMS"), debito, 0.005);
    EXPECT_NEAR(b.at("TOTAL_CREDITO_IMPOSTO_ICMS"), credito, 0.005);
    // What is collected outside the assessment the window shows apart; it is no debit of the balance.
    EXPECT_NEAR(janela.at("DEBITOS_EXTRA_APURACAO"), extra, 0.005);
    // The tax to pay is the one the period's E116 line declares.
    int e116Periodo = 0;
    for (const test::TLinhaEFD* l : efd.DoRegistro("E116"))
        if (l->Campo(9).empty()) {
            ++e116Periodo;
            EXPECT_NEAR(Numero(l->Campo(3)), recolher, 0.005) << "E116";
        }
    EXPECT_EQ(e116Periodo, recolher > 0 ? 1 : 0);

    // DIFAL and FCP: per state and origin, the month's own sums. The
    // destination's share and the FCP go to the buyer's state, the sender's
    // share to the company's; returned sales give them back.
    const std::string ufEmpresa = Scalar("SELECT uf FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    const std::string devolucoes = "(1201, 1202, 1203, 1204, 1410, 1411, 1660, 1661, 1662, "
                                   "2201, 2202, 2203, 2204, 2410, 2411, 2660, 2661, 2662)";
    const auto movimento = [&](const std::string& origem, const std::string& uf, bool saida) {
        const std::string v = saida ? "korvo_fis.v_nota_saida_icms" : "korvo_fis.v_nota_entrada_icms";
        const std::string data = saida ? "n.data_emissao" : "n.data_saida_entrada";
        const std::string comum = " FROM " + v + " n WHERE n.codigo_empresa = 1 AND " + data +
                                  " BETWEEN '2025-11-01' AND '2025-11-30'" + validos +
                                  (saida ? "" : " AND n.cfop IN " + devolucoes);
        if (origem == "F") return soma("SELECT n.valor_combate_pobreza AS x" + comum + " AND n.uf = '" + uf + "'");
        double v1 = soma("SELECT n.valor_icms_inter_uf_destino AS x" + comum + " AND n.uf = '" + uf + "'");
        if (uf == ufEmpresa) v1 += soma("SELECT n.valor_icms_inter_uf_rem AS x" + comum);
        return v1;
    };
    // E300/E310/E316 by state.
    std::map<std::string, const test::TLinhaEFD*> e310;
    std::map<std::string, double> e316;
    std::string uf;
    for (const test::TLinhaEFD& l : efd.Linhas()) {
        if (l.Reg() == "E300") uf = l.Campo(2);
        else if (l.Reg() == "E310") e310[uf] = &l;
        else if (l.Reg() == "E316") e316[uf] += Numero(l.Campo(3));
    }
    const auto partes = PartesDoLivro(*livro.ppReportDifal, "ppLabelDifal_Titulo");
    TQuery linhas;
    linhas.SQL().SetText("SELECT d.uf, d.origem, COALESCE(d.imposto_recolher, 0) AS imposto_recolher,"
                         "       COALESCE(d.saldo_devedor, 0) AS saldo_devedor,"
                         "       COALESCE(d.saldo_credor_transportar, 0) AS saldo_credor_transportar,"
                         "       COALESCE(d.saldo_credor_periodo_anterior, 0) AS anterior,"
                         "       COALESCE(o.saldo_credor_transportar, 0) AS outubro"
                         "  FROM korvo_fis.apuracao_difal d"
                         "  LEFT JOIN korvo_fis.apuracao_difal o ON o.id_apuracao_icms = 1 AND o.uf = d.uf"
                         "       AND o.origem = d.origem"
                         " WHERE d.id_apuracao_icms = 2 ORDER BY d.uf, d.origem");
    linhas.Open();
    std::map<std::string, double> recolherPorUf;
    size_t rows = 0;
    for (; !linhas.Eof(); linhas.Next(), ++rows) {
        const std::string u = linhas.FieldByName("uf").AsString();
        const std::string origem = linhas.FieldByName("origem").AsString();
        const bool fcp = origem == "F";
        const std::string chave = origem + " " + u;
        const std::string titulo = std::string("Registro de Apuração do ") + (fcp ? "FCP" : "DIFAL") + " (" + u + ")";
        const ParteDoLivro* parte = nullptr;
        for (const ParteDoLivro& p : partes)
            if (p.titulo == titulo) parte = &p;
        ASSERT_NE(parte, nullptr) << titulo;
        const auto& v = parte->valores;
        ASSERT_EQ(v.count("IMPOSTO_RECOLHER_DIFAL"), 1u) << titulo;
        ASSERT_EQ(janelaDifal.count(chave), 1u) << chave;
        const LinhaJanela& w = janelaDifal.at(chave);
        ASSERT_EQ(e310.count(u), 1u) << u;
        const test::TLinhaEFD& f = *e310.at(u);
        const int o = fcp ? 10 : 0;  // the FCP fields follow the DIFAL ones

        const double debitoDocs = movimento(origem, u, true);
        const double devolucaoDocs = movimento(origem, u, false);
        EXPECT_NEAR(v.at("VALOR_DIFAL_DEBITO"), debitoDocs, 0.005) << titulo;
        EXPECT_NEAR(w.debito, debitoDocs, 0.005) << chave;
        EXPECT_NEAR(Numero(f.Campo(4 + o)), debitoDocs, 0.005) << u << " E310 debits";
        EXPECT_NEAR(v.at("VALOR_DEVOLUCAO_DIFAL"), devolucaoDocs, 0.005) << titulo;
        EXPECT_NEAR(w.devolucao, devolucaoDocs, 0.005) << chave;
        EXPECT_NEAR(v.at("VALOR_DIFAL_CREDITO"), w.credito, 0.005) << titulo;
        // E310 has no field of its own for the returned sales: they count among its credits.
        EXPECT_NEAR(Numero(f.Campo(6 + o)), w.credito + devolucaoDocs, 0.005) << u << " E310 credits";
        EXPECT_NEAR(v.at("SALDO_CREDOR_DIFAL"), linhas.FieldByName("outubro").AsFloat(), 0.005) << titulo;
        EXPECT_NEAR(Numero(f.Campo(3 + o)), v.at("SALDO_CREDOR_DIFAL"), 0.005) << u;
        EXPECT_NEAR(Numero(f.Campo(5 + o)), v.at("OUTROS_DEBITOS_DIFAL") + v.at("ESTORNOS_CREDITO_DIFAL"), 0.005) << u;
        EXPECT_NEAR(Numero(f.Campo(7 + o)), v.at("OUTROS_CREDITO_DIFAL") + v.at("ESTORNOS_DEBITO_DIFAL"), 0.005) << u;
        // The balance of the part, added up on its own page.
        const double d = v.at("TOTAL_DEBITO_IMPOSTO_DIFAL"), c = v.at("TOTAL_CREDITO_IMPOSTO_DIFAL");
        EXPECT_NEAR(d, debitoDocs + v.at("OUTROS_DEBITOS_DIFAL") + v.at("ESTORNOS_CREDITO_DIFAL"), 0.005) << titulo;
        EXPECT_NEAR(v.at("SUBTOTAL_DIFAL"), v.at("VALOR_DIFAL_CREDITO") + devolucaoDocs + v.at("OUTROS_CREDITO_DIFAL") +
                                                v.at("ESTORNOS_DEBITO_DIFAL"), 0.005) << titulo;
        EXPECT_NEAR(c, v.at("SUBTOTAL_DIFAL") + v.at("SALDO_CREDOR_DIFAL"), 0.005) << titulo;
        const double aPagar = d - c > 0 ? std::max(d - c - v.at("DEDUCAO_DIFAL"), 0.0) : 0.0;
        EXPECT_NEAR(v.at("SALDO_DEVEDOR_DIFAL"), std::max(d - c, 0.0), 0.005) << titulo;
        EXPECT_NEAR(v.at("IMPOSTO_RECOLHER_DIFAL"), aPagar, 0.005) << titulo;
        EXPECT_NEAR(v.at("SALDOCR_TRANS_SEGUINTE_DIFAL"), std::max(c - d, 0.0), 0.005) << titulo;
        ASSERT_EQ(v.count("ValorGuia"), 1u) << titulo;
        EXPECT_NEAR(v.at("ValorGuia"), aPagar, 0.005) << titulo;
        // The same balance in the window, the row and the file.
        EXPECT_NEAR(w.saldoDevedor, v.at("SALDO_DEVEDOR_DIFAL"), 0.005) << chave;
        EXPECT_NEAR(w.recolher, aPagar, 0.005) << chave;
        EXPECT_NEAR(w.transportar, v.at("SALDOCR_TRANS_SEGUINTE_DIFAL"), 0.005) << chave;
        EXPECT_NEAR(linhas.FieldByName("saldo_devedor").AsFloat(), v.at("SALDO_DEVEDOR_DIFAL"), 0.005) << chave;
        EXPECT_NEAR(std::max(linhas.FieldByName("imposto_recolher").AsFloat(), 0.0), aPagar, 0.005) << chave;
        EXPECT_NEAR(Numero(f.Campo(8 + o)), v.at("SALDO_DEVEDOR_DIFAL"), 0.005) << u << " E310 balance";
        EXPECT_NEAR(Numero(f.Campo(9 + o)), v.at("DEDUCAO_DIFAL"), 0.005) << u << " E310 deductions";
        EXPECT_NEAR(Numero(f.Campo(10 + o)), aPagar, 0.005) << u << " E310 to pay";
        EXPECT_NEAR(Numero(f.Campo(11 + o)), v.at("SALDOCR_TRANS_SEGUINTE_DIFAL"), 0.005) << u << " E310 carried";
        recolherPorUf[u] += aPagar;
    }
    EXPECT_GT(rows, 0u);
    EXPECT_EQ(partes.size(), rows);
    for (const auto& [u, total] : recolherPorUf) EXPECT_NEAR(e316[u], total, 0.005) << u << " E316";
    // ICMS ST: each state's part against the window, the stored row and E210;
    // what the sales retained for the state, from the documents.
    std::map<std::string, const test::TLinhaEFD*> e210;
    for (const test::TLinhaEFD& l : efd.Linhas()) {
        if (l.Reg() == "E200") uf = l.Campo(2);
        else if (l.Reg() == "E210") e210[uf] = &l;
    }
    const auto partesSt = PartesDoLivro(*livro.ppReportST, "ppl_RegistroApuracaoSt");
    TQuery st;
    st.SQL().SetText("SELECT uf, COALESCE(saldo_devedor, 0) AS saldo_devedor, COALESCE(imposto_recolher, 0) AS imposto_recolher,"
                     "       COALESCE(saldo_credor_transportar, 0) AS saldo_credor_transportar"
                     "  FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2 ORDER BY uf");
    st.Open();
    size_t estados = 0;
    for (; !st.Eof(); st.Next(), ++estados) {
        const std::string u = st.FieldByName("uf").AsString();
        const std::string titulo = "Registro de Apuração do ICMS ST (" + u + ")";
        const ParteDoLivro* parte = nullptr;
        for (const ParteDoLivro& p : partesSt)
            if (p.titulo == titulo) parte = &p;
        ASSERT_NE(parte, nullptr) << titulo;
        const auto& v = parte->valores;
        ASSERT_EQ(v.count("IMPOSTO_RECOLHER_ICMS"), 1u) << titulo;
        ASSERT_EQ(janelaSt.count(u), 1u) << u;
        ASSERT_EQ(e210.count(u), 1u) << u;
        const LinhaJanela& w = janelaSt.at(u);
        const test::TLinhaEFD& f = *e210.at(u);
        const double retido = soma("SELECT n.valor_icms_st AS x FROM korvo_fis.v_nota_saida_icms n WHERE n.codigo_empresa = 1"
                                   " AND n.data_emissao BETWEEN '2025-11-01' AND '2025-11-30'" + validos +
                                   " AND n.uf = '" + u + "'");
        EXPECT_NEAR(v.at("VALOR_IMPOSTO_ICMS_DEBITO"), retido, 0.005) << titulo;
        EXPECT_NEAR(w.debito, retido, 0.005) << u;
        EXPECT_NEAR(Numero(f.Campo(8)), retido, 0.005) << u << " E210 retained";
        EXPECT_NEAR(v.at("VALOR_DEVOLUCAO_ICMS"), w.devolucao, 0.005) << titulo;
        EXPECT_NEAR(Numero(f.Campo(4)), w.devolucao, 0.005) << u << " E210 devolutions";
        const double d = v.at("TOTAL_DEBITO_IMPOSTO_ICMS"), c = v.at("TOTAL_CREDITO_IMPOSTO_ICMS");
        EXPECT_NEAR(v.at("SUBTOTAL_ICMS"), v.at("VALOR_IMPOSTO_ICMS_CREDITO") + v.at("VALOR_DEVOLUCAO_ICMS") +
                                               v.at("OUTROS_CREDITO_ICMS") + v.at("ESTORNOS_DEBITO_ICMS"), 0.005) << titulo;
        EXPECT_NEAR(c, v.at("SUBTOTAL_ICMS") + v.at("SALDO_CREDOR_ICMS"), 0.005) << titulo;
        const double aPagar = std::max(d - c - v.at("DEDUCAO_ICMS"), 0.0);
        EXPECT_NEAR(v.at("IMPOSTO_RECOLHER_ICMS"), aPagar, 0.005) << titulo;
        EXPECT_NEAR(v.at("ValorGuia"), aPagar, 0.005) << titulo;
        for (auto [nome, livroValor, janelaValor, gravado, arquivo] :
             {std::tuple{"balance due", v.at("SALDO_DEVEDOR_ICMS"), w.saldoDevedor, st.FieldByName("saldo_devedor").AsFloat(),
                         Numero(f.Campo(11))},
              std::tuple{"tax to pay", aPagar, w.recolher, st.FieldByName("imposto_recolher").AsFloat(), Numero(f.Campo(13))},
              std::tuple{"credit carried", v.at("SALDOCR_TRANS_SEGUINTE_ICMS"), w.transportar,
                         st.FieldByName("saldo_credor_transportar").AsFloat(), Numero(f.Campo(14))}}) {
            EXPECT_NEAR(janelaValor, livroValor, 0.005) << u << " " << nome << ": window";
            EXPECT_NEAR(gravado, livroValor, 0.005) << u << " " << nome << ": stored";
            EXPECT_NEAR(arquivo, livroValor, 0.005) << u << " " << nome << ": E210";
        }
    }
    EXPECT_EQ(partesSt.size(), estados);
}

} // namespace
