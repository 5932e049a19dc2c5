// The generator windows of layouts "010" to "017": each opened by the
// dispatcher with the period's inputs, the options, lookups and refusals they
// share with the reference window, the stock each one's inventory load takes,
// and block H against the inventory editor under each inclusion option.
#include "core/Exceptions.h"
#include "db/Query.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD316.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "efd/windows/U_ExportacaoEFD218.h"
#include "efd/windows/U_ExportacaoEFD219.h"
#include "efd/windows/U_ExportacaoEFD221.h"
#include "efd/windows/U_ExportacaoEFD301.h"
#include "efd/windows/U_ExportacaoEFD303.h"
#include "efd/windows/U_ExportacaoEFD306.h"
#include "efd/windows/U_ExportacaoEFD308.h"
#include "efd/windows/U_ExportacaoEFD312.h"
#include "apuracao/JanelaApuracaoFixture.h"
#include "support/Files.h"
#include "JanelaEFDTeste.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace korvo;

namespace {

// The demo's company as the windows name it after their own captions.
const std::string kEmpresa = " - (01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81";

const TDateTime kInicio = EncodeDate(2025, 11, 1);
const TDateTime kFim = EncodeDate(2025, 11, 30);

// One window of the family, as the table of cases names it.
struct TJanelaLeiaute {
    const char* codigo;
    const char* nome;
    const char* legenda;
    const std::type_info& tipo;
    std::function<QWidget*()> global;  // the unit's reference to the shown window
    // The window for the demo's November, or for the month given.
    std::function<std::unique_ptr<TF_ExportacaoEFD318>(const std::string& caminho, const Variant& conta,
                                                       std::optional<test::TMesDoDemo> mes)>
        cria;
};

template <class T>
auto Cria(const char* codigo)
{
    return [codigo](const std::string& caminho, const Variant& conta, std::optional<test::TMesDoDemo> mes) {
        return std::unique_ptr<TF_ExportacaoEFD318>(std::make_unique<T>(
            nullptr, 1, 2, 1, mes ? test::PrimeiroDia(*mes) : kInicio, mes ? test::UltimoDia(*mes) : kFim, caminho, conta,
            LinhaLeiauteEFD(codigo)));
    };
}

const std::vector<TJanelaLeiaute>& Familia()
{
    static const std::vector<TJanelaLeiaute> f = {
        {"010", "F_ExportacaoEFD218", "Escrituração Fiscal Digital - V. 2.0.18", typeid(TF_ExportacaoEFD218),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD218); }, Cria<TF_ExportacaoEFD218>("010")},
        {"011", "F_ExportacaoEFD219", "Escrituração Fiscal Digital - V. 2.0.19", typeid(TF_ExportacaoEFD219),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD219); }, Cria<TF_ExportacaoEFD219>("011")},
        {"012", "F_ExportacaoEFD221", "Escrituração Fiscal Digital - V. 2.0.21", typeid(TF_ExportacaoEFD221),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD221); }, Cria<TF_ExportacaoEFD221>("012")},
        {"013", "F_ExportacaoEFD301", "Escrituração Fiscal Digital - V. 3.0.1", typeid(TF_ExportacaoEFD301),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD301); }, Cria<TF_ExportacaoEFD301>("013")},
        {"014", "F_ExportacaoEFD303", "Escrituração Fiscal Digital - V. 3.0.3", typeid(TF_ExportacaoEFD303),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD303); }, Cria<TF_ExportacaoEFD303>("014")},
        {"015", "F_ExportacaoEFD306", "Escrituração Fiscal Digital - V. 3.0.6", typeid(TF_ExportacaoEFD306),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD306); }, Cria<TF_ExportacaoEFD306>("015")},
        {"016", "F_ExportacaoEFD308", "Escrituração Fiscal Digital - V. 3.0.8", typeid(TF_ExportacaoEFD308),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD308); }, Cria<TF_ExportacaoEFD308>("016")},
        {"017", "F_ExportacaoEFD312", "Escrituração Fiscal Digital - V. 3.1.2", typeid(TF_ExportacaoEFD312),
         [] { return static_cast<QWidget*>(F_ExportacaoEFD312); }, Cria<TF_ExportacaoEFD312>("017")},
    };
    return f;
}

