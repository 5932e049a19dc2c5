/*
 * Drives the EFD export window against a demo PostgreSQL database and checks its widgets, its
 * messages, the rows it stores in inventario_efd and the file it writes. The window under test is
 * paired with a generator whose blocks are empty frames, so a run exercises options, locking and
 * file handling rather than record contents. Answers to questions and scripts for modal windows
 * are queued before the call that will consume them. The fixture clears both around each test and
 * collects in erros the exceptions that reach the application's handler. Handlers called directly
 * throw to the test instead, which is why some tests catch EAbort themselves.
 */
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/Query.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "frame/C_PesquisaGlobal5.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace korvo;

namespace {

// The demo's company as the windows name it after their own captions.
const std::string kEmpresa = " - (01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81";

// The period is November 2025 for every window built here. Estoque, Armazena and the advisory lock
// keys spell the same days out as literals, so a change of these dates has to be carried there
// too.
const TDateTime kInicio = EncodeDate(2025, 11, 1);
const TDateTime kFim = EncodeDate(2025, 11, 30);

// The run's queries, a stand-in for the 0100 check, and two fixed items as
// the system's inventory (the stored inventory is read by the real query).
TCatalogoEFD CatalogoDoTeste()
{
    TCatalogoEFD c;
    DefinirConsultasGeracao(c);
    // Gives one constant row when the period's id exists and none when it does not, so the
    // parameter still has to be bound to a real period.
    c.Definir("Q_Registro0100",
              "SELECT '0100' REG FROM KORVO_FIS.APURACAO_ICMS WHERE ID_APURACAO_ICMS = :id_apuracao_icms");
    // the opening record
    c.Definir("Q_Registro0000", "SELECT '0000' REG FROM KORVO_FIS.APURACAO_ICMS WHERE ID_APURACAO_ICMS = "
                                ":id_apuracao_icms AND CAST(:codigo_finalidade AS integer) >= 0");
    // P001 is own stock with no other party, P002 is third-party stock with IND_PROP 2 and party
    // 6, so a load meets both shapes. The window sum puts 205.00 + 32.00 = 237.00 on each row.
    // Rows come back only while situacao is bound as 'B'.
    c.Definir("Q_InventarioSistema",
              "SELECT V.*, SUM(V.VL_ITEM) OVER () VALOR_TOTAL FROM (VALUES "
              "('P001', 'Arroz tipo 1 5kg', 'PCT', NULL, 0, NULL, 10.000, 20.500000, 205.00, 'Próprio', ''), "
              "('P002', 'Feijão carioca 1kg', 'PCT', '3', 2, '6', 4.000, 8.000000, 32.00, 'Estoque de Terceiro', "
              "'Indústria de Alimentos Paranaense Ltda')) "
              "V(COD_ITEM, DESCRICAO, UNID, CODIGO_ALMOXARIFADO, IND_PROP, COD_PART, QTD, VL_UNIT, VL_ITEM, TIPO, "
              "NOME_ENTIDADE_TERCEIRO) WHERE CAST(:situacao AS TEXT) = 'B'");
    return c;
}

const TCatalogoEFD& CatalogoTeste()
{
    // Built on first use and kept until the process ends, so the reference handed to each
    // generator outlives the window that holds it.
    static const TCatalogoEFD c = CatalogoDoTeste();
    return c;
}

// Confirms the search on the row whose first column is the key, as the user
// would pick it; the list holds the demo's rows as well.
void EscolheNaPesquisa(TF_PesquisaGlobal5& d, const std::string& chave)
{
    // Eof is tested before the field is read, so the loop never asks for a value past the last
    // row. It ends either on the key or at the end, and the next test tells the two apart.
    for (d.Query.First(); !d.Query.Eof() && d.Query.Fields(0).AsString() != chave;) d.Query.Next();
    if (d.Query.Eof()) {
        ADD_FAILURE() << "no row " << chave << " in the search";
        // ADD_FAILURE records the miss without throwing, and the cancel then closes the search so
        // that the modal call that opened it can return and the test can go on.
        d.B_Cancela->Click();
        return;
    }
    d.B_OK->Click();
}

// The generator with the blocks as bare frames.
class Moldura : public TGeradorEFD {
public:
    using TGeradorEFD::TGeradorEFD;
    // Raised on entry to Bloco0, so it counts runs started, not runs completed: one that fails in
    // a later block has been counted as well.
    int execucoes = 0;
    bool cliqueDuplo = false;
    bool falhaBlocoG = false;
    QToolButton* gerar = nullptr;  // the window's generate button
    void Bloco0() override
    {
        ++execucoes;
        if (cliqueDuplo) {
            // The click comes from inside the run, and ProcessMessages then delivers anything it
            // left queued. A window that let either through would start Bloco0 again and push
            // execucoes past 1.
            gerar->click();  // a second click while the run is on
            Application().ProcessMessages();
        }
        Frame('0');
    }
    void BlocoB() override { Frame('B'); }
    void BlocoC() override { Frame('C'); }
    void BlocoD() override { Frame('D'); }
    void BlocoE() override { Frame('E'); }
    void BlocoG() override
    {
        // Thrown before Frame, so a failing run writes no record of block G. The window is
        // expected to show its own message and still pass this text on.
        if (falhaBlocoG) throw EDatabaseError("bloco G indisponível");
        Frame('G');
    }
    void BlocoH() override { Frame('H'); }
    void BlocoK() override { Frame('K'); }
    void Bloco1() override { Frame('1'); }
    void RegistrarCodigosInventario() override {}

private:
    void Frame(char b)
    {
        // The pair writes an opening and a closing record, and the closing one counts both. Block
        // G therefore ends as |G990|2|, the text the generate button's test looks for.
        Arquivo().AbrirBloco(b, false);
        Arquivo().FecharBloco(b);
    }
};

// Where a window writes unless told otherwise: in the running test's own folder.
std::string caminhoPadrao;

// The window over that generator.
class Janela : public TF_ExportacaoEFD318 {
public:
    // A default argument is evaluated at each call, so a window gets the path SetUp assigned for
    // the running test, not the empty string the variable starts with. The blanks put around the
    // path give the window something to trim.
    Janela(const Variant& conta = Variant(), const std::string& caminho = caminhoPadrao)
        : TF_ExportacaoEFD318(nullptr, 1, 2, 0, kInicio, kFim, "  " + caminho + " ", conta,
                              std::make_unique<Moldura>(CatalogoTeste()), "F_ExportacaoEFD318")
    {
        // Set in the body because the button exists only after the base window is constructed, and
        // Moldura needs it before a run with cliqueDuplo on.
        m.gerar = B_Imprime;
    }
    // The cast holds because the constructor always hands the window a Moldura. The base is
    // complete before this member is initialised, so Gerador() already answers. Members are
    // initialised in order of declaration, so m has to stay above the references taken from it.
    Moldura& m = static_cast<Moldura&>(Gerador());
    int& execucoes = m.execucoes;
    bool& cliqueDuplo = m.cliqueDuplo;
    bool& falhaBlocoG = m.falhaBlocoG;
    TOpcoesEFD& Opcoes = m.Opcoes;
};

// The test framework builds a new fixture for each test, so every test starts with its own folder
// and an empty erros. Values that live outside the fixture, such as caminhoPadrao, the dialog log
// and the modal scripts, have to be set or cleared by hand in SetUp and TearDown.
class ExportacaoEFD318 : public korvo::test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        caminhoPadrao = temporaria_.Arquivo("efd318.txt");
        PgDemoTest::SetUp();
        // Qt needs its application object before any widget is created, so this has to come before
        // a test can build a Janela.
        Application().EnsureQt();
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        // Errors raised inside event handling do not come back to the test's own call; they land
        // here. Most tests end by checking that the list stayed empty, so a silent failure in a
        // slot still fails the test.
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
    }
    void TearDown() override
    {
        // The handler installed by SetUp captures this fixture, which is about to be destroyed, so
        // it has to be taken out before anything else can call it.
        Application().SetOnException(nullptr);
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        PgDemoTest::TearDown();
    }
    static void Processa()
    {
        // Handling one batch of events can post further ones, so several passes are made. The
        // fixed number keeps the call from running on when something keeps posting.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    std::vector<std::string> Textos()
    {
        // Holds the texts shown since the last Reset, in the order they appeared, so one
        // comparison checks the number, the wording and the sequence.
        std::vector<std::string> t;
        for (const auto& d : DialogService::Instance().Shown()) t.push_back(d.text);
        return t;
    }
    std::string Estoque(const std::string& dataBase = "2025-11-30")
    {
        // Folds the stored rows into one string, item:quantity:unit price:value:ind_prop:party,
        // sorted by item so that insertion order does not matter. Nulls print as a dash, and the
        // numbers keep their column's decimals: quantity 2 at price 1.5 reads 2.000:1.500000. With
        // no rows string_agg gives null, which the tests compare as an empty string.
        return Scalar("SELECT string_agg(cod_item || ':' || qtd::text || ':' || vl_unit::text || ':' || "
                      "COALESCE(vl_item::text, '-') || ':' || COALESCE(ind_prop::text, '-') || ':' || "
                      "COALESCE(cod_part, '-'), ',' ORDER BY cod_item) FROM korvo_fis.inventario_efd WHERE empresa = '1' "
                      "AND data_inicial = '2025-11-01' AND data_final = '2025-11-30' AND data_base = '" +
                      dataBase + "'");
    }
    void Armazena(const std::string& dataBase, const std::string& item, double qtd)
    {
        // Leaves vl_item, ind_prop and cod_part unset. A row stored here thus reads
        // X1:2.000:1.500000:-:-:- in Estoque and cannot be mistaken for one that came from the
        // system's inventory, which carries a value.
        Exec("INSERT INTO korvo_fis.inventario_efd (id_inventario_efd, empresa, data_inicial, data_final, data_base, "
             "cod_item, descricao, unid, qtd, vl_unit) VALUES (nextval('korvo_fis.sq_inventario_efd'), '1', "
             "'2025-11-01', '2025-11-30', '" + dataBase + "', '" + item + "', 'Item " + item + "', 'UN', " +
             std::to_string(qtd) + ", 1.5)");
    }
    // Block H on with the edit option, as the user leaves it.
    void AbreEditor(Janela& w)
    {
        // The first show empties the base date and disables the options, so it has to be finished
        // before block H is switched on.
        w.Show();
        Processa();
        w.CheckBox2->click();
        // Holds only while block K is not in force for the base date. A failed ASSERT leaves this
        // helper alone, not the test that called it.
        ASSERT_TRUE(w.chkRegistroH010->isChecked());
    }
    std::vector<std::string> erros;
};

} // namespace

