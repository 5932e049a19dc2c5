// Every window of the module on the clerks' 1366 x 768 screen, over the demo
// month: it fits, its controls show or scroll into sight, its captions and
// headings are whole. Pictures go to build/shots/.
#include "JanelaApuracaoFixture.h"

#include "apuracao/U_ApuracaoICMSCadHistorico.h"
#include "apuracao/U_ApuracaoICMSInserirCadHistorico.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalheApuracaoParcial.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalheBlocoK.h"
#include "apuracao/U_Apuracao_icms_ipi.h"
#include "apuracao/U_Documentos_Inconsistentes.h"
#include "declarations/windows/U_ExportacaoDIEF.h"
#include "declarations/windows/U_ExportacaoDIME.h"
#include "declarations/windows/U_ExportacaoDMA.h"
#include "declarations/windows/U_ExportarDIEFDetImpostosDevidos.h"
#include "declarations/windows/U_ExportacaoNovaGIA.h"
#include "declarations/windows/U_ExportacaoNovaGIA0210.h"
#include "declarations/windows/U_ExportacaoPGVAT.h"
#include "declarations/windows/U_ExportacaoSintegra.h"
#include "efd/windows/U_ExportacaoEFD.h"
#include "efd/windows/U_ExportacaoEFD202.h"
#include "efd/windows/U_ExportacaoEFD203.h"
#include "efd/windows/U_ExportacaoEFD204B.h"
#include "efd/windows/U_ExportacaoEFD209B.h"
#include "efd/windows/U_ExportacaoEFD211.h"
#include "efd/windows/U_ExportacaoEFD213.h"
#include "efd/windows/U_ExportacaoEFD214.h"
#include "efd/windows/U_ExportacaoEFD218.h"
#include "efd/windows/U_ExportacaoEFD219.h"
#include "efd/windows/U_ExportacaoEFD221.h"
#include "efd/windows/U_ExportacaoEFD301.h"
#include "efd/windows/U_ExportacaoEFD312.h"
#include "efd/windows/U_ExportacaoEFD316.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "efd/windows/U_ExportacaoEFD318_V2.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/windows/U_ExportacaoEFD303.h"
#include "efd/windows/U_ExportacaoEFD306.h"
#include "efd/windows/U_ExportacaoEFD308.h"
#include "frame/C_FiltroGlobal2.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/C_PesquisaGlobal5Report.h"
#include "frame/U_Preview.h"
#include "host/U_Erro.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "frame/U_RelatorioExportar.h"
#include "support/Layout.h"
#include "support/Files.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <map>
#include <set>

#include <memory>
#include <tuple>

using namespace korvo;

