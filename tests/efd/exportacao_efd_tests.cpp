// The generator windows of the first layouts ("002", "003", "004"): their
// own inputs of companies, period and file, entered from the period window
// (locked) or used on their own, the run's checks of those inputs, and the
// file of a closed period written through the window.
#include "core/Exceptions.h"
#include "efd/ConfereEFD.h"
#include "efd/windows/U_ExportacaoEFD.h"
#include "efd/windows/U_ExportacaoEFD202.h"
#include "efd/windows/U_ExportacaoEFD203.h"
#include "frame/C_PesquisaGlobal5.h"
#include "support/Files.h"
#include "support/Layout.h"
#include "EfdBlocosTeste.h"
#include "JanelaEFDTeste.h"
#include "NovembroDoDemo.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace korvo;

namespace {

// The demo's company as the windows name it after their own captions.
const std::string kEmpresa = " - (01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81";

std::unique_ptr<TF_ExportacaoEFD> Janela(const std::string& codigo)
{
    if (codigo == "002") return std::make_unique<TF_ExportacaoEFD202>(nullptr, LinhaLeiauteEFD("002"));
    if (codigo == "004") return std::make_unique<TF_ExportacaoEFD203>(nullptr, LinhaLeiauteEFD("004"));
    return std::make_unique<TF_ExportacaoEFD>(nullptr, LinhaLeiauteEFD("003"));
}

QDate Dia(const char* texto) { return QDate::fromString(texto, "dd/MM/yyyy"); }

class JanelasIniciais : public test::JanelaEFDTeste {
protected:
    JanelasIniciais() : JanelaEFDTeste("efd_inicial") {}