// State is checked twice because the constructor and the first show leave it different: the base
// date is 30 November and enabled after the first, empty and disabled after the second.
TEST_F(ExportacaoEFD318, ConstructionAndFirstShow)
{
    Janela w;
    EXPECT_EQ(w.objectName(), "F_ExportacaoEFD318");
    EXPECT_EQ(w.Caption(), "Escrituração Fiscal Digital - V. 3.1.6" + kEmpresa);
    EXPECT_EQ(w.B_Imprime->text().toStdString(), "&Gerar Arquivo");
    EXPECT_EQ(w.B_Imprime->toolTip().toStdString(), "Gerar arquivo");
    EXPECT_EQ(w.v_CodigoEmpresa, 1);
    EXPECT_EQ(w.v_idApuracaoIcms, 2);
    EXPECT_EQ(w.v_caminhoArquivo, caminhoPadrao);  // trimmed
    EXPECT_TRUE(w.vconta_contabil.IsNull());
    EXPECT_EQ(w.DataBase(), kFim);
    EXPECT_TRUE(w.cxdDataBase->isEnabled());
    EXPECT_EQ(w.width(), 957);
    EXPECT_EQ(w.height(), 657);
    EXPECT_EQ(w.cxRadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(Caption(w.cxRadioGroup1), "Finalidade do Arquivo");
    EXPECT_EQ(w.cxRadioGroup1->Button(1)->text().toStdString(), "Remessa do Arquivo Substituto");
    EXPECT_EQ(w.CheckBox2->text().toStdString(), "Gerar Bloco H - Inventário Físico");
    EXPECT_EQ(w.cxRadioGroup2ValorUnitario->Button(3)->text().toStdString(), "Última Entrada");
    EXPECT_EQ(w.cxRadioGroup3->Button(2)->text().toStdString(), "Vazio");
    EXPECT_EQ(w.Ed_TabelaPreco->text().toStdString(), "0");
    EXPECT_EQ(w.L_DescricaoTabela->text().toStdString(), "<Todos>");
    EXPECT_TRUE(w.L_TabelaPreco->isHidden());
    EXPECT_TRUE(w.chkItensInativos->isChecked());
    EXPECT_FALSE(w.chkItensInativos->isEnabled());
    EXPECT_TRUE(w.DBEdtConta->text().isEmpty());
    EXPECT_TRUE(w.lblContaContabil->text().isEmpty());

    w.Show();
    Processa();
    EXPECT_TRUE(w.GroupBox1->isHidden());
    for (QWidget* c : std::initializer_list<QWidget*>{w.Label5, w.cxRadioGroup3, w.cxRadioGroup2ValorUnitario,
                                                      w.lblValorUnitarioBaseado})
        EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
    EXPECT_FALSE(w.CheckBox2->isChecked());
    // A default TDateTime is the empty date. With block H off there is no inventory to date, so
    // the value the constructor put there is gone.
    EXPECT_EQ(w.DataBase(), TDateTime());
    for (QWidget* c : std::initializer_list<QWidget*>{w.cxdDataBase, w.chkRegistroH010, w.SpeedButton1, w.DBEdtConta,
                                                      w.b_conta_contabil})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(erros.empty());
}

TEST_F(ExportacaoEFD318, AnAccountGivenByThePeriodShowsItsNumberAndDescription)
{
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, classificacao, descricao, "
         "ativa) VALUES (246, 1, '1.1.03.01', '1103001', 'Estoque de mercadorias', 1)");
    Janela w(Variant(246));
    EXPECT_EQ(w.vconta_contabil.AsInteger(), 246);
    EXPECT_EQ(w.DBEdtConta->text().toStdString(), "1.1.03.01");
    EXPECT_EQ(w.lblContaContabil->text().toStdString(), "Estoque de mercadorias");

    // The run takes the account's number as typed.
    w.DBEdtConta->setText("11030001");
    w.B_Imprime->click();
    EXPECT_EQ(w.execucoes, 1);
    // Text made of digits alone is passed on as it was typed, even though the chosen account is
    // stored under the number 1.1.03.01.
    EXPECT_DOUBLE_EQ(w.Opcoes.CodigoContaContabil.AsDouble(), 11030001);
    // A number with dots, as the entry takes it, is no failed run: the account's number as stored, by its key.
    for (const char* digitado : {"1.1.03.01", "1.1.9.9"}) {
        w.DBEdtConta->setText(digitado);
        w.B_Imprime->click();
        EXPECT_TRUE(erros.empty()) << digitado;
        EXPECT_EQ(w.Opcoes.CodigoContaContabil.AsString(), "1.1.03.01") << digitado;
    }
    // One run for the digits and one for each of the two dotted numbers.
    EXPECT_EQ(w.execucoes, 3);
    Janela semConta;
    semConta.DBEdtConta->setText("11030001");
    semConta.B_Imprime->click();
    // The typed number counts only together with a chosen account. This window was built without
    // one, so the same digits that were sent before now send nothing.
    EXPECT_TRUE(semConta.Opcoes.CodigoContaContabil.IsNull());

    // Block H off empties the number, and the account goes with it: the run names none.
    w.Show();
    Processa();
    // The first click turns block H on only so that the second can turn it off.
    w.CheckBox2->click();
    w.CheckBox2->click();
    EXPECT_TRUE(w.DBEdtConta->text().isEmpty());
    EXPECT_TRUE(w.vconta_contabil.IsNull());
    EXPECT_TRUE(w.lblContaContabil->text().isEmpty());
    w.B_Imprime->click();
    EXPECT_TRUE(w.Opcoes.CodigoContaContabil.IsNull());

    // A period account that no longer exists is no account: nothing to show, nothing to send.
    Janela sumida(Variant(999));
    EXPECT_TRUE(sumida.vconta_contabil.IsNull());
    EXPECT_TRUE(sumida.DBEdtConta->text().isEmpty());
    sumida.B_Imprime->click();
    EXPECT_TRUE(sumida.Opcoes.CodigoContaContabil.IsNull());
    EXPECT_TRUE(erros.empty());
}