namespace {

// The running test's own folder, where a window given a file writes it.
std::string pastaDoTeste;
// The folder is looked up at the call, so a path must be asked for while its test runs and not
// kept for a later one.
std::string NaPasta(const std::string& nome) { return pastaDoTeste + "/" + nome; }

using Checa = std::function<void(QWidget* janela, const std::string& nome)>;
using TPeriodo = TF_ApuracaoIcmsIPIDetalhe;

// Shows a window of its own, checks it and frees it.
template <class T>
void Propria(std::unique_ptr<T> janela, const std::string& nome, const Checa& checa)
{
    // The window is owned here and freed on return, so the check must not keep the pointer it is
    // given. Events are processed first, to let the layout settle before anything is measured.
    janela->Show();
    Application().ProcessMessages();
    checa(janela.get(), nome);
    janela->close();
}

// Turns one page control and hands the whole period window to the check, not just the page. When
// the pages are nested, the caller must turn the outer one first.
void Pagina(TPeriodo& d, TPageControl* paginas, QWidget* pagina, const std::string& nome, const Checa& checa)
{
    paginas->SetActivePage(pagina);
    Application().ProcessMessages();
    checa(&d, nome);
}

// The list of entries of one amount of period 2. It has no owner, so the pointer returned is what
// keeps it alive.
std::unique_ptr<TF_ApuracaoICMSCadHistorico> Ajustes()
{
    return std::make_unique<TF_ApuracaoICMSCadHistorico>(nullptr, "ICMS", "Outros Débitos - ICMS", 1, 2, 0);
}

// Checks the entry list, then its editor and the windows the editor opens. Modal windows block
// their caller, so the script for each is queued just before the click that opens it, and the
// scripts nest as the windows do.
void Ajuste(const Checa& checa)
{
    auto lista = Ajustes();
    lista->Show();
    Application().ProcessMessages();
    checa(lista.get(), "F_ApuracaoICMSCadHistorico");
    TQuery& m = lista->MainTable;
    // The editor is opened on the current entry, so an empty list would leave nothing to check.
    ASSERT_FALSE(m.IsEmpty());
    // The script takes a plain pointer, since a unique_ptr cannot be copied into it. The list
    // stays alive throughout, because B_AlteraClick returns only after the editor has closed.
    auto* l = lista.get();
    TForm::QueueModalScript([l, checa](TForm&) {
        auto* e = l->F_ApuracaoICMSInserirCadHistorico;
        checa(e, "F_ApuracaoICMSInserirCadHistorico");
        // the history search, with the histories of the amount
        TForm::QueueModalScript([checa](TForm& f) {
            checa(&f, "F_PesquisaGlobal5_Historico");
            f.close();
        });
        // Runs the script queued above, and comes back once the search has been closed.
        e->b_Historico->click();
        for (auto [pagina, botao, nome, q] :
             {std::tuple{e->TBS_Documentos, e->B_AddDoc, "F_ApuracaoICMSInserirDocumentos", &e->Q_Documentos},
              std::tuple{e->TBS_InfoAdicional, e->B_AddInfo, "F_ApuracaoICMSInserirInfoAdicional", &e->Q_Adicional}}) {
            e->PGC_Informacoes->SetActivePage(pagina);
            // nome and q are copied under their own names because C++17 does not let a lambda
            // capture a structured binding directly.
            TForm::QueueModalScript([checa, nome = std::string(nome), q = q](TForm& f) {
                checa(&f, nome);
                if (q->Active() && q->Editing()) q->Cancel();  // the new row is left unsaved
                // Queued before close(), so that a question asked while closing finds its answer
                // waiting.
                DialogService::Instance().QueueAnswer(mrNo);
                f.close();
                // A window still visible after close() has turned the request down; this is noted
                // as a failure and the remaining windows are still visited.
                if (f.isVisible()) ADD_FAILURE() << nome << " refused to close";
            });
            botao->click();
        }
        // Either query may have been left with a row under edit by its window, and may also not be
        // open, hence both tests before Cancel.
        for (TQuery* q : {&e->Q_Documentos, &e->Q_Adicional})
            if (q->Active() && q->Editing()) q->Cancel();
        if (l->MainTable.Editing()) l->MainTable.Cancel();
        // After the row under edit, the pending updates are dropped too, so that checking the
        // editor leaves the entry unchanged.
        l->MainTable.CancelUpdates();
        e->close();
    });
    lista->B_AlteraClick();
    // A script left in the queue means that a window expected above never opened, and its checks
    // never ran.
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    lista->close();
}

// What the DIEF window reads from the period windows.
TContextoDIEF ContextoDIEF(TPeriodo& d)
{
    TContextoDIEF c;
    // The DIEF window works on the period list's own table through this pointer, so the list must
    // outlive the window.
    c.Periodo = &d.Lista->MainTable;
    // The session's company; a test that needs another one replaces this function in the context
    // it receives.
    c.EmpresaEscolhida = [] { return 1; };
    c.Caminho = [] { return NaPasta("dief.txt"); };
    return c;
}

// The generator window of each layout code as the period window opens it,
// over the demo's November; "019V2" is 019's staged window.
const TDateTime kIni = StrToDate("01/11/2025"), kFim = StrToDate("30/11/2025");

// Builds any of the generator windows that share these constructor arguments. The result is a
// pointer to the common base, so that all instances have one signature and fit the table in
// Gerador().
template <class T>
std::unique_ptr<TF_ExportacaoEFD318> ComConta(QWidget* dono, const TLeiauteEFD& l, int empresa)
{
    return std::make_unique<T>(dono, empresa, 2, 0, kIni, kFim, NaPasta("efd.txt"), Variant(), l);
}

// The windows of the first layouts take their company from their own list,
// shown on their own the session's one.
std::unique_ptr<TF_ExportacaoEFD318> Gerador(const std::string& codigo, QWidget* dono, int empresa = 1)
{
    const std::string arq = NaPasta("efd.txt");
    // The two windows of "019" are built without a layout row, and "019V2" must be caught before
    // the lookup below.
    if (codigo == "019V2")
        return std::make_unique<TF_ExportacaoEFD318_V2>(dono, empresa, 2, 0, kIni, kFim, arq, Variant());
    if (codigo == "019") return std::make_unique<TF_ExportacaoEFD318>(dono, empresa, 2, 0, kIni, kFim, arq, Variant());
    const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
    // These three are given neither company nor period, so the empresa argument has no effect on
    // them.
    if (codigo == "002") return std::make_unique<TF_ExportacaoEFD202>(dono, l);
    if (codigo == "003") return std::make_unique<TF_ExportacaoEFD>(dono, l);
    if (codigo == "004") return std::make_unique<TF_ExportacaoEFD203>(dono, l);
    if (codigo == "005") return std::make_unique<TF_ExportacaoEFD204B>(dono, empresa, 2, kIni, kFim, arq, l);
    if (codigo == "006") return std::make_unique<TF_ExportacaoEFD209B>(dono, empresa, 2, kIni, kFim, arq, l);
    if (codigo == "007") return std::make_unique<TF_ExportacaoEFD211>(dono, empresa, 2, 0, kIni, kFim, arq, l);
    // Built once, on the first call that gets this far. The entries are functions and not windows,
    // so each call still makes a window of its own.
    static const std::map<std::string, std::unique_ptr<TF_ExportacaoEFD318> (*)(QWidget*, const TLeiauteEFD&, int)>
        outros = {
        {"008", ComConta<TF_ExportacaoEFD213>}, {"009", ComConta<TF_ExportacaoEFD214>},
        {"010", ComConta<TF_ExportacaoEFD218>}, {"011", ComConta<TF_ExportacaoEFD219>},
        {"012", ComConta<TF_ExportacaoEFD221>}, {"013", ComConta<TF_ExportacaoEFD301>},
        {"014", ComConta<TF_ExportacaoEFD303>}, {"015", ComConta<TF_ExportacaoEFD306>},
        {"016", ComConta<TF_ExportacaoEFD308>}, {"017", ComConta<TF_ExportacaoEFD312>},
        {"018", ComConta<TF_ExportacaoEFD316>},
    };
    // at() throws for a code without an entry, so a layout added to the table but not here stops
    // the tests instead of being passed over.
    return outros.at(codigo)(dono, l, empresa);
}

// Every generator window: the codes of the layout table and 019's staged window.
std::vector<std::string> CodigosDosGeradores()
{
    std::vector<std::string> r;
    for (const TLeiauteEFD& l : LeiautesEFD()) r.push_back(l.Codigo);
    r.push_back("019V2");
    return r;
}

// The module's windows, one line each; a new window joins by a line here.
// Each opens over the period window of the demo month (period 2).
struct TJanela {
    // Names the entry in failure traces; the check receives its own name from abre, which may call
    // it more than once.
    std::string nome;
    // Opens the window, calls the check while it is shown, and must leave the period window
    // without a row under edit, as the next entry uses the same one.
    std::function<void(TPeriodo&, const Checa&)> abre;
};

// A generator window in its fullest state: block H on, the items' box
// ticked, the price table's entry shown, "002"'s items in its grid.
void ComBlocoH(TF_ExportacaoEFD318& w)
{
    // Block H comes first, since the items' box below may be disabled until it is ticked.
    w.CheckBox2->click();
    Application().ProcessMessages();
    // A click toggles, so a box that came already ticked is left alone; clicking it would turn the
    // items off.
    if (w.chkRegistroH010->isEnabled() && !w.chkRegistroH010->isChecked()) w.chkRegistroH010->click();
    if (w.cxRadioGroup2ValorUnitario->isVisibleTo(&w)) {
        w.cxRadioGroup2ValorUnitario->SetItemIndex(2);
        // The handler is called directly, so the price table's entry is brought up whether or not
        // setting the index from code fires it.
        w.cxRadioGroup2ValorUnitarioClick(nullptr);
    }
    // The cast gives null for the other layouts, which skip this step.
    if (auto* selecao = dynamic_cast<TF_ExportacaoEFD202*>(&w)) selecao->SpeedButton1->click();
    Application().ProcessMessages();
}

// Adds two entries for each generator code, the window as it opens and the window with block H.
// The list comes in by value and goes out extended.
std::vector<TJanela> ComGeradores(std::vector<TJanela> janelas)
{
    for (const std::string& codigo : CodigosDosGeradores()) {
        // The layout table knows three-character codes: "019V2" is cut to "019", whose row also
        // holds the name of the staged window; the other codes pass unchanged.
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo.substr(0, 3));
        const std::string nome = codigo == "019V2" ? l.NomeJanelaEtapas : l.NomeJanela;
        // The code and the name are captured by value, because the lambda is kept in the list long
        // after this loop has ended.
        janelas.push_back({nome, [codigo, nome](TPeriodo& d, const Checa& c) {
                               Propria(Gerador(codigo, &d), nome, c);
                           }});
        janelas.push_back({nome + " com Bloco H", [codigo, nome](TPeriodo& d, const Checa& c) {
                               auto w = Gerador(codigo, &d);
                               // Not done through Propria(), because block H has to be ticked
                               // between showing the window and checking it.
                               w->Show();
                               Application().ProcessMessages();
                               ComBlocoH(*w);
                               c(w.get(), nome + " com Bloco H");
                               w->close();
                           }});
    }
    return janelas;
}