    // The demo's November with its documents and its period moved to November 2010.
    void Novembro2010()
    {
        test::RecuaDemo(Conn(), 15);
    }
    // The inputs as the user types them.
    static void Entradas(TF_ExportacaoEFD& w, const char* empresas, const char* inicio, const char* fim,
                         const std::string& arquivo)
    {
        w.MemoEmpresa->setPlainText(QString::fromUtf8(empresas));
        w.Edit_Data_Inicial->setDate(Dia(inicio));
        w.Edit_Data_Final->setDate(Dia(fim));
        w.Edit1->setText(QString::fromStdString(arquivo));
    }
    // The run of the generate button; the texts of the messages it showed.
    static std::vector<std::string> Gera(TF_ExportacaoEFD& w)
    {
        DialogService::Instance().Reset();
        try {
            w.B_ImprimeClick(nullptr);
        } catch (const EAbort&) {
        }
        std::vector<std::string> r;
        for (const ShownDialog& d : DialogService::Instance().Shown()) r.push_back(d.text);
        return r;
    }
};

// Each window: its caption, size, the inventory box of its version; shown on
// its own it starts with the session's company, today and block H off.
TEST_F(JanelasIniciais, ShownOnItsOwnEachWindowStartsWithTheSessionsCompanyAndToday)
{
    Exec("SELECT pkg_korvo.set_empresa(1)");
    struct Caso {
        const char* codigo;
        const char* nome;
        const char* legenda;
        int largura, altura;
        const char* caixa;
    };
    const Caso casos[] = {
        {"002", "F_ExportacaoEFD202", "Escrituração Fiscal Digital  - V. 2.0.2", 681, 596,
         "Selecionar Itens do Inventário - RegistroH010"},
        {"003", "F_ExportacaoEFD", "Escrituração Fiscal Digital", 835, 621, "Editar Itens do Inventário - RegistroH010"},
        {"004", "F_ExportacaoEFD203", "Escrituração Fiscal Digital - V. 2.0.3", 835, 621,
         "Editar Itens do Inventário - RegistroH010"},
    };
    const QDate hoje = QDate::currentDate();
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        auto w = Janela(k.codigo);
        w->Show();
        Processa();
        EXPECT_EQ(w->objectName().toStdString(), k.nome);
        EXPECT_EQ(w->windowTitle().toStdString(), k.legenda + kEmpresa);  // the session's company
        EXPECT_EQ(w->Leiaute().Codigo, k.codigo);
        EXPECT_EQ(w->B_Imprime->text().toStdString(), "&Gerar Arquivo");
        EXPECT_FALSE(w->B_Visualiza->isVisible());
        EXPECT_EQ(w->width(), k.largura);
        EXPECT_EQ(w->height(), k.altura);  // with the grid's room from the start
        EXPECT_EQ(w->CheckBox1->objectName().toStdString(), "CheckBox1");
        EXPECT_EQ(w->CheckBox1->text().toStdString(), k.caixa);
        EXPECT_EQ(w->cxDateEdit1->objectName().toStdString(), "cxDateEdit1");
        EXPECT_EQ(w->MemoEmpresa->toPlainText().toStdString(), "1");
        EXPECT_EQ(w->Edit_Data_Inicial->date(), hoje);
        EXPECT_EQ(w->Edit_Data_Final->date(), hoje);
        EXPECT_FALSE(w->MemoEmpresa->isReadOnly());
        for (QWidget* c : {static_cast<QWidget*>(w->b_empresa), static_cast<QWidget*>(w->SpeedButton2),
                           static_cast<QWidget*>(w->Edit_Data_Inicial), static_cast<QWidget*>(w->Edit_Data_Final)})
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(w->Edit1->isReadOnly());
        EXPECT_FALSE(w->CheckBox2->isChecked());
        EXPECT_FALSE(w->cxDateEdit1->isEnabled());
        EXPECT_FALSE(w->CheckBox1->isEnabled());
        EXPECT_FALSE(w->GroupBox1->isVisible());
        // the inventory's box is inset as the options above it, never at the window's edge
        EXPECT_GT(w->GroupBox1->mapTo(w.get(), QPoint(0, 0)).x(), 0);
        EXPECT_EQ(w->GroupBox1->mapTo(w.get(), QPoint(0, 0)).x(), w->CheckBox1->mapTo(w.get(), QPoint(0, 0)).x());
        EXPECT_EQ(w->GroupBox1->mapTo(w.get(), QPoint(w->GroupBox1->width(), 0)).x(),
                  w->SpeedButton2->mapTo(w.get(), QPoint(w->SpeedButton2->width(), 0)).x());
        EXPECT_FALSE(w->Travado());
        // The generator's inputs follow the window's.
        w->MemoEmpresa->setPlainText("\n 3 \n1\n");
        EXPECT_EQ(w->v_CodigoEmpresa, 3);
        EXPECT_EQ(w->EmpresasDaLista(), (std::vector<int>{3, 1}));
        w->Edit_Data_Final->setDate(Dia("31/03/2010"));
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy", w->v_DataFinal), "31/03/2010");
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The dates each layout takes, both the initial and the final one; a refused
// period stops the run with its warning before any file.
TEST_F(JanelasIniciais, EachLayoutTakesThePeriodsOfItsYears)
{
    const std::string antes = "Período não permitido nesta versão. Para datas até 31/12/2010 utilizar a versão anterior";
    const std::string depois3 = "Período não permitido nesta versão. Para datas a partir de 01/01/2011 utilizar a nova versão";
    const std::string depois4 =
        "Período não permitido nesta versão. Para datas maiores de 31/12/2011 utilizar a versão anterior (2.0.3)";
    struct Caso {
        const char* codigo;
        int inicio, fim;
        std::string aviso;
    };
    const std::string antes3 = "Período não permitido nesta versão. Para datas até 31/12/2009 utilizar a versão anterior";
    const std::string antes2 = "Período não permitido nesta versão. A escrituração fiscal digital começa em 01/01/2009";
    const std::string depois2 = "Período não permitido nesta versão. Para datas a partir de 01/01/2010 utilizar a nova versão";
    const Caso casos[] = {
        {"003", 20101201, 20101231, ""},     {"003", 20110101, 20110131, depois3}, {"003", 20101201, 20110101, ""},
        {"003", 20090101, 20090131, antes3}, {"004", 20110101, 20110131, ""},      {"004", 20111201, 20111231, ""},
        {"004", 20101231, 20110131, antes},  {"004", 20120101, 20120131, depois4}, {"004", 20111201, 20120101, ""},
        {"004", 20101201, 20120131, antes},  {"002", 20080101, 20080131, antes2},  {"002", 20250101, 20250131, depois2},
        {"002", 20090101, 20091231, ""},     {"003", 20100101, 20100131, ""},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(LinhaLeiauteEFD(k.codigo).PeriodoRecusado(k.inicio, k.fim), k.aviso)
            << k.codigo << " " << k.inicio << " " << k.fim;

    for (const auto& [codigo, inicio, fim, aviso] :
         {std::tuple<const char*, const char*, const char*, std::string>{"003", "01/01/2011", "31/01/2011", depois3},
          {"004", "31/12/2010", "31/01/2011", antes}, {"004", "01/01/2012", "31/01/2012", depois4},
          {"002", "01/12/2008", "31/12/2008", antes2}, {"002", "01/01/2010", "31/01/2010", depois2}}) {
        SCOPED_TRACE(std::string(codigo) + " " + inicio);
        auto w = Janela(codigo);
        Entradas(*w, "1", inicio, fim, caminho);
        EXPECT_EQ(Gera(*w), std::vector<std::string>{aviso});
        EXPECT_EQ(DialogService::Instance().Shown().front().type, TMsgDlgType::Warning);
        EXPECT_FALSE(std::filesystem::exists(caminho));
    }
}

// The companies of the list: one a line, blank lines skipped; each must be a
// company the session may see, and all of them one establishment (one CNPJ
// and state registration); the path must be given. Each refusal stops the
// run before any file.
TEST_F(JanelasIniciais, TheListOfCompaniesAndThePathAreCheckedBeforeTheFile)
{
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf, cep, tipo_pessoa)"
         " SELECT 72, 'Outra inscrição', cgc, '999999999999', uf, cep, tipo_pessoa"
         " FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    struct Caso {
        const char* empresas;
        std::string arquivo;
        std::string mensagem;
        TMsgDlgType tipo;
    };
    const Caso casos[] = {
        {"", caminho, "É necessário informar a empresa!", TMsgDlgType::Error},
        {"\n  \n", caminho, "É necessário informar a empresa!", TMsgDlgType::Error},
        {"1\n99", caminho, "Empresa (99) não cadastrada!", TMsgDlgType::Error},
        {"1\nfilial", caminho, "Empresa (filial) não cadastrada!", TMsgDlgType::Error},
        {"1\n72", caminho, kMensagemEmpresasDistintas, TMsgDlgType::Error},
        {"1", "", "Por favor especifique o arquivo antes de continuar.", TMsgDlgType::Information},
    };
    auto w = Janela("003");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.empresas);
        Entradas(*w, k.empresas, "01/11/2010", "30/11/2010", k.arquivo);
        EXPECT_EQ(Gera(*w), std::vector<std::string>{k.mensagem});
        EXPECT_EQ(DialogService::Instance().Shown().front().type, k.tipo);
        EXPECT_FALSE(std::filesystem::exists(caminho));
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Tab in the companies' list goes on to the next input; it is never typed
// into a code. The period's dates are typed as every date edit.
TEST_F(JanelasIniciais, TabLeavesTheCompaniesListWithoutTypingIntoItAndThePeriodIsRetyped)
{
    auto w = Janela("003");
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->MemoEmpresa->clear();
    w->MemoEmpresa->setFocus();
    QTest::keyClicks(w->MemoEmpresa, "1");
    QTest::keyClick(w->MemoEmpresa, Qt::Key_Tab);
    EXPECT_EQ(w->MemoEmpresa->toPlainText().toStdString(), "1");
    EXPECT_FALSE(w->MemoEmpresa->hasFocus());
    EXPECT_EQ(w->EmpresasDaLista(), std::vector<int>{1});
    // past the list's button, straight into the first date: the digits typed next are its
    EXPECT_TRUE(w->Edit_Data_Inicial->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), "01122010");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(w->Edit_Data_Inicial->date(), QDate(2010, 12, 1));
    EXPECT_TRUE(w->Edit_Data_Final->hasFocus());
    // and back again
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(w->MemoEmpresa->hasFocus());
    // the button still opens the search with the mouse
    TForm::QueueModalScript([](TForm& f) { static_cast<TF_PesquisaGlobal5&>(f).B_Cancela->Click(); });
    QTest::mouseClick(w->b_empresa, Qt::LeftButton);
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    // the period holding dates is retyped as every date edit, from the day
    for (QDateEdit* e : {w->Edit_Data_Inicial, w->Edit_Data_Final}) {
        e->setDate(QDate(2025, 11, 1));
        e->setFocus();
        QTest::keyClicks(e, "10122025");
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(e->date(), QDate(2025, 12, 10)) << e->objectName().toStdString();
    }
    // a date of the period left half typed: the run refuses naming the period, and writes nothing
    for (QDateEdit* e : {w->Edit_Data_Inicial, w->Edit_Data_Final}) {
        SCOPED_TRACE(e->objectName().toStdString());
        w->Edit1->setText(QString::fromStdString(caminho));
        e->setFocus();
        QTest::keyClicks(e, "011210");
        QTest::keyClick(e, Qt::Key_Tab);
        DialogService::Instance().Reset();
        w->B_Imprime->click();
        ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
        EXPECT_EQ(DialogService::Instance().Shown()[0].text,
                  "Data incompleta em \"Período\": digite a data inteira (dia, mês e ano) ou escolha-a no calendário.");
        EXPECT_EQ(w->focusWidget(), e) << "the clerk is put back on the field";
        EXPECT_FALSE(std::filesystem::exists(caminho));
        e->setDate(QDate(2010, 12, 1));
    }
    test::SaveShot(w.get(), "F_ExportacaoEFD_Tab");
}