// Follows one round trip of the option: what the first click opens or enables is checked again
// after the second, which has to take it back.
TEST_F(ExportacaoEFD318, BlockHOptionOpensTheEditorAndClosesItAgain)
{
    Janela w;
    w.Show();
    Processa();
    w.CheckBox2->click();
    EXPECT_EQ(w.DataBase(), kFim);  // an empty date takes the period's last day
    EXPECT_TRUE(w.cxdDataBase->isEnabled());
    EXPECT_FALSE(w.cxRadioGroup2ValorUnitario->isHidden());
    EXPECT_TRUE(w.DBEdtConta->isEnabled());
    EXPECT_TRUE(w.chkItensInativos->isEnabled());
    // No block K in force: the items are edited.
    EXPECT_TRUE(w.chkRegistroH010->isChecked());
    EXPECT_TRUE(w.chkRegistroH010->isEnabled());
    EXPECT_FALSE(w.GroupBox1->isHidden());
    EXPECT_EQ(w.height(), 657);
    EXPECT_TRUE(w.Q_InventarioEFD.Active());
    EXPECT_FALSE(w.cxGrid1->ReadOnly());
    EXPECT_FALSE(w.b_AdicionaProduto->isHidden());
    EXPECT_FALSE(w.b_AdicionaProduto->isEnabled());  // enabled by a load only
    EXPECT_FALSE(w.Label5->isHidden());
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    EXPECT_TRUE(w.PopupAutomatico());

    // Gives the field a content, so that finding it empty after the next click proves that
    // switching block H off cleared it.
    w.DBEdtConta->setText("123");
    w.CheckBox2->click();
    EXPECT_EQ(w.DataBase(), TDateTime());
    EXPECT_FALSE(w.cxdDataBase->isEnabled());
    EXPECT_FALSE(w.chkRegistroH010->isChecked());
    EXPECT_TRUE(w.GroupBox1->isHidden());
    EXPECT_EQ(w.height(), 657);  // the window's one size
    EXPECT_TRUE(w.DBEdtConta->text().isEmpty());
    EXPECT_FALSE(w.DBEdtConta->isEnabled());
    EXPECT_FALSE(w.b_conta_contabil->isEnabled());
    EXPECT_FALSE(w.chkItensInativos->isEnabled());
    EXPECT_TRUE(w.cxRadioGroup2ValorUnitario->isHidden());
    EXPECT_TRUE(w.Label5->isHidden());
    EXPECT_FALSE(w.SpeedButton1->isEnabled());
    EXPECT_TRUE(erros.empty());
}

TEST_F(ExportacaoEFD318, WithBlockKInForceTheItemsAreShownReadOnly)
{
    // The date carries a time of day, and the base dates tried lie clear of it on both sides: 30
    // November falls after it, so block K is in force, and 14 November falls before it.
    Exec("UPDATE korvo_fis.empresa SET data_vigencia_bloco_k = '2025-11-15 10:00:00' WHERE codigo_empresa = 1");
    // The one stored row tells which base date the grid was opened for: it counts 1 for 30
    // November and 0 for 14 November.
    Armazena("2025-11-30", "P001", 3);
    Janela w;
    w.Show();
    Processa();
    w.CheckBox2->click();
    EXPECT_FALSE(w.chkRegistroH010->isChecked());
    EXPECT_FALSE(w.chkRegistroH010->isEnabled());
    EXPECT_TRUE(w.b_AdicionaProduto->isHidden());
    EXPECT_TRUE(w.b_ExcluiProduto->isHidden());
    EXPECT_TRUE(w.cxGrid1->ReadOnly());
    EXPECT_FALSE(w.PopupAutomatico());
    EXPECT_FALSE(w.GroupBox1->isHidden());
    EXPECT_EQ(w.Q_InventarioEFD.RecordCount(), 1);
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    EXPECT_FALSE(w.cxRadioGroup3->isHidden());

    // "Adiciona" acts only while the add button is enabled; "Exclui" only while the remove button shows.
    w.Exclui3Click(nullptr);
    // The grid holds a row that could be removed, so the absence of a question means that the
    // hidden remove button stopped the call, not an empty list.
    EXPECT_TRUE(DialogService::Instance().Shown().empty());

    // A data base before the block K date makes them editable again.
    w.SetDataBase(EncodeDate(2025, 11, 14));
    // Setting the date in code does not leave the field, so the exit step, which decides anew
    // whether items may be edited, is called by hand.
    w.cxdDataBaseExit(w.cxdDataBase);
    EXPECT_TRUE(w.chkRegistroH010->isChecked());
    EXPECT_TRUE(w.chkRegistroH010->isEnabled());
    EXPECT_FALSE(w.b_AdicionaProduto->isHidden());
    EXPECT_FALSE(w.cxGrid1->ReadOnly());
    EXPECT_TRUE(w.PopupAutomatico());
    EXPECT_EQ(w.Q_InventarioEFD.RecordCount(), 0);  // the edit option reopened the grid at the new date

    // With the edit option already on, a new date keeps the grid until the next load.
    w.SetDataBase(EncodeDate(2025, 11, 30));
    // Block K is lifted before the date goes back, so the edit option stays on across the change.
    // A grid reopened at 30 November would count the stored row and give 1; the 0 below shows that
    // it was left alone.
    Exec("UPDATE korvo_fis.empresa SET data_vigencia_bloco_k = NULL WHERE codigo_empresa = 1");
    w.cxdDataBaseExit(w.cxdDataBase);
    EXPECT_EQ(w.Q_InventarioEFD.RecordCount(), 0);
    EXPECT_TRUE(erros.empty());
}