const std::vector<TJanela>& Janelas()
{
    // Built once and shared by the tests. This holds because the entries keep neither a window nor
    // a path: the period window comes as an argument and NaPasta() is called when the entry runs.
    static const std::vector<TJanela> janelas = ComGeradores({
        {"F_ApuracaoIcmsIPIDetalhe_Parametros", [](TPeriodo& d, const Checa& c) { Pagina(d, d.PageControl1, d.TbsParametros, "F_ApuracaoIcmsIPIDetalhe_Parametros", c); }},
        {"F_ApuracaoIcmsIPIDetalhe_NotasSaidas", [](TPeriodo& d, const Checa& c) {
             // The outer page is turned first; Pagina() then turns the inner one, which would
             // otherwise stay hidden behind another page.
             d.PageControl1->SetActivePage(d.TabSheet2);
             Pagina(d, d.pgDebitos, d.TabNotasSaidas, "F_ApuracaoIcmsIPIDetalhe_NotasSaidas", c);
         }},
        {"F_ApuracaoIcmsIPIDetalhe_ResumoSaidas", [](TPeriodo& d, const Checa& c) {
             d.PageControl1->SetActivePage(d.TabSheet2);
             Pagina(d, d.pgDebitos, d.pgDebitos->Page("TabS_ResumoSaidas"), "F_ApuracaoIcmsIPIDetalhe_ResumoSaidas", c);
         }},
        {"F_ApuracaoIcmsIPIDetalhe_NotasEntradas", [](TPeriodo& d, const Checa& c) {
             d.PageControl1->SetActivePage(d.TabSheet3);
             Pagina(d, d.PageControlEntradas, d.TabSheetEntrada, "F_ApuracaoIcmsIPIDetalhe_NotasEntradas", c);
         }},
        {"F_ApuracaoIcmsIPIDetalhe_ResumoEntradas", [](TPeriodo& d, const Checa& c) {
             d.PageControl1->SetActivePage(d.TabSheet3);
             Pagina(d, d.PageControlEntradas, d.PageControlEntradas->Page("TabS_ResumoEntradas"),
                    "F_ApuracaoIcmsIPIDetalhe_ResumoEntradas", c);
         }},
        {"F_ApuracaoIcmsIPIDetalhe_ApuracaoParcial", [](TPeriodo& d, const Checa& c) { Pagina(d, d.PageControl1, d.TabApuracaoParcial, "F_ApuracaoIcmsIPIDetalhe_ApuracaoParcial", c); }},
        {"F_ApuracaoIcmsIPIDetalhe_Fechamento", [](TPeriodo& d, const Checa& c) {
             d.PageControl1->SetActivePage(d.TabSheet4);
             for (auto [p, grade] : {std::pair{d.TabICMSST, d.dcgICMSST}, std::pair{d.TabDIFAL, d.DBCtrlGrid1},
                                     std::pair{d.TabFCP, d.grdFCP}}) {
                 d.cxPageControl1->SetActivePage(p);
                 Application().ProcessMessages();
                 // One entry makes three checks here, so each takes its page's object name to tell
                 // them apart.
                 const std::string nome = "F_ApuracaoIcmsIPIDetalhe_Fechamento_" + p->objectName().toStdString();
                 c(&d, nome);
                 // the payment fields that "Fechar" asks for, in sight at the window's own size
                 test::CheckEditableColumns(grade, &d, nome, true);
                 // and the whole row, so that moving along it never shifts the UF out of sight
                 EXPECT_EQ(grade->View()->horizontalScrollBar()->maximum(), 0) << nome;
             }
         }},
        {"F_ApuracaoIcmsIPIDetalheApuracaoParcial", [](TPeriodo& d, const Checa& c) {
             // Queued before the click at the end, which does not return until the window has
             // closed; that is also why the script may hold d by reference.
             TForm::QueueModalScript([&d, c](TForm&) {
                 // Read inside the script, once the click has opened the window.
                 auto* j = d.F_ApuracaoIcmsIPIDetalheApuracaoParcial;
                 c(j, "F_ApuracaoIcmsIPIDetalheApuracaoParcial");
                 // The window was opened to add a partial assessment; its row is given up so that
                 // none is stored for the period.
                 if (j->MainTable->Editing()) j->MainTable->Cancel();
                 j->close();
             });
             d.PageControl1->SetActivePage(d.TabApuracaoParcial);
             d.B_IncluiApuracaoParcial->click();
         }},
        // the entry list, the editor of its first entry, and the editor's documents and information windows
        {"F_ApuracaoICMSCadHistorico", [](TPeriodo&, const Checa& c) { Ajuste(c); }},
        {"F_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito>(&d),
                     "F_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito", c);
         }},
        {"F_ApuracaoIcmsIPIDetalheBlocoK", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ApuracaoIcmsIPIDetalheBlocoK>(&d), "F_ApuracaoIcmsIPIDetalheBlocoK", c);
         }},
        {"F_Documentos_Inconsistentes", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_Documentos_Inconsistentes>(&d), "F_Documentos_Inconsistentes", c);
         }},
        {"F_Apuracao_icms_ipi", [](TPeriodo& d, const Checa& c) {
             auto w = std::make_unique<TF_Apuracao_icms_ipi>(&d);
             // The company is set before Propria() shows the window.
             w->SetCodigoEmpresa(1);
             Propria(std::move(w), "F_Apuracao_icms_ipi", c);
         }},
        {"F_Preview", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_Preview>(&d), "F_Preview", c); }},
        {"F_PesquisaGlobal5", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_PesquisaGlobal5>(&d), "F_PesquisaGlobal5", c); }},
        {"F_PesquisaGlobal", [](TPeriodo& d, const Checa& c) {
             auto w = std::make_unique<TF_PesquisaGlobal>(&d);
             w->Query.SQL().SetText("SELECT codigo_empresa AS \"Empresa\", razao_social AS \"Razão Social\" "
                                    "FROM korvo_fis.empresa WHERE upper(razao_social) LIKE :WordSearch");
             w->WordSearch = true;
             Propria(std::move(w), "F_PesquisaGlobal", c);
         }},
        {"F_PesquisaGlobal2", [](TPeriodo& d, const Checa& c) {
             // Open() below shows the search modally, so its check and its closing have to be
             // queued beforehand.
             TForm::QueueModalScript([c](TForm& f) {
                 c(&f, "F_PesquisaGlobal2");
                 f.close();
             });
             // The temporary window lives until the whole statement ends, which is after Open()
             // has returned.
             TF_PesquisaGlobal2(&d).Open("SELECT codigo_empresa AS \"Empresa\", razao_social AS \"Razão Social\" "
                                         "FROM korvo_fis.empresa",
                                         1, 2, 1, TF_PesquisaGlobal2::pgStyle::pgWordSearch);
         }},
        {"F_PesquisaGlobal5Report", [](TPeriodo& d, const Checa& c) {
             TForm::QueueModalScript([c](TForm& f) {
                 c(&f, "F_PesquisaGlobal5Report");
                 f.close();
             });
             TF_PesquisaGlobal5Report w(&d);
             w.parametrosPesquisa.Sql = "SELECT codigo_empresa AS \"Empresa\", razao_social AS \"Razão Social\" "
                                        "FROM korvo_fis.empresa";
             w.parametrosPesquisa.utilizaMultiplasSelecao = true;
             w.Open();
         }},
        {"F_FiltroGlobal2", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_FiltroGlobal2>(&d), "F_FiltroGlobal2", c); }},
        {"F_Erro", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_Erro>(&d), "F_Erro", c); }},
        {"F_ProcessarContabilizacaoInconsistencia", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(&d), "F_ProcessarContabilizacaoInconsistencia", c);
         }},
        {"F_RelatorioExportar", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_RelatorioExportar>(&d), "F_RelatorioExportar", c); }},
        {"F_ExportacaoNovaGIA", [](TPeriodo& d, const Checa& c) {
             auto w = std::make_unique<TF_ExportacaoNovaGIA>(&d);
             w->v_empresa = 1;
             Propria(std::move(w), "F_ExportacaoNovaGIA", c);
         }},
        {"F_ExportacaoNovaGIA0210", [](TPeriodo& d, const Checa& c) {
             auto w = std::make_unique<TF_ExportacaoNovaGIA0210>(&d);
             w->v_empresa = 1;
             Propria(std::move(w), "F_ExportacaoNovaGIA0210", c);
         }},
        {"F_ExportacaoSintegra", [](TPeriodo& d, const Checa& c) {
             auto w = std::make_unique<TF_ExportacaoSintegra>(&d);
             w->v_empresa = 1;
             Propria(std::move(w), "F_ExportacaoSintegra", c);
         }},
        {"F_ExportacaoDIME", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoDIME>(&d, 1, 2, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                         NaPasta("dime.txt")),
                     "F_ExportacaoDIME", c);
         }},
        {"F_ExportacaoDIEF", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoDIEF>(&d, ContextoDIEF(d)), "F_ExportacaoDIEF", c);
         }},
        {"F_ExportarDIEFDetImpostosDevidos", [](TPeriodo& d, const Checa& c) {
             auto dief = std::make_unique<TF_ExportacaoDIEF>(&d, ContextoDIEF(d));
             // The details window works over this query, so it is opened and given a new row
             // first. The DIEF window itself is never shown.
             dief->Q_AnexoIII.Open();
             dief->Q_AnexoIII.Append();
             Propria(std::make_unique<TF_ExportarDIEFDetImpostosDevidos>(dief.get()), "F_ExportarDIEFDetImpostosDevidos", c);
             // Propria() has already freed the details window, so the row can be dropped without
             // it; dief goes last, as the owner.
             dief->Q_AnexoIII.Cancel();
         }},
        {"F_ExportacaoPGVAT", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoPGVAT>(&d, 1, 2, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                          NaPasta("pgvat.txt")),
                     "F_ExportacaoPGVAT", c);
         }},
    });
    return janelas;
}