// The company search appends the chosen code as a line, also a code already
// listed; a cancelled search changes nothing.
TEST_F(JanelasIniciais, TheSearchAppendsTheChosenCompany)
{
    auto w = Janela("004");
    w->MemoEmpresa->setPlainText("1");
    std::vector<std::string> colunas;
    for (int vez = 0; vez < 2; ++vez)
        TForm::QueueModalScript([&](TForm& f) {
            auto& d = static_cast<TF_PesquisaGlobal5&>(f);
            colunas.clear();
            for (int i = 0; i < d.Query.FieldCount(); ++i) colunas.push_back(d.Query.Fields(i).FieldName());
            for (d.Query.First(); !d.Query.Eof() && d.Query.Fields(0).AsString() != "1";) d.Query.Next();
            d.B_OK->Click();
        });
    w->b_empresaClick(nullptr);
    w->b_empresaClick(nullptr);
    TForm::QueueModalScript([](TForm& f) { static_cast<TF_PesquisaGlobal5&>(f).B_Cancela->Click(); });
    w->b_empresaClick(nullptr);
    EXPECT_EQ(w->MemoEmpresa->toPlainText().toStdString(), "1\n1\n1");
    EXPECT_EQ(colunas, (std::vector<std::string>{"Empresa", "Razão Social", "UF"}));
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    // F3 in the list opens the search, in the path the file choice.
    TForm::QueueModalScript([](TForm& f) {
        auto& d = static_cast<TF_PesquisaGlobal5&>(f);
        for (d.Query.First(); !d.Query.Eof() && d.Query.Fields(0).AsString() != "1";) d.Query.Next();
        d.B_OK->Click();
    });
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(w->MemoEmpresa, &f3);
    EXPECT_EQ(w->MemoEmpresa->toPlainText().toStdString(), "1\n1\n1\n1");
    DialogService::Instance().QueueTextAnswer(caminho);
    QApplication::sendEvent(w->Edit1, &f3);
    EXPECT_EQ(w->Edit1->text().toStdString(), caminho);
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    // The window's own insert into the scratch table, no commit of its own.
    Exec("DELETE FROM korvo.clausula_in WHERE chave = 7");
    w->IncluirClausulaIN(7, "I", 42);
    EXPECT_EQ(Scalar("SELECT caracter || numero FROM korvo.clausula_in WHERE chave = 7"), "I42");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The file choice: a chosen file that exists already is replaced only when the user says so.
TEST_F(JanelasIniciais, TheFileChoiceAsksBeforeReplacingAFile)
{
    auto w = Janela("003");
    w->Edit1->setText("antes.txt");
    { std::ofstream(caminho) << "outro arquivo"; }
    for (int resposta : {mrNo, mrYes}) {
        DialogService::Instance().Reset();
        DialogService::Instance().QueueTextAnswer(caminho);
        DialogService::Instance().QueueAnswer(resposta);
        w->SpeedButton2Click(nullptr);
        ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
        EXPECT_EQ(DialogService::Instance().Shown()[0].buttons, mbYes | mbNo);
        EXPECT_EQ(w->Edit1->text().toStdString(), resposta == mrYes ? caminho : "antes.txt");
    }
    // A new file's name is taken without a question.
    std::remove(caminho.c_str());
    DialogService::Instance().Reset();
    DialogService::Instance().QueueTextAnswer(caminho + ".novo");
    w->SpeedButton2Click(nullptr);
    EXPECT_TRUE(DialogService::Instance().Shown().empty());
    EXPECT_EQ(w->Edit1->text().toStdString(), caminho + ".novo");
    // A cancelled dialog changes nothing.
    DialogService::Instance().Reset();
    w->SpeedButton2Click(nullptr);
    EXPECT_EQ(w->Edit1->text().toStdString(), caminho + ".novo");
}

// Entered from the period window the list, the period and the path are the
// period's and stay locked, also when the inventory box would open them; on
// its own the box opens the list and the period and the inventory's
// generation locks them again.
TEST_F(JanelasIniciais, ThePeriodWindowsLockStays)
{
    for (const char* codigo : {"002", "003", "004"}) {
        SCOPED_TRACE(codigo);
        auto w = Janela(codigo);
        bool travado = false, periodoTravado = false;
        std::string memo;
        TForm::QueueModalScript([&](TForm& f) {
            auto& j = static_cast<TF_ExportacaoEFD&>(f);
            j.CheckBox2->click();
            j.CheckBox1->click();
            Processa();
            memo = j.MemoEmpresa->toPlainText().toStdString();
            travado = j.MemoEmpresa->isReadOnly() && j.Edit1->isReadOnly() && !j.b_empresa->isEnabled() &&
                      !j.SpeedButton2->isEnabled();
            periodoTravado = !j.Edit_Data_Inicial->isEnabled() && !j.Edit_Data_Final->isEnabled();
            EXPECT_TRUE(j.cxDateEdit1->isEnabled());
            EXPECT_EQ(j.cxDateEdit1->date(), Dia("30/11/2010"));
            j.CheckBox1->click();
            periodoTravado = periodoTravado && !j.Edit_Data_Inicial->isEnabled();
            f.close();
        });
        w->GerenciarExportacaoEFD(1, EncodeDate(2010, 11, 1), EncodeDate(2010, 11, 30), caminho);
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
        EXPECT_TRUE(w->Travado());
        EXPECT_EQ(memo, "1");
        EXPECT_TRUE(travado);
        EXPECT_TRUE(periodoTravado);
    }

    Exec("SELECT pkg_korvo.set_empresa(1)");
    auto w = Janela("003");
    ComBlocoH(*w);
    w->CheckBox1->click();
    EXPECT_TRUE(w->MemoEmpresa->isEnabled() && w->Edit_Data_Inicial->isEnabled() && w->Edit_Data_Final->isEnabled());
    // Declined or not, the generation's first step locks them.
    DialogService::Instance().QueueAnswer(mrNo);
    w->SpeedButton1->click();
    Processa();
    EXPECT_FALSE(w->MemoEmpresa->isEnabled() || w->Edit_Data_Inicial->isEnabled() || w->Edit_Data_Final->isEnabled());
    EXPECT_FALSE(w->cxDateEdit1->isEnabled());
    w->CheckBox1->click();
    EXPECT_TRUE(w->MemoEmpresa->isEnabled() && w->Edit_Data_Inicial->isEnabled());
}

// The inventory's audit row names the company whose documents the file
// holds, the list's, not the session's current company.
TEST_F(JanelasIniciais, TheInventorysAuditNamesTheCompanyOfTheFile)
{
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social) VALUES (7, 'Sessão')");
    Exec("SELECT pkg_korvo.set_empresa(7)");
    Exec("DELETE FROM korvo.log_korvo");
    auto w = Janela("003");
    ComBlocoH(*w);
    Entradas(*w, "1", "01/11/2010", "30/11/2010", caminho);
    w->CheckBox1->click();
    Carrega(*w, 2);
    EXPECT_EQ(Scalar("SELECT observacao FROM korvo.log_korvo"),
              std::string(" Empresa: 1 Período: 01/11/2010 a 30/11/2010 Data Base: ") +
                  w->cxDateEdit1->text().toStdString() + " Opção de Inclusão: Vazio");
    // The inventory stored is the same company's.
    w->CheckBox1->click();
    w->CheckBox1->click();
    Carrega(*w, 0);
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT empresa, ',') FROM korvo_fis.inventario_efd"), "1");
}