std::vector<std::string> Campos(const std::string& linha)
{
    std::vector<std::string> c;
    size_t inicio = 1;
    for (size_t fim; (fim = linha.find('|', inicio)) != std::string::npos; inicio = fim + 1)
        c.push_back(linha.substr(inicio, fim - inicio));
    return c;
}

std::vector<std::string> Linhas(const std::string& texto, const std::string& registro)
{
    std::vector<std::string> r;
    size_t inicio = 0;
    for (size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
        const std::string l = texto.substr(inicio, fim - inicio);
        if (l.compare(0, registro.size() + 2, "|" + registro + "|") == 0) r.push_back(l);
    }
    return r;
}

double Numero(const std::string& campo)
{
    std::string s = campo;
    for (char& c : s)
        if (c == ',') c = '.';
    return std::stod(s);
}

// The texts of the dialogs shown so far.
std::vector<std::string> Textos()
{
    std::vector<std::string> t;
    for (const auto& d : DialogService::Instance().Shown()) t.push_back(d.text);
    return t;
}

class JanelasEFD303 : public korvo::test::JanelaEFDTeste {
protected:
    JanelasEFD303() : JanelaEFDTeste("efd303") {}
    void SetUp() override
    {
        JanelaEFDTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // 2.0.18 fixes the inventory of a period that keeps block K; the shared cases edit it.
        Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    }
};

} // namespace

// The dispatcher opens each layout's own window, modally, with the period's
// inputs, holds it in its unit's reference while shown and frees it after.
TEST_F(JanelasEFD303, EachLayoutCodeOpensItsOwnWindowWithThePeriodsInputs)
{
    RegistraGeradoresEFD();
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, classificacao, descricao, "
         "ativa) VALUES (246, 1, '1.1.03.01', '1103001', 'Estoque de mercadorias', 0)");
    for (const TJanelaLeiaute& j : Familia()) {
        SCOPED_TRACE(j.codigo);
        const TAbreGeradorEFD* abre = GeradorEFD(j.codigo);
        ASSERT_NE(abre, nullptr);
        TEntradaEFD e;
        e.CodigoEmpresa = 1;
        e.IdApuracaoIcms = 2;
        e.GeraBloco1010 = 1;
        e.DataInicial = kInicio;
        e.DataFinal = kFim;
        e.CaminhoArquivo = "  " + caminho + " ";
        e.ContaContabil = Variant(246);
        QPointer<QWidget> aberta;
        bool modal = false;
        TForm::QueueModalScript([&](TForm& f) {
            aberta = &f;
            modal = f.IsModal();
            EXPECT_TRUE(typeid(f) == j.tipo);
            EXPECT_EQ(j.global(), &f);
            auto* w = dynamic_cast<TF_ExportacaoEFD318*>(&f);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(f.objectName().toStdString(), j.nome);
            EXPECT_EQ(f.windowTitle().toStdString(), j.legenda + kEmpresa);
            EXPECT_EQ(w->Leiaute().Codigo, j.codigo);
            EXPECT_EQ(&w->Gerador().Catalogo(), &CatalogoEFD(j.codigo));
            EXPECT_EQ(w->v_CodigoEmpresa, 1);
            EXPECT_EQ(w->v_idApuracaoIcms, 2);
            EXPECT_EQ(w->v_geraBloco1010, 1);
            EXPECT_EQ(w->v_DataInicial, kInicio);
            EXPECT_EQ(w->v_DataFinal, kFim);
            EXPECT_EQ(w->v_caminhoArquivo, caminho);
            // The period's account is shown even when inactive.
            EXPECT_EQ(w->vconta_contabil.AsInteger(), 246);
            EXPECT_EQ(w->DBEdtConta->text().toStdString(), "1.1.03.01");
            EXPECT_EQ(w->lblContaContabil->text().toStdString(), "Estoque de mercadorias");
            EXPECT_EQ(w->B_Imprime->text().toStdString(), "&Gerar Arquivo");
            EXPECT_EQ(w->B_Imprime->toolTip().toStdString(), "Gerar arquivo");
            EXPECT_TRUE(w->B_Visualiza->isHidden());
            EXPECT_FALSE(w->B_Sair->isHidden());
            f.close();
        });
        EXPECT_FALSE((*abre)(nullptr, e));  // closed without a run
        EXPECT_TRUE(modal);
        EXPECT_TRUE(aberta.isNull());  // freed by the opener
        EXPECT_EQ(j.global(), nullptr);
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    }
    // The windows of "018" and "019" hide it too: no layout gives it an action.
    TF_ExportacaoEFD318 referencia(nullptr, 1, 2, 0, kInicio, kFim, caminho, Variant());
    EXPECT_TRUE(referencia.B_Visualiza->isHidden());
    TF_ExportacaoEFD316 anterior(nullptr, 1, 2, 0, kInicio, kFim, caminho, Variant(), LinhaLeiauteEFD("018"));
    EXPECT_TRUE(anterior.B_Visualiza->isHidden());
}