TEST_F(ExportacaoEFD318, PriceTableField)
{
    // Key and number differ, 71 against 10, so the checks can tell the sequence kept in
    // nSeq_TabelaPreco from the number shown in the edit. The second table differs by its
    // cancelled mark and must be refused.
    Exec("INSERT INTO korvo_ven.tabela_preco (sequencial_tabela_preco, numero_tabela, descricao, cancelado) VALUES "
         "(71, 10, 'Tabela Varejo', 0), (72, 11, 'Tabela Antiga', 1)");
    Janela w;
    w.cxRadioGroup2ValorUnitario->SetItemIndex(2);
    w.cxRadioGroup2ValorUnitarioClick(nullptr);
    // The window is not shown in this test. isHidden reads the widget's own state, whereas
    // isVisible would be false for as long as the parent is not on screen.
    for (QWidget* c : std::initializer_list<QWidget*>{w.L_TabelaPreco, w.Ed_TabelaPreco, w.Btn_TabelaPreco,
                                                      w.L_DescricaoTabela})
        EXPECT_FALSE(c->isHidden());
    EXPECT_EQ(w.Ed_TabelaPreco->text().toStdString(), "0");

    // The cases run in order on one window, so each starts from what the one before it left. After
    // 10 has set sequence 71, both 0 and the empty text keep it and put 0 in the edit. A refused
    // number resets the sequence to 0 and empties the edit.
    struct Caso {
        const char* texto;
        bool aborta;
        const char* descricao;
        double seq;
        const char* edit;
    };
    // The last text is the digit one followed by the letter O. It looks like the valid 10 and has
    // to be refused like any other text with letters.
    const Caso casos[] = {
        {"10", false, "Tabela Varejo", 71, "10"},
        {"0", false, "<Nenhuma>", 71, "0"},  // keeps the table chosen before
        {"", false, "<Nenhuma>", 71, "0"},
        {"11", true, "", 0, ""},             // cancelled
        {"99", true, "", 0, ""},             // missing
        {"abc", true, "", 0, ""},            // letters: no table's number, refused before the server reads it
        {"1O", true, "", 0, ""},
    };
    for (const Caso& k : casos) {
        // Emptied for each case, so the single message counted below belongs to this case and not
        // to an earlier refusal.
        DialogService::Instance().Reset();
        w.Ed_TabelaPreco->setText(k.texto);
        bool abortou = false;
        // A refused number ends in EAbort after its message. Since the handler is called directly,
        // the exception arrives here; when the field is left through an event, the application
        // absorbs it.
        try {
            w.Ed_TabelaPrecoExit(w.Ed_TabelaPreco);
        } catch (const EAbort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, k.aborta) << k.texto;
        EXPECT_EQ(w.L_DescricaoTabela->text().toStdString(), k.descricao) << k.texto;
        EXPECT_EQ(w.nSeq_TabelaPreco, k.seq) << k.texto;
        EXPECT_EQ(w.Ed_TabelaPreco->text().toStdString(), k.edit) << k.texto;
        if (k.aborta) {
            // An ASSERT, because the next lines read element 0, which does not exist if no message
            // was shown.
            ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
            EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Tabela de Preço não cadastrada ou está cancelada!");
            EXPECT_EQ(DialogService::Instance().Shown()[0].type, TMsgDlgType::Error);
        } else {
            EXPECT_TRUE(DialogService::Instance().Shown().empty());
        }
    }

    // The button picks a table from the active ones.
    std::vector<std::string> tabelas;
    // Queued before the button is pressed because the search is modal: the click returns only once
    // the window has closed, so the script has to be waiting for it. The cast relies on this
    // button opening the global search.
    TForm::QueueModalScript([&](TForm& f) {
        auto& d = static_cast<TF_PesquisaGlobal5&>(f);
        for (d.Query.First(); !d.Query.Eof(); d.Query.Next()) tabelas.push_back(d.Query.Fields(1).AsString());
        EscolheNaPesquisa(d, "10");
    });
    w.Btn_TabelaPrecoClick(nullptr);
    // Single names are counted instead of comparing the whole list, because the demo's own price
    // tables may be listed as well.
    EXPECT_EQ(std::count(tabelas.begin(), tabelas.end(), "Tabela Varejo"), 1);
    EXPECT_EQ(std::count(tabelas.begin(), tabelas.end(), "Tabela Antiga"), 0);  // cancelled
    EXPECT_EQ(w.Ed_TabelaPreco->text().toStdString(), "10");
    EXPECT_EQ(w.nSeq_TabelaPreco, 71);

    // Leaving the price table option hides the field and puts it back to 0, so a table picked
    // earlier is no longer shown.
    w.cxRadioGroup2ValorUnitario->SetItemIndex(1);
    w.cxRadioGroup2ValorUnitarioClick(nullptr);
    EXPECT_TRUE(w.Ed_TabelaPreco->isHidden());
    EXPECT_EQ(w.Ed_TabelaPreco->text().toStdString(), "0");
}

TEST_F(ExportacaoEFD318, AccountField)
{
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc) VALUES (5, 'Matriz', '1'), (6, 'Outra', '2')");
    // Makes company 1 a branch of company 5. An account of company 5 is then accepted in company
    // 1's window, while one of company 6, which gets no such link, is refused.
    Exec("INSERT INTO korvo_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (5, 1)");
    // Each account stands for one outcome: 301 is the company's own, 302 belongs to its parent,
    // 303 to an unrelated company, and 304 is its own but inactive.
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, classificacao, descricao, "
         "ativa) VALUES (301, 1, '1.1.03', '113', 'Estoque próprio', 1), (302, 5, '1.1.04', '114', 'Estoque da matriz', 1), "
         "(303, 6, '1.1.05', '115', 'Estoque de outra empresa', 1), (304, 1, '1.1.06', '116', 'Conta inativa', 0)");
    Janela w;
    struct Caso {
        const char* texto;
        bool aviso;
        int conta;  // vconta_contabil afterwards (0: Null)
        const char* descricao;
    };
    // The order matters, because the window keeps its account from case to case. The refused
    // 1.1.05 comes right after the accepted 1.1.04, so an account that was not cleared would show
    // as 302 instead of 0. Unlike the price table field, 0 and the empty text drop the earlier
    // choice.
    const Caso casos[] = {
        {"0", false, 0, ""},
        {"1.1.03", false, 301, "Estoque próprio"},
        {"", false, 0, ""},  // no number, no account
        {"1.1.04", false, 302, "Estoque da matriz"},
        {"0", false, 0, ""},
        {"1.1.04", false, 302, "Estoque da matriz"},
        {"1.1.05", true, 0, ""},  // the refused number is emptied, and its account with it
        {"1.1.03", false, 301, "Estoque próprio"},
        {"1.1.06", true, 0, ""},
        {"1.1.09", false, 3, "Estoques"},  // the demo company's inventory account
    };
    for (const Caso& k : casos) {
        DialogService::Instance().Reset();
        w.DBEdtConta->setText(k.texto);
        bool abortou = false;
        try {
            w.DBEdtContaExit(w.DBEdtConta);
        } catch (const EAbort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, k.aviso) << k.texto;
        EXPECT_EQ(w.vconta_contabil.IsNull() ? 0 : w.vconta_contabil.AsInteger(), k.conta) << k.texto;
        EXPECT_EQ(w.lblContaContabil->text().toStdString(), k.descricao) << k.texto;
        // Text and account have to go together: without an account the field is empty, even where
        // a 0 was typed.
        EXPECT_EQ(w.DBEdtConta->text().isEmpty(), k.conta == 0) << k.texto;
        if (k.aviso) {
            EXPECT_TRUE(w.DBEdtConta->text().isEmpty());
            ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
            EXPECT_EQ(DialogService::Instance().Shown()[0].text,
                      "Conta Contábil inexistente, inativa ou não pertence à empresa selecionada! Por favor, verifique!");
            EXPECT_EQ(DialogService::Instance().Shown()[0].type, TMsgDlgType::Warning);
        }
    }

    std::vector<std::string> contas;
    TForm::QueueModalScript([&](TForm& f) {
        auto& d = static_cast<TF_PesquisaGlobal5&>(f);
        for (d.Query.First(); !d.Query.Eof(); d.Query.Next()) contas.push_back(d.Query.Fields(0).AsString());
        // The loop above ended past the last row, so the search is rewound before it is confirmed.
        // The first row is 1.1.03, which gives account 301.
        d.Query.First();
        d.B_OK->Click();
    });
    w.b_conta_contabilClick(nullptr);
    // The whole list is compared here. It holds the active accounts of company 1 and of its
    // parent; 1.1.05 is left out for its company and 1.1.06 for being inactive. The last three
    // were in the demo before this test.
    EXPECT_EQ(contas, (std::vector<std::string>{"1.1.03", "1.1.04", "1.1.09", "1.2", "1.2.01"}));
    EXPECT_EQ(w.vconta_contabil.AsInteger(), 301);
    EXPECT_EQ(w.DBEdtConta->text().toStdString(), "1.1.03");
}