// A closed period of November 2010 written through the window entered from
// the period window: the whole file of layout "003" over the month's stored
// assessment, its company the list's (not the session's), its fields
// trimmed; the completion message only after the file is in place.
TEST_F(JanelasIniciais, AClosedPeriodWritesItsFileThroughTheWindow)
{
    test::ApuracaoDoMes(Conn());
    test::FechamentoDoMes(Conn());
    Novembro2010();
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social) VALUES (7, 'Sessão')");
    Exec("SELECT pkg_korvo.set_empresa(7)");
    Exec("UPDATE korvo_fis.empresa SET razao_social = '  ' || razao_social || '  ', "
         "nome_fantasia = nome_fantasia || '   ' WHERE codigo_empresa = 1");
    const std::string nome = Scalar("SELECT btrim(razao_social) FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    const std::string fantasia = Scalar("SELECT btrim(nome_fantasia) FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    TF_ExportacaoEFD w(nullptr, LinhaLeiauteEFD("003"));
    w.v_idApuracaoIcms = 2;
    std::vector<std::string> mensagens;
    bool arquivoAntesDaMensagem = false;
    TForm::QueueModalScript([&](TForm&) {
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrNo);  // no preview of the inconsistencies
        w.B_Imprime->click();
        Processa();
        for (const ShownDialog& d : DialogService::Instance().Shown()) mensagens.push_back(d.text);
        arquivoAntesDaMensagem = std::filesystem::exists(caminho);
        w.close();
    });
    w.GerenciarExportacaoEFD(1, EncodeDate(2010, 11, 1), EncodeDate(2010, 11, 30), caminho);
    EXPECT_TRUE(erros.empty()) << erros.front();
    ASSERT_FALSE(mensagens.empty());
    EXPECT_EQ(mensagens.back(), "Processamento Concluído!");
    EXPECT_TRUE(arquivoAntesDaMensagem);
    EXPECT_TRUE(w.ArquivoGerado());
    const test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho), "003");
    EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();
    const auto r0000 = c.DoRegistro("0000");
    ASSERT_EQ(r0000.size(), 1u);
    EXPECT_EQ(r0000[0]->Campo(2), "003");
    EXPECT_EQ(r0000[0]->Campo(4), "01112010");
    EXPECT_EQ(r0000[0]->Campo(5), "30112010");
    EXPECT_EQ(r0000[0]->Campo(6), nome);
    EXPECT_EQ(r0000[0]->Campo(7), "11222333000181");
    ASSERT_EQ(c.DoRegistro("0005").size(), 1u);
    EXPECT_EQ(c.DoRegistro("0005")[0]->Campo(2), fantasia);
    EXPECT_EQ(c.DoRegistro("9999").size(), 1u);
}

} // namespace