class Layout : public test::JanelaApuracaoTest {
protected:
    // The temporary folder belongs to the base class, which is constructed first, so its path is
    // ready here. A new fixture is made for each test, and the folder changes with it.
    Layout() { pastaDoTeste = temporaria_.caminho.string(); }
};

TEST_F(Layout, EveryWindowFitsTheClerksScreenWithItsCaptionsWhole)
{
    AbreLista();
    // The period list is checked on its own, as it is the window the others are opened from and
    // has no entry in Janelas().
    test::CheckLayout(lista, "F_ApuracaoIcmsIPI");
    NaJanela(2, [this](TPeriodo& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();  // balances and payment rows to show
        ASSERT_TRUE(erros.empty()) << erros.front();
        // The windows open one after another over the same assessed period, so an entry that left
        // something unfinished would show up in those after it.
        for (const TJanela& j : Janelas()) {
            SCOPED_TRACE(j.nome);
            j.abre(d, [](QWidget* janela, const std::string& nome) { test::CheckLayout(janela, nome); });
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Ticking "Gerar Bloco H", and then the items' box, moves nothing: the
// window keeps its place and size, "Gerar Arquivo" and every option stay
// where they were, no radio row is squeezed, and the inclusion option's
// button shows only with its option.
TEST_F(Layout, TheGeneratorWindowsStayPutWhenBlockHIsTicked)
{
    for (const std::string& codigo : CodigosDosGeradores()) {
        SCOPED_TRACE(codigo);
        auto w = Gerador(codigo, nullptr);
        w->Show();
        Application().ProcessMessages();
        QWidget* janela = w.get();
        // Takes the window's place on the screen, and for "Gerar Arquivo" and the visible widgets
        // of the panel their place inside the window. What lies within a scrolling view is left
        // out, since it may move when scrolled.
        const auto mede = [&] {
            std::map<std::string, QRect> r;
            r["janela"] = janela->geometry();
            r["B_Imprime"] = QRect(w->B_Imprime->mapTo(janela, QPoint(0, 0)), w->B_Imprime->size());
            for (QWidget* c : w->Panel1->findChildren<QWidget*>())
                if (c->isVisibleTo(janela) && !test::InsideView(c, janela))
                    r[test::WidgetPath(c, janela)] = QRect(c->mapTo(janela, QPoint(0, 0)), c->size());
            return r;
        };
        // Taken before the first click; each later state is compared with this one.
        const std::map<std::string, QRect> antes = mede();
        const auto confere = [&](const char* estado) {
            Application().ProcessMessages();
            // Widgets that appear with a new option have no earlier place and are passed over. One
            // that disappears is not noticed here, but by the comparison of the whole maps at the
            // end.
            for (const auto& [nome, agora] : mede()) {
                if (antes.count(nome)) {
                    EXPECT_EQ(agora, antes.at(nome)) << nome << " moved " << estado;
                }
            }
            for (QRadioButton* b : w->Panel1->findChildren<QRadioButton*>()) {
                if (b->isVisibleTo(janela)) {
                    // Below its size hint a radio button's text would be cut, which a look at
                    // positions alone does not tell.
                    EXPECT_GE(b->height(), b->sizeHint().height()) << b->objectName().toStdString() << " squeezed " << estado;
                }
            }
            // The window may not stay put at the cost of its contents: its height must still cover
            // the minimum its layout asks for in the new state.
            EXPECT_GE(janela->height(), janela->layout()->minimumSize().height()) << estado;
            EXPECT_EQ(w->SpeedButton1->isVisibleTo(janela), w->Label5->isVisibleTo(janela)) << "the lone button " << estado;
        };
        // Compared with itself first, which catches a window that is still settling after it was
        // shown.
        confere("as shown");
        w->CheckBox2->click();
        confere("with block H");
        // Where the layout offers no items, or has the box ticked already, this stage is skipped.
        if (w->chkRegistroH010->isEnabled() && !w->chkRegistroH010->isChecked()) {
            w->chkRegistroH010->click();
            confere("with the items' box");
            EXPECT_TRUE(w->GroupBox1->isVisibleTo(janela));
        }
        // The second click unticks block H while the items' box stays as it was left, so the
        // window has to hide the options by itself.
        w->CheckBox2->click();
        confere("with block H off again");
        // Whole maps are compared: the same widgets must be visible at the same places, so one
        // left showing fails as well as one that moved.
        EXPECT_EQ(mede(), antes) << "block H off shows the window as it was";
        w->close();
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The company list opens below its box whatever company is chosen: a
// second click where the first was never picks another company.
TEST_F(Layout, TheCompanyListOpensBelowItsBox)
{
    AbreLista();
    QComboBox* c = lista->cmbEmpresa;
    ASSERT_GE(c->count(), 3);
    // With the last company chosen, a list that lined up its current item with the box would have
    // to start far above it, which makes this the telling case.
    c->setCurrentIndex(c->count() - 1);
    c->showPopup();
    Application().ProcessMessages();
    // The view sits inside a window of its own, and it is that window's place on the screen that
    // counts.
    QWidget* popup = c->view()->window();
    ASSERT_TRUE(popup->isVisible());
    // Both sides are in screen coordinates, and one pixel of overlap is allowed: a box 24 high
    // whose top is at 100 ends at 124, so the list may start at 123 or lower.
    EXPECT_GE(popup->geometry().top(), c->mapToGlobal(QPoint(0, c->height())).y() - 1) << "opens over its box";
    c->hidePopup();
}

// Every date cell of every grid, typed as the date edits take it.
TEST_F(Layout, EveryGridDateCellTakesADateTypedAsDigits)
{
    AbreLista();
    // Gathers the names of the grids whose date cells were tried, over all the windows, for the
    // check at the end.
    std::set<std::string> grades;
    NaJanela(2, [&](TPeriodo& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        // The payment grids have no rows before this, and without rows there would be no date cell
        // to type into.
        d.btnApurar->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        for (const TJanela& j : Janelas()) {
            SCOPED_TRACE(j.nome);
            j.abre(d, [&](QWidget* janela, const std::string& nome) { test::CheckDateCells(janela, nome, grades); });
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    // the payment rows that "Fechar" asks for are among them
    for (const char* g : {"dcgICMSST", "DBCtrlGrid1", "grdFCP"}) EXPECT_EQ(grades.count(g), 1u) << g;
}

// The company in sight, and the boxes of the closing page where they were
// whatever the period's state: open, assessed, closed, reopened.
TEST_F(Layout, ThePeriodWindowsNameTheirCompanyAndKeepTheirBoxesInPlace)
{
    const std::string empresa = "(01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81";
    Exec("UPDATE korvo_fis.apuracao_icms_st SET id_tabela_obrigacao_icms = 3, codigo_receita_efd = '100099',"
         " data_vencimento_recolher = '2025-12-09'");
    AbreLista();
    NaJanela(2, [&](TPeriodo& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Apuração ICMS e IPI - Detalhe - " + empresa);
        d.PageControl1->SetActivePage(d.TabSheet4);
        Application().ProcessMessages();
        // the pages of the files with their generate buttons, and the two boxes
        std::vector<QWidget*> medidos = {d.GrpFechamento, d.GrpArquivo, d.btnReabrir};
        for (TSpeedButton* b : {d.SpeedButton10, d.SpeedButton12, d.b_GerarArquivoGIA, d.b_GerarArquivoPGVAT, d.b_GerarArquivoDIEF})
            medidos.push_back(b);
        // Measures each widget relative to the window, in the order of medidos, so two results can
        // be compared index by index.
        auto mede = [&] {
            std::vector<QRect> r;
            for (QWidget* w : medidos) {
                QWidget* pagina = w->parentWidget();
                // A button on a page of the files needs its page turned up to be laid out. The
                // parents of the other widgets match no page, and the tabs stay as they are.
                for (int i = 0; i < d.PgcArquivos->count(); ++i)
                    if (d.PgcArquivos->PageAt(i) == pagina) d.PgcArquivos->setCurrentIndex(i);
                Application().ProcessMessages();
                r.push_back(QRect(w->mapTo(&d, QPoint(0, 0)), w->size()));
            }
            // Goes back to the same tab after measuring, so that each state is entered from the
            // same view.
            d.PgcArquivos->SetActivePage(d.TbsEFD);
            return r;
        };
        auto confere = [&](const std::vector<QRect>& antes, const char* estado) {
            const std::vector<QRect> agora = mede();
            for (size_t i = 0; i < medidos.size(); ++i)
                EXPECT_EQ(agora[i], antes[i]) << medidos[i]->objectName().toStdString() << " moved or changed width " << estado;
        };
        // The open period, before "Apurar", is the reference for the three later states.
        const std::vector<QRect> aberto = mede();
        d.btnApurar->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        confere(aberto, "after \"Apurar\"");
        TQuery& m = Periodo();
        if (!m.Editing()) m.Edit();
        // Closing asks for the payment data of the period and of the ST, DIFAL and FCP rows, so
        // all of it is filled in before the button is clicked.
        m.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(Variant(1));
        m.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant("101"));
        m.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate("10/12/2025")));
        for (TQuery* q : {&d.Q_ResumoIcmsST, &d.Q_ResumoDIFAL, &d.Q_ResumoFCP}) Pagamento(*q, 4, "100102", "10/12/2025");
        d.btnReabrir->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        // The same button closes and reopens, and its caption tells what the next click will do:
        // "Reabrir" shows that the period is now closed.
        ASSERT_EQ(Caption(d.btnReabrir), "Reabrir");
        // The caption could change by itself; the user recorded in the row shows that the closing
        // went through.
        ASSERT_FALSE(m.FieldByName("USUARIO_FECHAMENTO").AsString().empty());
        confere(aberto, "when closed");
        d.btnReabrir->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        ASSERT_EQ(Caption(d.btnReabrir), "Fechar");
        confere(aberto, "when reopened");

        // the partial window names the company too, across the screen's width
        TForm::QueueModalScript([&](TForm&) {
            auto* j = d.F_ApuracaoIcmsIPIDetalheApuracaoParcial;
            EXPECT_EQ(j->windowTitle().toStdString(), "Apuração ICMS e IPI Detalhe - Apuração Parcial - " + empresa);
            EXPECT_EQ(j->width(), j->screen()->availableGeometry().width());
            // Nothing has been assessed in this window yet, so its grids must tell the clerk which
            // button fills them.
            for (TDBGrid* g : {j->dcgICMSST, j->dcgDIFAL})
                EXPECT_NE(g->EmptyText().find("\"Apurar\""), std::string::npos) << g->objectName().toStdString();
            test::CheckLayout(j, "F_ApuracaoIcmsIPIDetalheApuracaoParcial_Largura");
            if (j->MainTable->Editing()) j->MainTable->Cancel();
            j->close();
        });
        d.PageControl1->SetActivePage(d.TabApuracaoParcial);
        d.B_IncluiApuracaoParcial->click();
        // If the click had opened nothing, the script would still be waiting and none of its
        // expectations would have been tried.
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Every generator, declaration and book window names after its own caption
// the company it was opened for (here another than the session's); the first
// layouts' window the company typed first in its list.
TEST_F(Layout, TheGeneratorDeclarationAndBookWindowsNameTheirCompany)
{
    const std::string empresa = " - (21) Comércio Catarinense Exemplo Ltda - CNPJ: 55.666.777/0001-81";
    // Compares the title after the window is shown and its events have run, so the company must
    // have been set before this is called.
    const auto confere = [&](TF_Print_Form5& w, const std::string& legenda) {
        w.Show();
        Application().ProcessMessages();
        EXPECT_EQ(w.windowTitle().toStdString(), legenda + empresa) << w.objectName().toStdString();
        w.close();
    };
    for (const std::string& codigo : CodigosDosGeradores()) {
        SCOPED_TRACE(codigo);
        auto w = Gerador(codigo, nullptr, 21);
        // Windows of this class read the company from their memo and not from the constructor, so
        // it has to be typed in before the title is compared.
        if (auto* inicial = dynamic_cast<TF_ExportacaoEFD*>(w.get())) {
            inicial->Show();
            Application().ProcessMessages();
            // One company code to a line; 21 comes first and is the one the title must name,
            // though 1 is in the list too.
            inicial->MemoEmpresa->setPlainText("21\n1");
        }
        confere(*w, w->Leiaute().Legenda);
    }
    const TDateTime ini = StrToDate("01/10/2025"), fim = StrToDate("31/10/2025");
    const std::string arq = NaPasta("declaracao.txt");
    {
        auto gia = std::make_unique<TF_ExportacaoNovaGIA>(nullptr);
        gia->v_empresa = 21;
        confere(*gia, "Gera arquivo GIA");
        auto gia0210 = std::make_unique<TF_ExportacaoNovaGIA0210>(nullptr);
        gia0210->v_empresa = 21;
        confere(*gia0210, "Gera arquivo GIA");
        auto sintegra = std::make_unique<TF_ExportacaoSintegra>(nullptr);
        sintegra->v_empresa = 21;
        confere(*sintegra, "Sintegra");
        auto livros = std::make_unique<TF_Apuracao_icms_ipi>(nullptr);
        livros->SetCodigoEmpresa(21);
        confere(*livros, "Apuração ICMS/IPI");
    }
    // The window made in the argument lives until the statement ends, so the reference stays good
    // through the whole check.
    confere(*std::make_unique<TF_ExportacaoDIME>(nullptr, 21, 2, ini, fim, arq),
            "Declaração de Informações do ICMS e Movimento Econômico");
    confere(*std::make_unique<TF_ExportacaoDMA>(nullptr, 21, 2, ini, fim, arq), "DMA");
    confere(*std::make_unique<TF_ExportacaoPGVAT>(nullptr, 21, 2, ini, fim, arq), "PGVAT Versão 1.0.0.2");
    AbreLista();
    NaJanela(2, [&](TPeriodo& d) {
        TContextoDIEF c = ContextoDIEF(d);
        // Overrides the company of the shared context, so the title has to follow this function
        // and not the session.
        c.EmpresaEscolhida = [] { return 21; };
        confere(*std::make_unique<TF_ExportacaoDIEF>(&d, c), "DIEF - Declaração de Informações Econômico Fiscais");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The "Detalhes" of the balances look like links and open their lists, also
// in a closed period; the UF pages say what to do before "Apurar".
TEST_F(Layout, TheDetailsAreLinksAndTheEmptyPagesSayWhatToDo)
{
    AbreLista();
    NaJanela(1, [&](TPeriodo& d) {  // October, closed
        d.PageControl1->SetActivePage(d.TabSheet4);
        Application().ProcessMessages();
        // The details sit in a panel that is disabled when the period is closed; the checks below
        // depend on this state.
        ASSERT_FALSE(d.pnlResultadoIcmsIpi->isEnabled());
        int links = 0;
        for (QLabel* l : d.findChildren<QLabel*>()) {
            // The search also goes down into windows owned by d, hence the test on the window each
            // label belongs to.
            if (!l->text().startsWith("Detalhes") || l->window() != &d) continue;  // not the partial window's
            SCOPED_TRACE(l->objectName().toStdString());
            ++links;
            EXPECT_TRUE(l->font().underline());
            EXPECT_EQ(l->cursor().shape(), Qt::PointingHandCursor);
            const QColor link = d.palette().color(QPalette::Active, QPalette::Link);
            // In a disabled panel the label is drawn with the Disabled colours, so that group
            // needs the link colour too, or a link that works would look grey.
            EXPECT_EQ(l->palette().color(QPalette::Disabled, QPalette::WindowText), link) << "a working link reads as one";
            EXPECT_EQ(l->palette().color(QPalette::Active, QPalette::WindowText), link);
        }
        // Keeps the loop from passing on too few labels, for example after a change of their text.
        EXPECT_GE(links, 17);
        // a click opens the entries of the amount
        bool aberta = false;
        TForm::QueueModalScript([&](TForm& f) {
            // Noted before closing, and by object name, so that some other window opening on the
            // click does not count.
            aberta = f.objectName() == "F_ApuracaoICMSCadHistorico";
            f.close();
        });
        auto* outros = d.pnlResultadoIcmsIpi->findChild<QLabel*>("Label15");
        QMouseEvent clique(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        // A release alone is sent, without a press. sendEvent delivers it before returning, so the
        // event can live on the stack and the modal list has come and gone by the next line.
        QCoreApplication::sendEvent(outros, &clique);
        EXPECT_TRUE(aberta);
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    });
    NaJanela(2, [&](TPeriodo& d) {  // November, not assessed yet
        d.PageControl1->SetActivePage(d.TabSheet4);
        for (TDBGrid* g : {d.dcgICMSST, d.DBCtrlGrid1, d.grdFCP}) {
            // No rows is the condition for the hint to show, so it is made sure of before the text
            // is read.
            EXPECT_EQ(g->View()->model()->rowCount(), 0) << g->objectName().toStdString();
            EXPECT_NE(g->EmptyText().find("clique em \"Apurar\""), std::string::npos) << g->EmptyText();
        }
        EXPECT_NE(d.dcgICMSST->EmptyText().find("ICMS ST"), std::string::npos);
        d.btnApurar->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        EXPECT_GT(d.dcgICMSST->View()->model()->rowCount(), 0);
        // The hint must go once "Apurar" has run, since telling the clerk to click it again would
        // mislead even if a grid stayed empty.
        for (TDBGrid* g : {d.dcgICMSST, d.DBCtrlGrid1, d.grdFCP})
            EXPECT_EQ(g->EmptyText().find("Apurar"), std::string::npos) << g->EmptyText();
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// A refused history code in a document grid leaves the clerk on that cell,
// not on the period's start date.
TEST_F(Layout, ARefusedCellOfThePeriodWindowKeepsTheFocus)
{
    AbreLista();
    NaJanela(2, [&](TPeriodo& d) {
        d.PageControl1->SetActivePage(d.TabSheet2);
        d.pgDebitos->SetActivePage(d.TabNotasSaidas);
        d.activateWindow();
        // Qt gives keyboard focus within the active window, so without this the focus checks below
        // would have nothing to go by.
        QApplication::setActiveWindow(&d);
        Application().ProcessMessages();
        TDBGrid* g = d.cxGrid1;
        ASSERT_GT(g->View()->model()->rowCount(), 0);
        const TColumn* c = g->ColumnByField("ID_HISTORICO_CRED_PRESUMIDO");
        ASSERT_NE(c, nullptr);
        // The column pointer points into the grid's own array, so its distance from the start is
        // the index: a pointer to the fifth element gives 4.
        const int coluna = static_cast<int>(c - g->Columns().data());
        // Forgets earlier dialogs, so that the last one shown below can only come from the typed
        // cell.
        DialogService::Instance().Reset();
        test::TypeIntoCell(*g, 0, coluna, "99999");
        Application().ProcessMessages();
        ASSERT_FALSE(DialogService::Instance().Shown().empty());
        EXPECT_EQ(DialogService::Instance().Shown().back().text, "Código Histórico 99999 inválido ou não cadastrado.");
        EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Warning);
        // The grid itself must hold the focus, on the same row and column, so that the clerk can
        // type the code again at once.
        EXPECT_EQ(QApplication::focusWidget(), g->View());
        EXPECT_EQ(g->View()->currentIndex().column(), coluna);
        EXPECT_EQ(g->View()->currentIndex().row(), 0);
        EXPECT_FALSE(d.dtpDataInicial->hasFocus());
    });
}

// The DIME quadros: glyph buttons with their words in the hints, the due date
// typed as digits, a letter in an amount refused as typed.
TEST_F(Layout, TheDimeQuadrosHaveGlyphButtonsWithPortugueseHints)
{
    TF_ExportacaoDIME w(nullptr, 1, 2, StrToDate("01/11/2025"), StrToDate("30/11/2025"), NaPasta("dime.txt"));
    w.Show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    Application().ProcessMessages();
    // The hints are listed in the order of the suffixes tried below: insert, post, delete.
    struct Quadro { const char* grade; std::vector<std::string> dicas; };
    const Quadro quadros[] = {
        {"Q_Tipo33", {"Incluir", "Gravar", "Excluir"}}, {"Q_Tipo46", {"Novo", "Gravar", "Deletar"}},
        {"Q_Tipo47", {"Incluir", "Gravar", "Excluir"}}, {"Q_Tipo80", {"Incluir", "Gravar", "Excluir"}},
        {"Q_Tipo84", {"Incluir", "Gravar", "Excluir"}},
    };
    for (const Quadro& q : quadros) {
        int i = 0;
        for (const char* b : {"_Insert", "_Post", "_Delete"}) {
            // The buttons are found by object name, the grid's name plus the suffix, as in
            // "Q_Tipo33_Insert".
            auto* botao = w.findChild<QToolButton*>(QString(q.grade) + b);
            ASSERT_NE(botao, nullptr) << q.grade << b;
            // A glyph button carries no text, so its icon must exist and the hint is the one place
            // left for its words.
            EXPECT_TRUE(botao->text().isEmpty()) << q.grade << b << ": " << botao->text().toStdString();
            EXPECT_FALSE(botao->icon().isNull()) << q.grade << b;
            EXPECT_EQ(botao->toolTip().toStdString(), q.dicas[static_cast<size_t>(i++)]) << q.grade << b;
        }
    }
    QTableWidget* g = w.Q_Tipo33;
    w.findChild<QToolButton*>("Q_Tipo33_Insert")->click();
    ASSERT_EQ(g->rowCount(), 1);
    // Types into a cell of the first row, ends with Enter and returns what the cell then shows, or
    // an empty text if the cell has no item.
    auto digita = [&](int coluna, const char* teclas) {
        g->setFocus();
        g->setCurrentCell(0, coluna);
        Application().ProcessMessages();
        // The focus is looked up again for each key, because the first one may open an editor that
        // then has to receive the rest.
        for (const char* t = teclas; *t; ++t) QTest::keyClick(QApplication::focusWidget(), *t);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Application().ProcessMessages();
        return g->item(0, coluna) ? g->item(0, coluna)->text().toStdString() : std::string();
    };
    EXPECT_EQ(digita(2, "10122025"), "10/12/2025");
    // The count runs on from earlier typing, so the test compares it with this starting value.
    const int recusadas = RefusedKeys();
    // The "a" is refused and the other keys leave 150.5; the point is taken as the decimal sign,
    // and the cell shows two decimals with a comma.
    EXPECT_EQ(digita(3, "15a0.5"), "150,50");  // shown as every amount, to the right
    EXPECT_EQ(RefusedKeys(), recusadas + 1);
    // Typing over a filled cell replaces the amount, and from a thousand up the point separates
    // the thousands.
    EXPECT_EQ(digita(3, "1000"), "1.000,00");
    EXPECT_EQ(g->item(0, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(digita(1, "100"), "100");  // a code stays as typed
    w.close();
}

} // namespace