TEST_F(ExportacaoEFD318, LoadOptionsStoreTheInventoryAndWriteTheAuditRow)
{
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social) VALUES (7, 'Sessão')");
    Exec("SELECT pkg_korvo.set_empresa(7)");  // the session's company, not the window's, is named
    Janela w;
    AbreEditor(w);

    // Declined: nothing written, the date edit stays locked.
    DialogService::Instance().QueueAnswer(mrNo);
    // The refusal leaves the handler as EAbort. The two counts below show that the question is
    // asked before either the inventory or the audit log is touched.
    EXPECT_THROW(w.SpeedButton1Click(nullptr), EAbort);
    EXPECT_FALSE(w.cxdDataBase->isEnabled());
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.log_korvo"), "0");

    struct Caso {
        int opcao;
        std::vector<std::pair<std::string, std::string>> antes;  // data base, item stored before
        const char* pergunta;
        const char* sufixo;
        std::string depois;        // stored for the data base afterwards
        std::string outraData;     // stored for 2025-11-20 afterwards: another base date is left alone
    };
    // What a system load has to store. The 0 of P001 is a real ind_prop value, not a missing one,
    // while its party is null and prints as a dash.
    const std::string sistema = "P001:10.000:20.500000:205.00:0:-,P002:4.000:8.000000:32.00:2:6";
    // Option 1 has two cases because its result depends on what is stored for the base date. With
    // X2 on 30 November that row is kept; with X4 on 20 November alone there is nothing to bring
    // back, so the system's two items are stored instead. Each case also keeps a row on 20
    // November, which no option may touch.
    const Caso casos[] = {
        {0, {{"2025-11-20", "X1"}},
         "A Opção de Inclusão escolhida irá sobrepor os Valores do Último Processamento feito para esta Empresa e "
         "Período, com os Valores do Sistema. Deseja Continuar?",
         " Opção de Inclusão: Valores do Sistema", sistema, "X1:2.000:1.500000:-:-:-"},
        {1, {{"2025-11-30", "X2"}, {"2025-11-20", "X3"}},
         "A Opção de Inclusão escolhida irá trazer os dados do Último Processamento feito para esta Empresa e Período. "
         "Deseja Continuar?",
         " Opção de Inclusão: Último Processamento", "X2:2.000:1.500000:-:-:-", "X3:2.000:1.500000:-:-:-"},
        {1, {{"2025-11-20", "X4"}},
         "A Opção de Inclusão escolhida irá trazer os dados do Último Processamento feito para esta Empresa e Período. "
         "Deseja Continuar?",
         " Opção de Inclusão: Último Processamento", sistema, "X4:2.000:1.500000:-:-:-"},
        {2, {{"2025-11-30", "X5"}, {"2025-11-20", "X6"}},
         "A Opção de Inclusão escolhida irá APAGAR os dados do Último Processamento feito para esta Empresa e Período. "
         "Deseja Continuar?",
         " Opção de Inclusão: Vazio", "", "X6:2.000:1.500000:-:-:-"},
    };
    for (const Caso& k : casos) {
        Exec("DELETE FROM korvo_fis.inventario_efd");
        // The log is emptied too, so the audit text read further down can only be the one this
        // case wrote.
        Exec("DELETE FROM korvo.log_korvo");
        for (const auto& [data, item] : k.antes) Armazena(data, item, 2);
        DialogService::Instance().Reset();
        w.cxRadioGroup3->SetItemIndex(k.opcao);
        w.cxRadioGroup3Click(nullptr);
        // Choosing another option closes the item list, which stays closed until the load opens it
        // again.
        EXPECT_FALSE(w.Q_InventarioEFD.Active());
        // Switched off by hand, so that finding it enabled after the load proves the load did it.
        // This is also how the button comes back after a run with edited items has locked it.
        w.B_Imprime->setEnabled(false);
        DialogService::Instance().QueueAnswer(mrYes);
        w.SpeedButton1Click(nullptr);
        ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
        EXPECT_EQ(DialogService::Instance().Shown()[0].text, k.pergunta);
        EXPECT_EQ(DialogService::Instance().Shown()[0].type, TMsgDlgType::Confirmation);
        EXPECT_EQ(DialogService::Instance().Shown()[0].buttons, mbYes | mbNo);
        EXPECT_EQ(Estoque(), k.depois) << k.opcao;
        EXPECT_EQ(Estoque("2025-11-20"), k.outraData) << k.opcao;
        // The text names company 7, the session's, while the rows Estoque reads are stored under
        // company 1, the window's. The sentence about the option is added at the end.
        EXPECT_EQ(Scalar("SELECT form || '|' || action || '|' || observacao FROM korvo.log_korvo"),
                  std::string("F_ExportacaoEFD|Insert| Empresa: 7 Período: 01/11/2025 a 30/11/2025 Data Base: 30/11/2025") +
                      k.sufixo);
        EXPECT_TRUE(w.Q_InventarioEFD.Active());
        // The reopened list has to agree with the table: no rows after the empty option, two after
        // a system load, one where a stored item was kept.
        EXPECT_EQ(w.Q_InventarioEFD.RecordCount(), k.depois.empty() ? 0 : (k.depois == sistema ? 2 : 1));
        EXPECT_TRUE(w.b_AdicionaProduto->isEnabled());
        EXPECT_TRUE(w.b_ExcluiProduto->isEnabled());
        EXPECT_TRUE(w.B_Imprime->isEnabled());
        EXPECT_FALSE(w.cxdDataBase->isEnabled());
    }
    // The grid shows the kind of stock and the other party.
    Exec("DELETE FROM korvo_fis.inventario_efd");
    w.cxRadioGroup3->SetItemIndex(0);
    DialogService::Instance().QueueAnswer(mrYes);
    w.SpeedButton1Click(nullptr);
    // With two items loaded the last is P002, the one that has another party to show.
    w.Q_InventarioEFD.Last();
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("TIPO").AsString(), "Estoque de Terceiro");
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("NOME_ENTIDADE_TERCEIRO").AsString(),
              "Indústria de Alimentos Paranaense Ltda");
    // The footer adds 205.00 and 32.00 and prints the sum with a decimal comma.
    EXPECT_EQ(w.cxGrid1->FooterText(7), "237,00");
    EXPECT_TRUE(erros.empty());
}

