#include "GiaFixture.h"

#include "declarations/windows/U_ExportacaoNovaGIA.h"
#include "ui/Application.h"
#include "ui/Forms.h"

#include "frame/NumEdit.h"

#include <QDate>
#include <QComboBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QRadioButton>
#include <QToolButton>

#include <fstream>

using namespace korvo;

namespace {

// One XML line per element, as the document writes them.
struct Linha {
    int recuo;
    std::string texto;
};
std::string Abre(int r, const std::string& n) { return std::string(r, ' ') + "<" + n + ">"; }
std::string Fecha(int r, const std::string& n) { return std::string(r, ' ') + "</" + n + ">"; }
std::string Elem(int r, const std::string& n, const std::string& v)
{
    return std::string(r, ' ') + "<" + n + ">" + v + "</" + n + ">";
}

// An MT company whose name holds the characters XML reserves, with stock,
// an assessment, a CT-e freight of a 'DE' state and interstate notes.
class GiaMatoGrosso : public test::GiaTest {
protected:
    void SetUp() override
    {
        GiaTest::SetUp();
        if (!Conn()) return;
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
        TForm::ClearModalScripts();
        Empresa(30, "MT", "13.123.456-0", ", cep, fone, versao_front_end, tipo_contribuinte, escrita_contabil_regular",
                ", '78000-000', '(65) 3333-4444', '1.0.3', '1', 'S'");
        Exec("UPDATE korvo_fis.empresa SET razao_social = 'Comércio & Filhos <MT> \"Ltda\"' WHERE codigo_empresa = 30");
        Exec("INSERT INTO korvo_fis.configuracao_exercicio (codigo_empresa, ano, contador_crc) VALUES"
             " (30, 2024, 'MT-999999/O-1'), (30, 2025, 'MT-012345/O-8')");
        Exec("INSERT INTO korvo_mat.familia (codigo_familia, descricao) VALUES (1, 'Mercadorias')");
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, codigo_familia) VALUES (1, 'Arroz', 'PCT', 1)");
        Exec("INSERT INTO korvo_fis.classificacao_material_gia (id_classificacao_material_gia, codigo_empresa, codigo_familia, tipo)"
             " VALUES (1, NULL, 1, 'ME')");
        const std::string itens = ", codigo_material, valor_contabil, base_calculo_icms, valor_icms, valor_ipi_outras";
        Nota(1, 30, 'S', 6, "2025-11-03 10:00:00", 5102, itens, ", 1, 1000.00, 1000.00, 170.00, 0");
        Nota(2, 30, 'E', 6, "2025-10-20 10:00:00", 1102, itens, ", 1, 600.00, 600.00, 102.00, 0");
        Nota(3, 30, 'E', 1, "2025-11-05 10:00:00", 2102, itens, ", 1, 300.00, 300.00, 36.00, 7.00");
        Nota(4, 30, 'S', 1, "2025-11-06 10:00:00", 6108, itens, ", 1, 120.00, 120.00, 14.40, 0");
        Nota(5, 30, 'S', 5, "2025-11-07 10:00:00", 5353, ", valor_contabil", ", 80.00", ", valor_total", ", 80.00");
        Exec("INSERT INTO korvo_fis.cte (codigo_empresa, sequencial_nota_saida) VALUES (30, 5)");
        Periodo(300, 30, ", valor_saida, valor_entrada, saldo_devedor", ", 184.40, 36.00, 145.90");
        Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, tipo, estorno) VALUES"
             " (1, 'Outros débitos', 2.99, 'D', 0), (2, 'Outros créditos', 7.99, 'C', 0)");
        Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor) VALUES"
             " (1, 300, 1, 2.00), (2, 300, 2, 4.50)");
    }
    void TearDown() override
    {
        TForm::ClearModalScripts();
        Application().SetOnException(nullptr);
        GiaTest::TearDown();
    }
    void GeraNaJanela(TF_GeracaoGIA& w, const std::function<void(TF_GeracaoGIA&)>& opcoes)
    {
        GiaTest::GeraNaJanela(w, 30, opcoes);
    }
    std::vector<std::string> erros;
};