// A run of each window writes its layout's file, the demo moved into its
// period; the opener reports it.
TEST_F(JanelasEFD303, EachWindowWritesTheFileOfItsLayout)
{
    RegistraGeradoresEFD();
    for (const TJanelaLeiaute& j : Familia()) {
        SCOPED_TRACE(j.codigo);
        std::remove(caminho.c_str());
        const test::TMesDoDemo mes = NoPeriodoDe(j.codigo);
        TEntradaEFD e;
        e.CodigoEmpresa = 1;
        e.IdApuracaoIcms = 2;
        e.DataInicial = test::PrimeiroDia(mes);
        e.DataFinal = test::UltimoDia(mes);
        e.CaminhoArquivo = caminho;
        int registrados = 0;
        e.RegistrarArquivo = [&](const std::string& conteudo) {
            ++registrados;
            EXPECT_NE(conteudo.find("|0000|"), std::string::npos);
        };
        TForm::QueueModalScript([&](TForm& f) {
            auto* w = dynamic_cast<TF_ExportacaoEFD318*>(&f);
            ASSERT_NE(w, nullptr);
            DialogService::Instance().Reset();
            DialogService::Instance().QueueAnswer(mrNo);  // no report of the inconsistencies
            w->B_Imprime->click();
            ASSERT_FALSE(Textos().empty());
            EXPECT_EQ(Textos().back(), "Processamento Concluído!");
            f.close();
        });
        EXPECT_TRUE((*GeradorEFD(j.codigo))(nullptr, e));
        EXPECT_EQ(registrados, 1);
        const auto l0000 = Linhas(korvo::test::ReadFile(caminho), "0000");
        ASSERT_EQ(l0000.size(), 1u);
        EXPECT_EQ(Campos(l0000[0])[1], j.codigo);  // COD_VER
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The options, lookups and refusals are the reference window's, in each window.
TEST_F(JanelasEFD303, TheOptionsLookupsAndRefusalsAreTheSameInEachWindow)
{
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, classificacao, descricao, "
         "ativa) VALUES (301, 1, '1.1.03', '113', 'Estoque próprio', 1), (304, 1, '1.1.06', '116', 'Conta inativa', 0)");
    Exec("INSERT INTO korvo_ven.tabela_preco (sequencial_tabela_preco, numero_tabela, descricao, cancelado) "
         "VALUES (50, 12, 'Tabela varejo', 0), (51, 13, 'Tabela cancelada', 1)");
    for (const TJanelaLeiaute& j : Familia()) {
        SCOPED_TRACE(j.codigo);
        const test::TMesDoDemo mes = NoPeriodoDe(j.codigo);  // the run reaches the price table in its period
        const TDateTime fim = test::UltimoDia(mes);
        auto w = j.cria(caminho, Variant(), mes);
        EXPECT_EQ(w->width(), 957);
        EXPECT_EQ(w->height(), 657);
        EXPECT_EQ(w->DataBase(), fim);  // the constructor's date, emptied by the first show
        w->Show();
        Processa();
        EXPECT_EQ(w->DataBase(), TDateTime());
        EXPECT_FALSE(w->CheckBox2->isChecked());
        for (QWidget* c : std::initializer_list<QWidget*>{w->cxdDataBase, w->chkRegistroH010, w->SpeedButton1,
                                                          w->DBEdtConta, w->b_conta_contabil, w->chkItensInativos})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        for (QWidget* c : std::initializer_list<QWidget*>{w->GroupBox1, w->Label5, w->cxRadioGroup3,
                                                          w->cxRadioGroup2ValorUnitario, w->lblValorUnitarioBaseado,
                                                          w->L_TabelaPreco, w->Ed_TabelaPreco, w->lblValoresBlocoH})
            EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();

        // Block H on: the period's end comes back, the edit option is on, the editor opens.
        w->CheckBox2->click();
        EXPECT_EQ(w->DataBase(), fim);
        EXPECT_TRUE(w->chkRegistroH010->isChecked());
        EXPECT_FALSE(w->GroupBox1->isHidden());
        EXPECT_TRUE(w->chkItensInativos->isEnabled());
        EXPECT_FALSE(w->cxRadioGroup2ValorUnitario->isHidden());

        // The price table: "0" clears it, an unknown number is refused and aborts.
        w->cxRadioGroup2ValorUnitario->SetItemIndex(2);
        w->cxRadioGroup2ValorUnitarioClick(nullptr);
        EXPECT_FALSE(w->Ed_TabelaPreco->isHidden());
        DialogService::Instance().Reset();
        w->Ed_TabelaPreco->setText("12");
        w->Ed_TabelaPrecoExit(nullptr);
        EXPECT_EQ(w->L_DescricaoTabela->text().toStdString(), "Tabela varejo");
        EXPECT_DOUBLE_EQ(w->nSeq_TabelaPreco, 50);
        w->Ed_TabelaPreco->setText("0");
        w->Ed_TabelaPrecoExit(nullptr);
        EXPECT_EQ(w->L_DescricaoTabela->text().toStdString(), "<Nenhuma>");
        EXPECT_DOUBLE_EQ(w->nSeq_TabelaPreco, 0);
        w->Ed_TabelaPreco->setText("13");  // cancelled
        EXPECT_THROW(w->Ed_TabelaPrecoExit(nullptr), EAbort);
        EXPECT_EQ(Textos(), std::vector<std::string>{"Tabela de Preço não cadastrada ou está cancelada!"});
        EXPECT_TRUE(w->Ed_TabelaPreco->text().isEmpty());
        EXPECT_DOUBLE_EQ(w->nSeq_TabelaPreco, 0);
        // Each run reads the table again from its entry: a cancelled one stops the run before its
        // file, although a table was chosen before.
        w->Ed_TabelaPreco->setText("12");
        w->Ed_TabelaPrecoExit(nullptr);
        w->cxRadioGroup1->setFocus();  // the entry was left
        Processa();
        ASSERT_DOUBLE_EQ(w->nSeq_TabelaPreco, 50);
        w->Ed_TabelaPreco->setText("13");
        DialogService::Instance().Reset();
        std::remove(caminho.c_str());
        w->B_Imprime->click();
        EXPECT_EQ(Textos(), std::vector<std::string>{"Tabela de Preço não cadastrada ou está cancelada!"});
        EXPECT_FALSE(w->ArquivoGerado());
        EXPECT_FALSE(std::filesystem::exists(caminho));
        EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());
        // Letters are no table's number: the same message, on leaving the entry and at a run
        // clicked from it, never the server's; the run stops before its file.
        for (const char* letras : {"abc", "1O"}) {
            SCOPED_TRACE(letras);
            w->Ed_TabelaPreco->setText(letras);
            DialogService::Instance().Reset();
            EXPECT_THROW(w->Ed_TabelaPrecoExit(nullptr), EAbort);
            EXPECT_EQ(Textos(), std::vector<std::string>{"Tabela de Preço não cadastrada ou está cancelada!"});
            EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Error);
            EXPECT_TRUE(w->Ed_TabelaPreco->text().isEmpty());
            w->Ed_TabelaPreco->setText(letras);
            DialogService::Instance().Reset();
            w->B_Imprime->click();
            EXPECT_EQ(Textos(), std::vector<std::string>{"Tabela de Preço não cadastrada ou está cancelada!"});
            EXPECT_TRUE(w->Ed_TabelaPreco->text().isEmpty());
            EXPECT_FALSE(w->ArquivoGerado());
            EXPECT_FALSE(std::filesystem::exists(caminho));
            EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());
        }

        // The account: an active one of the company is taken, an inactive one refused.
        DialogService::Instance().Reset();
        w->DBEdtConta->setText("1.1.03");
        w->DBEdtContaExit(nullptr);
        EXPECT_EQ(w->vconta_contabil.AsInteger(), 301);
        EXPECT_EQ(w->lblContaContabil->text().toStdString(), "Estoque próprio");
        w->DBEdtConta->setText("1.1.06");
        EXPECT_THROW(w->DBEdtContaExit(nullptr), EAbort);
        EXPECT_EQ(Textos(), std::vector<std::string>{
                                "Conta Contábil inexistente, inativa ou não pertence à empresa selecionada! Por "
                                "favor, verifique!"});
        EXPECT_TRUE(w->DBEdtConta->text().isEmpty());
        EXPECT_TRUE(w->vconta_contabil.IsNull());  // the number and its account go together
        EXPECT_TRUE(w->lblContaContabil->text().isEmpty());

        // Block H off: the editor closes, the account entry is emptied and disabled.
        w->DBEdtConta->setText("1.1.03");
        w->DBEdtContaExit(nullptr);
        w->CheckBox2->click();
        EXPECT_TRUE(w->GroupBox1->isHidden());
        EXPECT_FALSE(w->chkRegistroH010->isChecked());
        EXPECT_EQ(w->DataBase(), TDateTime());
        EXPECT_FALSE(w->DBEdtConta->isEnabled());
        EXPECT_TRUE(w->DBEdtConta->text().isEmpty());
        EXPECT_TRUE(w->vconta_contabil.IsNull());
        EXPECT_EQ(w->height(), 657);  // the window's one size
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// From the company's block K date on, the inventory is shown read-only, in each window.
TEST_F(JanelasEFD303, FromTheBlockKDateTheInventoryIsReadOnly)
{
    struct Caso {
        const char* vigencia;  // the company's block K start date
        bool bloqueado;
    };
    const Caso casos[] = {{"'2025-11-30 08:00'", true}, {"'2025-12-01'", false}, {"NULL", false}};
    for (const TJanelaLeiaute& j : Familia()) {
        if (LinhaLeiauteEFD(j.codigo).InventarioFixoPeloBlocoKDoPeriodo) continue;  // 2.0.18: the period's option
        for (const Caso& k : casos) {
            SCOPED_TRACE(std::string(j.codigo) + " " + k.vigencia);
            Exec(std::string("UPDATE korvo_fis.empresa SET data_vigencia_bloco_k = ") + k.vigencia +
                 " WHERE codigo_empresa = 1");
            auto w = j.cria(caminho, Variant(), {});
            ComBlocoH(*w);
            EXPECT_EQ(w->chkRegistroH010->isChecked(), !k.bloqueado);
            EXPECT_EQ(w->chkRegistroH010->isEnabled(), !k.bloqueado);
            EXPECT_EQ(w->b_ExcluiProduto->isHidden(), k.bloqueado);
            EXPECT_EQ(w->cxGrid1->ReadOnly(), k.bloqueado);
            EXPECT_EQ(w->PopupAutomatico(), !k.bloqueado);
            EXPECT_FALSE(w->GroupBox1->isHidden());
            EXPECT_TRUE(w->SpeedButton1->isEnabled());
        }
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The load takes the warehouses of the window's company in "014" and "015",
// those of every company of the same CNPJ in "016", and in "017" those of the
// same CNPJ and state registration only; a load replaces only its base date's rows.
TEST_F(JanelasEFD303, TheInventoryLoadTakesTheStockOfItsLayoutsCompanies)
{
    // A second establishment of the same CNPJ (stored with blanks) under another registration.
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) "
         "VALUES (9, 'Filial Exemplo', ' 11222333000181 ', '110042490200', 'SP')");
    Exec("INSERT INTO korvo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao, terceiros) "
         "VALUES (9, 9, 'Depósito da filial', 0)");
    Exec("INSERT INTO korvo_mat.estoque (codigo_material, codigo_almoxarifado) VALUES (1, 9)");
    Exec("INSERT INTO korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, "
         "tipo_movimento, quantidade, valor_total) VALUES (1, 9, '2025-11-05', 'E', 100, 1400.00)");
    // Another base date's stored inventory of the same period.
    Exec("INSERT INTO korvo_fis.inventario_efd (id_inventario_efd, empresa, data_inicial, data_final, data_base, "
         "cod_item, descricao, unid, qtd, vl_unit) VALUES (nextval('korvo_fis.sq_inventario_efd'), '1', '2025-11-01', "
         "'2025-11-30', '2025-11-20', 'X1', 'Item X1', 'UN', 2, 1.5)");
    const std::string arroz = "SELECT qtd FROM korvo_fis.inventario_efd WHERE empresa = '1' AND cod_item = 'P001' "
                              "AND data_base = '2025-11-30'";
    const std::string outra = "SELECT count(*) FROM korvo_fis.inventario_efd WHERE data_base = '2025-11-20'";
    const std::pair<const char*, const char*> esperado[] = {{"010", "2000.000"}, {"011", "2000.000"}, {"012", "2000.000"},
                                                            {"013", "2000.000"}, {"014", "2000.000"}, {"015", "2000.000"},
                                                            {"016", "2100.000"}, {"017", "2000.000"}};
    for (const auto& [codigo, qtd] : esperado) {
        SCOPED_TRACE(codigo);
        for (const TJanelaLeiaute& j : Familia()) {
            if (std::string(j.codigo) != codigo) continue;
            auto w = j.cria(caminho, Variant(), {});
            ComBlocoH(*w);
            Carrega(*w, 0);  // "Valores do Sistema"
            EXPECT_EQ(Scalar(arroz), qtd);
            EXPECT_EQ(Scalar(outra), "1");
            // Only the company's own rows are stored, under its own code.
            EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd WHERE empresa <> '1'"), "0");
        }
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Two loads of the same company and period run one after the other, and a
// failed load leaves the stored rows as they were.
TEST_F(JanelasEFD303, TwoLoadsOfTheSamePeriodRunOneAfterTheOther)
{
    auto w = Familia().back().cria(caminho, Variant(), {});
    ComBlocoH(*w);
    Carrega(*w, 0);
    const std::string guardado = Scalar("SELECT string_agg(cod_item || ':' || qtd::text, ',' ORDER BY cod_item) "
                                        "FROM korvo_fis.inventario_efd");
    ASSERT_FALSE(guardado.empty());

    // Another session holds a load of this company and period: this one waits, and gives up here.
    PGconn* outra = OpenConnection();
    korvo::test::Exec(outra, "BEGIN");
    korvo::test::Exec(outra, "SELECT pg_advisory_xact_lock(hashtextextended('KORVO_FIS.INVENTARIO_EFD|1|20251101|20251130', 0))");
    korvo::test::Exec(outra, "DELETE FROM korvo_fis.inventario_efd");  // its own replacement, not yet committed
    Exec("SET lock_timeout = '200ms'");
    std::string estado = "none";
    try {
        Carrega(*w, 2);  // "Vazio"
    } catch (const EDBEngineError& e) {
        estado = e.SqlState();
    }
    EXPECT_EQ(estado, "55P03");
    Exec("RESET lock_timeout");
    korvo::test::Exec(outra, "ROLLBACK");
    EXPECT_EQ(Scalar("SELECT string_agg(cod_item || ':' || qtd::text, ',' ORDER BY cod_item) "
                     "FROM korvo_fis.inventario_efd"), guardado);
    EXPECT_FALSE(TDatabase::Get("Data_Base").InTransaction());

    // Released, the load runs.
    Carrega(*w, 2);
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd"), "0");
}

// The context menu's "Exclui" does only what the remove button would do.
TEST_F(JanelasEFD303, TheContextMenuRemovesOnlyWhileTheRemoveButtonIsEnabled)
{
    for (const TJanelaLeiaute& j : Familia()) {
        SCOPED_TRACE(j.codigo);
        Exec("DELETE FROM korvo_fis.inventario_efd");
        auto w = j.cria(caminho, Variant(), {});
        ComBlocoH(*w);
        // Before a load the buttons are disabled: neither menu entry acts.
        ASSERT_FALSE(w->b_ExcluiProduto->isEnabled());
        Exec("INSERT INTO korvo_fis.inventario_efd (id_inventario_efd, empresa, data_inicial, data_final, data_base, "
             "cod_item, descricao, unid, qtd, vl_unit) VALUES (nextval('korvo_fis.sq_inventario_efd'), '1', "
             "'2025-11-01', '2025-11-30', '2025-11-30', 'X1', 'Item X1', 'UN', 2, 1.5)");
        w->chkRegistroH010->setChecked(false);
        w->chkRegistroH010->setChecked(true);  // reopens the grid on the stored row
        ASSERT_EQ(w->Q_InventarioEFD.RecordCount(), 1);
        DialogService::Instance().Reset();
        w->Exclui3Click(nullptr);
        w->Adiciona3Click(nullptr);
        EXPECT_TRUE(DialogService::Instance().Shown().empty());
        EXPECT_NE(w->Q_InventarioEFD.State(), TDataSetState::dsInsert);
        // After a load both act.
        Carrega(*w, 1);  // "Último Processamento": the stored row stays
        ASSERT_EQ(w->Q_InventarioEFD.RecordCount(), 1);
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrYes);
        w->Exclui3Click(nullptr);
        EXPECT_EQ(Textos(), std::vector<std::string>{"Deseja excluir registro?"});
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd"), "0");
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Block H against the inventory editor: an edited value reaches H010 exactly
// when the edit option is on and the inclusion option is not "Valores do
// Sistema", and the window says so before the run.
TEST_F(JanelasEFD303, AnEditedInventoryValueReachesH010UnderTheOptionsThatTakeTheStoredRows)
{
    struct Caso {
        bool editar;  // "Editar Itens do Inventário"
        int opcao;    // the inclusion option of the load
        bool editado; // H010 takes the edited value
        const char* aviso;
    };
    const char* const salvos = "Bloco H: o arquivo levará os itens do inventário gravados para a Data Base, com as "
                               "alterações feitas na grade.";
    const Caso casos[] = {
        {true, 0, false,
         "Bloco H: com a Opção de Inclusão \"Valores do Sistema\" o arquivo levará os Valores do Sistema; as "
         "alterações feitas na grade não serão usadas."},
        {true, 1, true, salvos},
        {true, 2, true, salvos},
        {false, 1, false, "Bloco H: o arquivo levará os Valores do Sistema."},
    };
    // The system's value of the rice: 2000 units at the product cost 14.00 of November.
    const double sistema = 14.0, editado = 8.5, quantidade = 2000;
    for (const char* codigo : {"016", "019"}) {
        const bool de019 = std::string(codigo) == "019";
        const test::TMesDoDemo mes = NoPeriodoDe(de019 ? "019" : Familia().back().codigo);
        for (const Caso& k : casos) {
            SCOPED_TRACE(std::string(codigo) + " editar " + std::to_string(k.editar) + " opção " +
                         std::to_string(k.opcao));
            Exec("DELETE FROM korvo_fis.inventario_efd");
            std::remove(caminho.c_str());
            std::unique_ptr<TF_ExportacaoEFD318> w =
                de019 ? std::make_unique<TF_ExportacaoEFD318>(nullptr, 1, 2, 1, kInicio, kFim, caminho, Variant())
                      : Familia().back().cria(caminho, Variant(), mes);
            ComBlocoH(*w);
            ASSERT_TRUE(w->chkRegistroH010->isChecked());
            Carrega(*w, k.opcao);
            TQuery& q = w->Q_InventarioEFD;
            if (k.opcao == 2) {
                // "Vazio": the item typed in by hand.
                w->b_AdicionaProduto->click();
                Variant item(std::string("P001")), qtd(quantidade);
                w->cxGrid1DBTableView1COD_ITEMPropertiesValidate(nullptr, item);
                w->cxGrid1DBTableView1QTDPropertiesValidate(nullptr, qtd);
            } else {
                for (q.First(); !q.Eof() && q.FieldByName("COD_ITEM").AsString() != "P001";) q.Next();
                ASSERT_FALSE(q.Eof());
            }
            Variant valor(editado);
            w->cxGrid1DBTableView1VL_UNITPropertiesValidate(nullptr, valor);  // left pending: the run posts it
            if (!k.editar) w->chkRegistroH010->setChecked(false);
            EXPECT_FALSE(w->lblValoresBlocoH->isHidden());
            EXPECT_EQ(w->lblValoresBlocoH->text().toStdString(), k.aviso);

            DialogService::Instance().Reset();
            DialogService::Instance().QueueAnswer(mrNo);
            w->B_Imprime->click();
            ASSERT_TRUE(w->ArquivoGerado());
            // The pending edit was stored by the run when the edited rows were in use.
            if (k.editar) {
                EXPECT_EQ(Scalar("SELECT vl_unit FROM korvo_fis.inventario_efd WHERE cod_item = 'P001'"), "8.500000");
            }
            const std::string arquivo = korvo::test::ReadFile(caminho);
            double soma = 0, unitario = -1, total = -1;
            for (const std::string& l : Linhas(arquivo, "H010")) {
                const auto c = Campos(l);
                ASSERT_GE(c.size(), 6u);
                soma += Numero(c[5]);
                if (c[1] == "P001") {
                    EXPECT_DOUBLE_EQ(Numero(c[3]), quantidade);
                    unitario = Numero(c[4]);
                    total = Numero(c[5]);
                }
            }
            const double esperado = k.editado ? editado : sistema;
            EXPECT_DOUBLE_EQ(unitario, esperado);
            EXPECT_DOUBLE_EQ(total, quantidade * esperado);
            const auto h005 = Linhas(arquivo, "H005");
            ASSERT_EQ(h005.size(), 1u);
            EXPECT_NEAR(Numero(Campos(h005[0])[2]), soma, 0.001);
        }
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

namespace {

class PeriodoEFD303 : public korvo::test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        RegistraGeradoresEFD();
        caminho = temporaria_.Arquivo("efd303_periodo_" + DbName() + ".txt");
        std::remove(caminho.c_str());
    }
    void TearDown() override
    {
        std::remove(caminho.c_str());
        JanelaApuracaoTest::TearDown();
    }
    std::string caminho;
};

} // namespace

// A closed period of each of these layouts' years: the EFD tab of the period
// window opens that layout's window, whose run writes the file and the stamp.
TEST_F(PeriodoEFD303, TheEfdTabOfAPeriodOpensTheWindowOfItsLayout)
{
    struct Caso {
        int id;
        const char* inicio;
        const char* fim;
        const char* codigo;
        const char* janela;
    };
    const Caso casos[] = {
        {8010, "2016-03-01", "2016-03-31", "010", "F_ExportacaoEFD218"},
        {8013, "2019-03-01", "2019-03-31", "013", "F_ExportacaoEFD301"},
        {8014, "2020-03-01", "2020-03-31", "014", "F_ExportacaoEFD303"},
        {8015, "2021-03-01", "2021-03-31", "015", "F_ExportacaoEFD306"},
        {8016, "2022-03-01", "2022-03-31", "016", "F_ExportacaoEFD308"},
        {8017, "2023-03-01", "2023-03-31", "017", "F_ExportacaoEFD312"},
    };
    for (const Caso& k : casos)
        Exec(std::string("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, "
                         "data_final, ano, mes, nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, "
                         "efd_clas_estab_ind, id_historico_icms, data_fechamento) VALUES (") +
             std::to_string(k.id) + ", 1, 'P', '" + k.inicio + "', '" + k.fim + "', " +
             std::string(k.inicio).substr(0, 4) + ", 3, 'Carlos Contador', '11144477735', 'SP123456/O-1', 8, 0, 8, '" +
             k.fim + "')");
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        std::remove(caminho.c_str());
        DialogService::Instance().Reset();
        VaiPara(k.id);
        EXPECT_EQ(Periodo().FieldByName("VERSAO_EFD").AsString(), k.codigo);
        std::string aberta;
        bool gerado = false;
        NaJanela(k.id, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            TForm::QueueModalScript([&](TForm& f) {
                aberta = f.objectName().toStdString();
                if (auto* w = dynamic_cast<TF_ExportacaoEFD318*>(&f)) {
                    DialogService::Instance().QueueAnswer(mrNo);  // no report of the inconsistencies
                    w->B_Imprime->click();
                    gerado = w->ArquivoGerado();
                }
                f.close();
            });
            d.EdtSalvarEmEFD->setText(QString::fromStdString(caminho));
            d.SpeedButton10->Click();
        });
        const auto textos = Textos();
        EXPECT_NE(std::find(textos.begin(), textos.end(), "Processamento Concluído!"), textos.end());
        EXPECT_EQ(aberta, k.janela);
        EXPECT_TRUE(gerado);
        const auto l0000 = Linhas(korvo::test::ReadFile(caminho), "0000");
        ASSERT_EQ(l0000.size(), 1u);
        EXPECT_EQ(Campos(l0000[0])[1], k.codigo);
        EXPECT_EQ(Campos(l0000[0])[3], std::string(k.inicio).substr(8, 2) + std::string(k.inicio).substr(5, 2) +
                                           std::string(k.inicio).substr(0, 4));  // DT_INI
        EXPECT_EQ(Scalar("SELECT data_geracao_efd IS NOT NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " +
                         std::to_string(k.id)),
                  "t");
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}