namespace {

// In "002" the box chooses the items of the system's inventory: the grid
// offers them with the initial mark, the buttons mark, unmark and invert
// them, and the run takes those marked; block H off closes the choice.
TEST_F(JanelasIniciais, In002TheBoxChoosesTheInventorysItems)
{
    NoPeriodoDe("002");
    Exec("SELECT pkg_korvo.set_empresa(1)");
    TF_ExportacaoEFD202 w(nullptr, LinhaLeiauteEFD("002"));
    ComBlocoH(w);
    Entradas(w, "1", "01/11/2009", "30/11/2009", caminho);
    w.SetDataBase(EncodeDate(2009, 11, 30));  // a date the demo's stock has
    w.CheckBox1->click();
    Processa();
    EXPECT_EQ(w.width(), 681);
    EXPECT_EQ(w.height(), 596);
    EXPECT_TRUE(w.GroupBox1->isVisible());
    EXPECT_TRUE(w.cxRadioGroup2->isVisible());
    EXPECT_FALSE(w.cxRadioGroup3->isVisibleTo(&w));
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    EXPECT_FALSE(w.B_Imprime->isEnabled());
    // The period stays open: the choice locks nothing.
    EXPECT_TRUE(w.Edit_Data_Inicial->isEnabled());

    w.cxRadioGroup2->SetItemIndex(1);  // "Desmarcar Todos"
    w.SpeedButton1->click();
    Processa();
    TQuery& q = w.Q_RegistroH005_H010;
    ASSERT_TRUE(q.Active());
    ASSERT_GE(q.RecordCount(), 2);
    EXPECT_TRUE(w.B_Imprime->isEnabled());
    EXPECT_TRUE(w.Edit_Data_Inicial->isEnabled());
    const auto marcas = [&q] {
        std::string r;
        for (int i = 0; i < q.RowCount(); ++i) r += q.Cell(i, q.FieldByName("SELECIONA").Index()).AsString();
        return r;
    };
    const std::string zeros(static_cast<size_t>(q.RecordCount()), '0'), uns(zeros.size(), '1');
    EXPECT_EQ(marcas(), zeros);
    w.b_InverterSelecao->click();
    EXPECT_EQ(marcas(), uns);
    w.b_DesmarcarTodos->click();
    EXPECT_EQ(marcas(), zeros);
    w.b_SelecionarTodos->click();
    EXPECT_EQ(marcas(), uns);
    w.b_DesmarcarTodos->click();
    q.First();
    const std::string escolhido = q.FieldByName("COD_ITEM").AsString();
    q.Edit();
    q.FieldByName("SELECIONA").SetValue(Variant(1));
    q.Post();
    EXPECT_EQ(marcas(), "1" + zeros.substr(1));

    DialogService::Instance().Reset();
    w.B_Imprime->click();
    Processa();
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_TRUE(w.ArquivoGerado());
    // The run took the marked item alone, and no report question in 2.0.2.
    EXPECT_EQ(Scalar("SELECT string_agg(COALESCE(caracter, '-'), ',' ORDER BY caracter NULLS FIRST) "
                     "FROM korvo.clausula_in WHERE chave = 17"),
              "-," + escolhido);
    TQuery& h = w.Gerador().Q("Q_RegistroH005_H010");
    h.Close();
    w.Gerador().ParametrosDoInventario(h);
    h.Open();
    EXPECT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h.FieldByName("COD_ITEM").AsString(), escolhido);
    // The file itself: the chosen item alone, the inventory's total its value.
    const test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho), "002");
    const auto h005 = c.DoRegistro("H005"), h010 = c.DoRegistro("H010");
    EXPECT_EQ(h005.size(), 1u);
    EXPECT_EQ(h010.size(), 1u);
    // Checked only where present, so the window's checks below still run.
    if (h005.size() == 1 && h010.size() == 1) {
        EXPECT_EQ(h010[0]->Campo(2), escolhido);          // COD_ITEM
        EXPECT_EQ(h005[0]->Campo(3), h010[0]->Campo(6));  // VL_INV, VL_ITEM
    }
    for (const ShownDialog& d : DialogService::Instance().Shown()) EXPECT_NE(d.buttons, mbYes | mbNo) << d.text;
    EXPECT_FALSE(w.B_Imprime->isEnabled());  // a ticked box ends the window's runs

    w.CheckBox2->click();
    Processa();
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.cxRadioGroup2->isVisible());
    EXPECT_EQ(w.width(), 681);
    EXPECT_EQ(w.height(), 596);  // the window's one size
}

} // namespace