std::vector<std::string> Estoque(int recuo, const std::string& secao, const std::vector<std::string>& valores)
{
    static const char* const nomes[15] = {
        "valrMateriaPrimaTributada", "valrMateriaPrimaIsenta", "valrMateriaPrimaOutras",
        "valrMercadoriaTributada", "valrMercadoriaIsenta", "valrMercadoriaOutras",
        "valrProdutosAcabadosTributada", "valrProdutosAcabadosIsenta", "valrProdutosAcabadosOutras",
        "valrProdutosElaboracaoTributada", "valrProdutosElaboracaoIsenta", "valrProdutosElaboracaoOutras",
        "valrMaterialConsumoOutras", "valrBensAtivoOutras", "valrEstoqueTerceirosOutras"};
    std::vector<std::string> r = {Abre(recuo, secao)};
    for (int i = 0; i < 15; ++i) r.push_back(Elem(recuo + 1, nomes[i], valores[static_cast<size_t>(i)]));
    r.push_back(Fecha(recuo, secao));
    return r;
}

} // namespace

TEST_F(GiaMatoGrosso, DocumentLinesAndValues)
{
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA& j) {
        EXPECT_FALSE(j.Panel1->isHidden());
        EXPECT_FALSE(j.Panel7->isHidden());
        j.ComboBox_tipo->setCurrentIndex(1);
        EXPECT_TRUE(j.Panel4->isHidden());  // the rectification panel is MS's only
        j.ComboBox_Motivo->setCurrentIndex(3);
        j.ComboBox_Periodicidade->setCurrentIndex(0);
        j.ComboBox_TipoContabilista->setCurrentIndex(1);
        j.CurrencyEdit_CaixaInicio->SetValue(1234.5);
        j.CurrencyEdit_FuncionariosFinal->SetValue(12);
        j.RadioButton2->setChecked(true);
    });
    ASSERT_TRUE(erros.empty()) << erros.front();
    const std::string hoje = QDate::currentDate().toString("dd/MM/yyyy").toStdString();
    std::vector<std::string> e = {
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
        "<!DOCTYPE GIA SYSTEM \"DTDGia.DTD\">",
        "<GIA>",
        Abre(1, "GERAL"),
        Abre(2, "IDENTIFICACAO"),
        Elem(3, "ie", "131234560"),
        Elem(3, "perIni", "01/11/2025"),
        Elem(3, "perFin", "30/11/2025"),
        Elem(3, "tipo", "2"),
        Elem(3, "motivo", "4"),
        Fecha(2, "IDENTIFICACAO"),
        Abre(2, "CONTRIBUINTE"),
        Elem(3, "tipoCont", "1"),
        Elem(3, "razaosocial", "Comércio &amp; Filhos &lt;MT&gt; &quot;Ltda&quot;"),
        Elem(3, "fone", "(0XX)65- 3333-4444"),
        Elem(3, "escrtcontabil", "S"),
        Elem(3, "datajucemat", ""),
        Elem(3, "datasefaz", ""),
        Fecha(2, "CONTRIBUINTE"),
        Abre(2, "OUTRASINFORMACOES"),
        Elem(3, "periodicidade", "1"),
        Elem(3, "municipioOrigem", "00090"),
        Elem(3, "cnaeFiscal", "5154301"),
        Elem(3, "caixaInicio", "1234.50"),
        Elem(3, "caixaFinal", "0.00"),
        Elem(3, "funcionariosInicio", "0"),
        Elem(3, "funcionariosFinal", "12"),
        Elem(3, "tipoContabilista", "2"),
        Elem(3, "crcContabilista", "MT012345O8"),
        Elem(3, "dataGeracaoArquivo", hoje),
        Elem(3, "movimentacaoPeriodo", "N"),
        Elem(3, "movimentacaoExercicio", "S"),
        Elem(3, "versaoprog", "1.0.3"),
        Fecha(2, "OUTRASINFORMACOES"),
        Fecha(1, "GERAL"),
        Abre(1, "ESTOQUE"),
    };
    // Goods: 600.00 entered in October; in November 300.00 entered (7.00 of other IPI) and 1120.00 left.
    for (auto& l : Estoque(2, "INICIAL", {"0.00", "0.00", "0.00", "600.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                                          "0.00", "0.00", "0.00", "0.00", "0"}))
        e.push_back(l);
    for (auto& l : Estoque(2, "FINAL", {"0.00", "0.00", "0.00", "-220.00", "0.00", "7.00", "0.00", "0.00", "0.00", "0.00",
                                        "0.00", "0.00", "0.00", "0.00", "0"}))
        e.push_back(l);
    const std::vector<std::string> resto = {
        Fecha(1, "ESTOQUE"),
        Abre(1, "APURACAO"),
        Elem(2, "mesReferencia", "11"),
        Elem(2, "valrDebitoImpostoSaidas", "184.40"),
        Elem(2, "valrCreditoImpostoEntradas", "36.00"),
        Elem(2, "valrOutrosDebitos", "2.00"),
        Elem(2, "valrOutrosCreditos", "4.50"),
        Elem(2, "valrEstornoCreditos", "0.00"),
        Elem(2, "valrEstornoDebitos", "0.00"),
        Elem(2, "valrSaldoCredorPeriodoAnterior", "0.00"),
        Elem(2, "valrSaldoCredorFimPeriodo", "0.00"),
        Elem(2, "valrSaldoDevedorFimPeriodo", "145.90"),
        Fecha(1, "APURACAO"),
    };
    e.insert(e.end(), resto.begin(), resto.end());
    std::vector<std::string> linhas = test::Linhas(test::ReadFile(arquivo));
    ASSERT_GT(linhas.size(), e.size());
    EXPECT_EQ(std::vector<std::string>(linhas.begin(), linhas.begin() + static_cast<long>(e.size())), e);

    // The rest, parsed back.
    QDomDocument doc;
    QString erro;
    ASSERT_TRUE(doc.setContent(QString::fromLatin1(QByteArray::fromStdString(test::ReadFile(arquivo))), &erro))
        << erro.toStdString();
    QDomElement gia = doc.documentElement();
    EXPECT_EQ(gia.tagName().toStdString(), "GIA");
    EXPECT_EQ(gia.firstChildElement("GERAL").firstChildElement("CONTRIBUINTE").firstChildElement("razaosocial").text().toStdString(),
              "Comércio & Filhos <MT> \"Ltda\"");
    QDomElement rec = gia.firstChildElement("RECOLHIMENTO");
    EXPECT_EQ(rec.firstChildElement("mesReferencia").text().toStdString(), "11");
    EXPECT_EQ(rec.childNodes().count(), 20);
    EXPECT_EQ(rec.firstChildElement("valrVencidoNaoRecolhidoIcmssubstituicao").text().toStdString(), "0.00");
    std::vector<std::string> cfops;
    for (QDomElement es = gia.firstChildElement("ENTRADASSAIDAS"); !es.isNull(); es = es.nextSiblingElement("ENTRADASSAIDAS"))
        cfops.push_back(es.firstChildElement("codgCfop").text().toStdString() + "=" +
                        es.firstChildElement("valrContabil").text().toStdString() + "/" +
                        es.firstChildElement("valrImposto").text().toStdString());
    EXPECT_EQ(cfops, (std::vector<std::string>{"2102=300.00/36.00", "5102=1000.00/170.00", "5353=80.00/0.00", "6108=120.00/14.40"}));
    QDomElement anexoI = gia.firstChildElement("ANEXO").firstChildElement("ANEXOI");
    EXPECT_EQ(anexoI.firstChildElement("codgMunicipio").text().toStdString(), "0077");
    EXPECT_EQ(anexoI.firstChildElement("valrContabil").text().toStdString(), "80.00");
    QDomElement anexoIII = gia.firstChildElement("ANEXOIII");
    EXPECT_EQ(anexoIII.firstChildElement("ENTRADAS").firstChildElement("codgUfExtendida").text().toStdString(), "25");
    EXPECT_EQ(anexoIII.firstChildElement("ENTRADAS").firstChildElement("valrContabil").text().toStdString(), "300.00");
    QDomElement saidas = anexoIII.firstChildElement("SAIDAS");
    EXPECT_EQ(saidas.firstChildElement("valrContabilNaoContribuinte").text().toStdString(), "120.00");
    EXPECT_EQ(saidas.firstChildElement("valrContabilContribuinte").text().toStdString(), "0.00");
    QDomElement vi = gia.firstChildElement("ANEXOVI");
    EXPECT_EQ(vi.firstChildElement("codgEspecfOutrosCreditos").text().toStdString(), "00799");
    EXPECT_EQ(vi.firstChildElement("valrEspecfOutrosCreditos").text().toStdString(), "4.50");
    EXPECT_EQ(linhas[linhas.size() - 2], Fecha(1, "ANEXOVI"));
    EXPECT_EQ(linhas.back(), "</GIA>");
    EXPECT_EQ(DialogService::Instance().Shown().back().text, "Processamento Concluído!");
}

TEST_F(GiaMatoGrosso, WithoutActivityInTheYearNoAnnexes)
{
    Exec("DELETE FROM korvo_fis.configuracao_exercicio");
    TF_ExportacaoNovaGIA w;
    GeraNaJanela(w, [](TF_GeracaoGIA& j) { j.RadioButton4->setChecked(true); });
    ASSERT_TRUE(erros.empty()) << erros.front();
    std::vector<std::string> linhas = test::Linhas(test::ReadFile(arquivo));
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_EQ(linhas[linhas.size() - 2], Fecha(1, "ENTRADASSAIDAS"));
    EXPECT_EQ(linhas.back(), "</GIA>");
    for (const std::string& l : linhas) EXPECT_EQ(l.find("ANEXO"), std::string::npos) << l;
    // Without settings for the year the accountant's registration is empty; the document stays whole.
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), Elem(3, "crcContabilista", "")), linhas.end());
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(QString::fromLatin1(QByteArray::fromStdString(test::ReadFile(arquivo)))));
}