// A load replaces the company's rows of the period at once, and waits for
// another session's load of the same company and period.
TEST_F(ExportacaoEFD318, LoadReplacesTheStoredRowsAtOnceAndWaitsForAnotherLoadOfThePeriod)
{
    Janela w;
    AbreEditor(w);
    w.cxRadioGroup3->SetItemIndex(0);
    w.cxRadioGroup3Click(nullptr);
    auto carrega = [&] {
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrYes);
        w.SpeedButton1Click(nullptr);
    };
    // Returns the server's error code, so the test can tell a broken constraint from a lock that
    // timed out, or "none" when the load went through. An exception of another type is not caught
    // and fails the test.
    auto estadoDoErro = [&] {
        try {
            carrega();
        } catch (const EDBEngineError& e) {
            return e.SqlState();
        }
        return std::string("none");
    };
    Armazena("2025-11-30", "X1", 2);
    const std::string antes = "X1:2.000:1.500000:-:-:-";
    ASSERT_EQ(Estoque(), antes);

    // The second item cannot be stored: the earlier row stays, the first item is not kept.
    Exec("ALTER TABLE korvo_fis.inventario_efd ADD CONSTRAINT sem_p002 CHECK (cod_item <> 'P002')");
    // 23514 is PostgreSQL's code for a violated check. Finding X1 unchanged afterwards shows that
    // the load's changes were undone together.
    EXPECT_EQ(estadoDoErro(), "23514");
    EXPECT_EQ(Estoque(), antes);
    // A failed load has to close its transaction as well, because PostgreSQL refuses further
    // statements on a connection whose transaction has failed until it is rolled back.
    EXPECT_FALSE(TDatabase::Get("Data_Base").InTransaction());
    Exec("ALTER TABLE korvo_fis.inventario_efd DROP CONSTRAINT sem_p002");

    // Another session is loading the same company and period: this load waits for it.
    PGconn* outra = OpenConnection();
    // The lock must belong to another connection, since PostgreSQL grants a session again an
    // advisory lock it already holds. It is tied to the transaction, so BEGIN has to come first
    // and ROLLBACK lets it go.
    korvo::test::Exec(outra, "BEGIN");
    // This text has to be exactly what the load hashes: table, company, and first and last day as
    // year, month and day, parted by bars. Any other text gives another key, and the load would
    // not wait.
    korvo::test::Exec(outra, "SELECT pg_advisory_xact_lock(hashtextextended('KORVO_FIS.INVENTARIO_EFD|1|20251101|20251130', 0))");
    // Turns an open-ended wait into an error after 200 ms. It arrives as 55P03, PostgreSQL's code
    // for a lock that was not available.
    Exec("SET lock_timeout = '200ms'");
    EXPECT_EQ(estadoDoErro(), "55P03");
    EXPECT_EQ(Estoque(), antes);
    korvo::test::Exec(outra, "ROLLBACK");

    // A load of another period does not hold this one.
    korvo::test::Exec(outra, "BEGIN");
    // Same company, but December's dates, hence another key. The timeout still applies, so a load
    // that waited here would fail instead of returning "none".
    korvo::test::Exec(outra, "SELECT pg_advisory_xact_lock(hashtextextended('KORVO_FIS.INVENTARIO_EFD|1|20251201|20251231', 0))");
    EXPECT_EQ(estadoDoErro(), "none");
    EXPECT_EQ(Estoque(), "P001:10.000:20.500000:205.00:0:-,P002:4.000:8.000000:32.00:2:6");
    korvo::test::Exec(outra, "ROLLBACK");
    Exec("RESET lock_timeout");
    // The lock went with the load's transaction.
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"
                     " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"), "0");
    EXPECT_TRUE(erros.empty());
}

TEST_F(ExportacaoEFD318, EditorAddsEditsAndRemovesStoredItems)
{
    Exec("UPDATE korvo_mat.material SET tipo_material = 'P' WHERE codigo_material <> 5");
    // Leaves material 5 as the only one of type M; the code entered for it below is M5.
    Exec("UPDATE korvo_mat.material SET tipo_material = 'M' WHERE codigo_material = 5");
    Janela w;
    AbreEditor(w);
    w.cxRadioGroup3->SetItemIndex(2);
    DialogService::Instance().QueueAnswer(mrYes);
    w.SpeedButton1Click(nullptr);  // "Vazio"
    ASSERT_TRUE(w.b_AdicionaProduto->isEnabled());

    w.Adiciona3Click(nullptr);
    ASSERT_EQ(w.Q_InventarioEFD.State(), TDataSetState::dsInsert);
    // A new row has its key, company and base date before anything is typed, so it can be posted
    // as soon as the item's own fields are filled.
    EXPECT_GT(w.Q_InventarioEFD.FieldByName("id_inventario_efd").AsFloat(), 0);
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("empresa").AsString(), "1");
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("data_base").AsDateTime(), kFim);

    Variant codigo(std::string("M5"));
    w.cxGrid1DBTableView1COD_ITEMPropertiesValidate(nullptr, codigo);
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("DESCRICAO").AsString(), "Caixa de papelão");
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("UNID").AsString(), "UN");
    Variant qtd(2.0), unit(1.255);
    w.cxGrid1DBTableView1QTDPropertiesValidate(nullptr, qtd);
    w.cxGrid1DBTableView1VL_UNITPropertiesValidate(nullptr, unit);
    // The value follows from the two cells: 2 x 1.255 = 2.51.
    EXPECT_DOUBLE_EQ(w.Q_InventarioEFD.FieldByName("vl_item").AsFloat(), 2.51);
    w.Q_InventarioEFD.Post();
    EXPECT_EQ(Estoque(), "M5:2.000:1.255000:2.51:-:-");
    EXPECT_EQ(Scalar("SELECT descricao || '|' || unid FROM korvo_fis.inventario_efd"), "Caixa de papelão|UN");

    // The item search; a code not in the list clears description and unit.
    TForm::QueueModalScript([&](TForm& f) {
        auto& d = static_cast<TF_PesquisaGlobal5&>(f);
        for (d.Query.First(); !d.Query.Eof() && d.Query.Fields(0).AsString() != "P003"; d.Query.Next()) {
        }
        d.B_OK->Click();
    });
    // The row just posted is still the current one, so picking P003 changes that row instead of
    // adding another. Estoque therefore shows P003 alone afterwards, with M5 gone.
    w.cxGrid1DBTableView1COD_ITEMPropertiesButtonClick(nullptr);
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("COD_ITEM").AsString(), "P003");
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("DESCRICAO").AsString(), "Refrigerante cola 2L");
    Variant qtd3(3.0), unit3(0.3333);
    w.cxGrid1DBTableView1QTDPropertiesValidate(nullptr, qtd3);
    w.cxGrid1DBTableView1VL_UNITPropertiesValidate(nullptr, unit3);
    // While editing, the value is the plain product, 3 x 0.3333 = 0.9999. The stored column has
    // two decimals, so the same row reads 1.00 once posted.
    EXPECT_DOUBLE_EQ(w.Q_InventarioEFD.FieldByName("vl_item").AsFloat(), 0.9999);
    w.Q_InventarioEFD.Post();
    EXPECT_EQ(Estoque(), "P003:3.000:0.333300:1.00:-:-");
    Variant nenhum(std::string("NAO-EXISTE"));
    w.cxGrid1DBTableView1COD_ITEMPropertiesValidate(nullptr, nenhum);  // not editing: ignored
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("COD_ITEM").AsString(), "P003");
    // The same unknown code is tried again with the row in edit state, where it does take effect.
    // Cancel then discards the cleared fields and leaves P003 as stored.
    w.Q_InventarioEFD.Edit();
    w.cxGrid1DBTableView1COD_ITEMPropertiesValidate(nullptr, nenhum);
    EXPECT_TRUE(w.Q_InventarioEFD.FieldByName("DESCRICAO").IsNull());
    w.Q_InventarioEFD.Cancel();

    // "Exclui" does nothing while the remove button is disabled, as the button itself.
    DialogService::Instance().Reset();
    w.b_ExcluiProduto->setEnabled(false);
    w.Exclui3Click(nullptr);
    EXPECT_TRUE(DialogService::Instance().Shown().empty());
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd"), "1");
    w.b_ExcluiProduto->setEnabled(true);

    // Removing asks first.
    DialogService::Instance().Reset();
    DialogService::Instance().QueueAnswer(mrNo);
    w.Exclui3Click(nullptr);
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd"), "1");
    DialogService::Instance().QueueAnswer(mrYes);
    w.b_ExcluiProduto->click();
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd"), "0");
    // Both removals asked, the one declined through the menu handler and the one confirmed through
    // the button, so neither way skips the question.
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Deseja excluir registro?", "Deseja excluir registro?"}));

    // A hidden add button still answers "Adiciona" while enabled.
    w.b_AdicionaProduto->hide();
    w.Adiciona3Click(nullptr);
    EXPECT_EQ(w.Q_InventarioEFD.State(), TDataSetState::dsInsert);
    w.Q_InventarioEFD.Cancel();
    EXPECT_TRUE(erros.empty());
}