// The document's identification cannot go without the company's registration
// and GIA front-end version: each is asked for, and the earlier file stays.
// The CNPJ and the registration with wrong check digits (Mato Grosso's rule)
// are to be corrected.
TEST_F(GiaMatoGrosso, MissingRegistrationOrFrontEndVersionIsAskedFor)
{
    const struct {
        const char* ajuste;
        const char* volta;
        const char* mensagem;
    } casos[] = {
        {"inscricao_estadual = NULL", "inscricao_estadual = '13.123.456-0'",
         "Informe a inscrição estadual da empresa no seu cadastro."},
        {"versao_front_end = ''", "versao_front_end = '1.0.3'",
         "Informe a versão do front-end da GIA no cadastro da empresa."},
        {"inscricao_estadual = '13.123.456-7'", "inscricao_estadual = '13.123.456-0'",
         "Corrija a inscrição estadual da empresa no seu cadastro: 13.123.456-7 não tem os dígitos verificadores de uma "
         "inscrição de MT."},
        {"cgc = '11.222.333/0001-82'", "cgc = '11.222.333/0001-81'",
         "Corrija o CNPJ da empresa no seu cadastro: 11.222.333/0001-82 não tem os dígitos verificadores de um CNPJ."},
        {"cgc = NULL", "cgc = '11.222.333/0001-81'", "Informe o CNPJ da empresa no seu cadastro."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + c.ajuste + " WHERE codigo_empresa = 30");
        {
            std::ofstream(arquivo, std::ios::binary) << "anterior";
        }
        DialogService::Instance().Reset();
        TF_ExportacaoNovaGIA w;
        GeraNaJanela(w, [](TF_GeracaoGIA&) {});
        EXPECT_TRUE(erros.empty()) << erros.front();
        EXPECT_FALSE(w.ArquivoGerado());
        EXPECT_EQ(Mensagens(), std::vector<std::string>{c.mensagem});
        EXPECT_EQ(test::ReadFile(arquivo), "anterior");
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + c.volta + " WHERE codigo_empresa = 30");
    }
}

// A company date of a five-digit year has no place in a DD/MM/YYYY element:
// the run stops naming group and element, and the earlier file stays.
TEST_F(GiaMatoGrosso, ADateItsFormCannotHoldStopsTheRun)
{
    const struct {
        const char* coluna;
        const char* mensagem;
    } casos[] = {
        {"data_jucemat", "Registro CONTRIBUINTE, campo datajucemat: \"03/11/10000\" não é uma data na forma DD/MM/YYYY."},
        {"data_sefaz", "Registro CONTRIBUINTE, campo datasefaz: \"03/11/10000\" não é uma data na forma DD/MM/YYYY."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.coluna);
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + c.coluna + " = '10000-11-03' WHERE codigo_empresa = 30");
        std::ofstream(arquivo, std::ios::binary) << "anterior";
        erros.clear();
        DialogService::Instance().Reset();
        TF_ExportacaoNovaGIA w;
        GeraNaJanela(w, [](TF_GeracaoGIA&) {});
        EXPECT_EQ(erros, std::vector<std::string>{c.mensagem});
        EXPECT_FALSE(w.ArquivoGerado());
        EXPECT_EQ(test::ReadFile(arquivo), "anterior");
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + c.coluna + " = NULL WHERE codigo_empresa = 30");
    }
}

TEST(TextoXml, ReservedAndForeignCharacters)
{
    EXPECT_EQ(TextoXml("A&B <c> \"d\" 'e'"), "A&amp;B &lt;c&gt; &quot;d&quot; &apos;e&apos;");
    EXPECT_EQ(TextoXml("Ação"), "Ação");
    EXPECT_EQ(TextoXml("x\x01y\tz"), "x y z");
    EXPECT_EQ(TextoXml("5 \xE2\x82\xAC \xE2\x80\x93 ok"), "5 &#8364; &#8211; ok");
}