TEST_F(ExportacaoEFD318, GenerateButtonRunsTheFileAndIsLockedAfterARunWithEditedItems)
{
    // One path serves the blocks of this test in turn: the first run leaves a complete file, and
    // the failing runs further down must leave that file as it was.
    const std::string caminho = temporaria_.Arquivo("efd318_" + DbName() + ".txt");
    {
        Janela w(Variant(), caminho);
        w.Show();
        Processa();
        w.cxRadioGroup1->SetItemIndex(1);
        w.cliqueDuplo = true;
        w.B_Imprime->click();
        EXPECT_EQ(w.execucoes, 1);  // the second click was dropped
        EXPECT_EQ(w.Opcoes.Finalidade, 1);
        EXPECT_FALSE(w.Opcoes.GerarBlocoH);
        EXPECT_TRUE(w.B_Imprime->isEnabled());
        EXPECT_EQ(Textos(), std::vector<std::string>{"Processamento Concluído!"});
        // Record 9999 closes an EFD file, so finding it shows that the file was written through to
        // its end.
        EXPECT_NE(korvo::test::ReadFile(caminho).find("|9999|"), std::string::npos);
        EXPECT_TRUE(w.ArquivoGerado());
        // Without this the next run would click the button from inside itself again.
        w.cliqueDuplo = false;
        w.B_Imprime->click();
        EXPECT_EQ(w.execucoes, 2);  // generates again
    }
    {
        Janela w(Variant(), caminho);
        AbreEditor(w);
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrYes);
        w.SpeedButton1Click(nullptr);
        // The edit is left unposted. The button has to post it before the run, and the 7.000 read
        // from the table below shows that it did.
        w.Q_InventarioEFD.Edit();
        w.Q_InventarioEFD.FieldByName("QTD").SetAsFloat(7);
        w.B_Imprime->click();
        EXPECT_EQ(w.execucoes, 1);
        EXPECT_TRUE(w.Opcoes.GerarBlocoH);
        EXPECT_TRUE(w.Opcoes.EditarItensH010);
        EXPECT_EQ(w.Opcoes.DataBase, kFim);
        // After a run with edited items, generating, adding and removing are all locked. The
        // earlier window, which ran without block H, kept its button and could generate twice.
        EXPECT_FALSE(w.B_Imprime->isEnabled());
        EXPECT_FALSE(w.b_AdicionaProduto->isEnabled());
        EXPECT_FALSE(w.b_ExcluiProduto->isEnabled());
        EXPECT_EQ(Scalar("SELECT qtd FROM korvo_fis.inventario_efd WHERE cod_item = 'P001'"), "7.000");  // posted first
    }
    {
        // Without a configuration for the period: both messages, nothing reaches the error window.
        // The file of the earlier run stays as it was.
        const std::string anterior = korvo::test::ReadFile(caminho);
        // Guards the comparison further down: if the file were missing or empty, finding it
        // unchanged would prove nothing.
        ASSERT_NE(anterior.find("|9999|"), std::string::npos);
        Janela w(Variant(), caminho);
        // Replaces the id given to the constructor. The run reads the field when it starts, so the
        // window can be turned to a period without configuration after it is built.
        w.v_idApuracaoIcms = 999;
        DialogService::Instance().Reset();
        w.B_Imprime->click();
        EXPECT_EQ(Textos(), (std::vector<std::string>{
                                "Não existe Configuração do Exercício cadastrada para o Ano relativo ao período "
                                "selecionado! ",
                                "Erro ao tentar gerar o arquivo!"}));
        EXPECT_EQ(korvo::test::ReadFile(caminho), anterior);
        // A failed run may leave neither a changed target nor additional files next to it.
        EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());
        EXPECT_FALSE(w.ArquivoGerado());
        EXPECT_TRUE(w.B_Imprime->isEnabled());
    }
    // Checked at this point because the next block causes an error that does reach the handler.
    EXPECT_TRUE(erros.empty());
    {
        // A block that fails: the message, the error re-raised, the earlier file untouched.
        const std::string anterior = korvo::test::ReadFile(caminho);
        Janela w(Variant(), caminho);
        w.Show();
        Processa();
        w.falhaBlocoG = true;
        DialogService::Instance().Reset();
        w.B_Imprime->click();
        EXPECT_EQ(Textos(), std::vector<std::string>{"Erro ao tentar gerar o arquivo!"});
        EXPECT_EQ(erros, std::vector<std::string>{"bloco G indisponível"});
        EXPECT_EQ(korvo::test::ReadFile(caminho), anterior);
        EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());
        EXPECT_FALSE(w.ArquivoGerado());
        // The next run of the same window completes and replaces the file.
        w.falhaBlocoG = false;
        DialogService::Instance().Reset();
        w.B_Imprime->click();
        EXPECT_EQ(Textos(), std::vector<std::string>{"Processamento Concluído!"});
        EXPECT_TRUE(w.ArquivoGerado());
        // This time block G was framed. Its two records are counted in the closing one, which
        // tells the new file's block from a run that stopped before it.
        EXPECT_NE(korvo::test::ReadFile(caminho).find("|G990|2|"), std::string::npos);
        erros.clear();
    }
    std::remove(caminho.c_str());
}

TEST_F(ExportacaoEFD318, Layout019OpensTheWindowModallyAndFreesIt)
{
    // The openers have to be registered before one can be looked up by its layout code.
    RegistraGeradoresEFD();
    const TAbreGeradorEFD* abre = GeradorEFD("019");
    ASSERT_NE(abre, nullptr);
    TEntradaEFD e;
    e.CodigoEmpresa = 1;
    e.IdApuracaoIcms = 2;
    e.GeraBloco1010 = 1;
    e.DataInicial = kInicio;
    e.DataFinal = kFim;
    e.CaminhoArquivo = " /tmp/x.txt ";
    // A QPointer turns null when its object is destroyed, so the test can ask whether the window
    // was freed without touching memory that is gone.
    QPointer<TF_ExportacaoEFD318> aberta;
    bool modal = false;
    TForm::QueueModalScript([&](TForm& f) {
        aberta = dynamic_cast<TF_ExportacaoEFD318*>(&f);
        modal = f.IsModal();
        if (aberta) {
            EXPECT_EQ(aberta->v_CodigoEmpresa, 1);
            EXPECT_EQ(aberta->v_idApuracaoIcms, 2);
            EXPECT_EQ(aberta->v_geraBloco1010, 1);
            EXPECT_EQ(aberta->v_DataInicial, kInicio);
            EXPECT_EQ(aberta->v_caminhoArquivo, "/tmp/x.txt");
            EXPECT_TRUE(aberta->vconta_contabil.IsNull());
            // Compared by address: the window has to work on the shared catalogue of layout 019
            // itself, not on one with equal contents. No test catalogue is involved here.
            EXPECT_EQ(&aberta->Gerador().Catalogo(), &CatalogoEFD019());
        }
        f.close();
    });
    EXPECT_FALSE((*abre)(nullptr, e));  // closed without a run: no file
    EXPECT_TRUE(modal);
    EXPECT_TRUE(aberta.isNull());  // freed by the opener
    // No script left over means that a modal window did open and ran it. One left behind would be
    // run by the next modal window instead.
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);

    // What the window's runs left is what the opener reports.
    TForm::QueueModalScript([&](TForm& f) {
        // The flag is set directly, so the opener's true result is checked without running the
        // full generator.
        if (auto* w = dynamic_cast<TF_ExportacaoEFD318*>(&f)) w->Gerador().ArquivoGerado = true;  // as a completed run leaves it
        f.close();
    });
    EXPECT_TRUE((*abre)(nullptr, e));
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
}

TEST_F(ExportacaoEFD318, F3OpensTheSearchOfItsFieldAndLeavingAFieldRunsItsExitStep)
{
    Exec("INSERT INTO korvo_ven.tabela_preco (sequencial_tabela_preco, numero_tabela, descricao, cancelado) VALUES "
         "(81, 20, 'Tabela Promocional', 0)");
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, classificacao, descricao, "
         "ativa) VALUES (401, 1, '1.1.07', '117', 'Mercadorias', 1)");
    Janela w;
    // Both fields have to be usable before they can take F3: switching block H on enables the
    // account field, and option 2 brings up the price table.
    AbreEditor(w);
    w.cxRadioGroup2ValorUnitario->SetItemIndex(2);
    w.cxRadioGroup2ValorUnitarioClick(nullptr);
    Processa();

    struct Campo {
        QLineEdit* edit;
        std::string escolhido;
    };
    for (const Campo& c : {Campo{w.Ed_TabelaPreco, "20"}, Campo{w.DBEdtConta, "1.1.07"}}) {
        bool aberta = false;
        TForm::QueueModalScript([&](TForm& f) {
            auto& d = static_cast<TF_PesquisaGlobal5&>(f);
            aberta = true;
            EscolheNaPesquisa(d, c.escolhido);
        });
        c.edit->setFocus();
        Processa();
        QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        // sendEvent returns only when the key has been handled. By then the modal search has
        // opened, run the script and closed, so the result can be checked on the next line.
        QApplication::sendEvent(c.edit, &f3);
        EXPECT_TRUE(aberta) << c.escolhido;
        EXPECT_EQ(c.edit->text().toStdString(), c.escolhido);
    }
    EXPECT_EQ(w.nSeq_TabelaPreco, 81);
    EXPECT_EQ(w.vconta_contabil.AsInteger(), 401);

    // Leaving the price table with an unknown number: the message, and the edit emptied.
    DialogService::Instance().Reset();
    w.Ed_TabelaPreco->setText("77");
    // The focus event is built by hand, so the exit step runs even where the window system does
    // not give the test window the focus.
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w.Ed_TabelaPreco, &saida);
    EXPECT_EQ(Textos(), std::vector<std::string>{"Tabela de Preço não cadastrada ou está cancelada!"});
    EXPECT_TRUE(w.Ed_TabelaPreco->text().isEmpty());
    EXPECT_TRUE(erros.empty());  // the abort is silent
}

TEST_F(ExportacaoEFD318, TypedCellsGoThroughTheValidationSteps)
{
    Exec("UPDATE korvo_mat.material SET tipo_material = 'M' WHERE codigo_material = 5");
    Janela w;
    AbreEditor(w);
    w.cxRadioGroup3->SetItemIndex(2);
    DialogService::Instance().QueueAnswer(mrYes);
    w.SpeedButton1Click(nullptr);
    w.b_AdicionaProduto->click();
    ASSERT_EQ(w.Q_InventarioEFD.State(), TDataSetState::dsInsert);
    // The cells are written through the grid's delegate, the way Qt commits a cell editor, so the
    // link from the column to its validation step is tested too, not just the step itself.
    QAbstractItemDelegate* d = w.cxGrid1->View()->itemDelegate();
    QAbstractItemModel* m = w.cxGrid1->Model();
    // The price is typed with the separator in force, so it is read as 1.255 whether that is a
    // comma or a point.
    const std::string decimal(1, FormatSettings().DecimalSeparator);
    struct Celula {
        int coluna;
        std::string texto;
    };
    // Columns 0, 5 and 6 take the item, the quantity and the unit price. The price comes last, and
    // the value must by then follow from both numbers: 2 x 1.255 = 2.51.
    for (const Celula& c : {Celula{0, "M5"}, Celula{5, "2"}, Celula{6, "1" + decimal + "255"}}) {
        QLineEdit editor;
        editor.setText(QString::fromStdString(c.texto));
        d->setModelData(&editor, m, m->index(0, c.coluna));
    }
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("DESCRICAO").AsString(), "Caixa de papelão");
    EXPECT_EQ(w.Q_InventarioEFD.FieldByName("UNID").AsString(), "UN");
    EXPECT_DOUBLE_EQ(w.Q_InventarioEFD.FieldByName("VL_ITEM").AsFloat(), 2.51);
    w.Q_InventarioEFD.Post();
    // The stored row is the same as when the validation handlers were called directly in the
    // editor test.
    EXPECT_EQ(Estoque(), "M5:2.000:1.255000:2.51:-:-");
    EXPECT_TRUE(erros.empty());
}
