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
#include "declarations/U_ExportacaoDIEF.h"
#include "declarations/U_ExportacaoDIME.h"
#include "declarations/U_ExportarDIEFDetImpostosDevidos.h"
#include "declarations/U_ExportacaoNovaGIA.h"
#include "declarations/U_ExportacaoNovaGIA0210.h"
#include "declarations/U_ExportacaoPGVAT.h"
#include "declarations/U_ExportacaoSintegra.h"
#include "efd/windows/U_ExportacaoEFD316.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "efd/windows/U_ExportacaoEFD318_V2.h"
#include "efd/windows/U_ExportacaoEFD303.h"
#include "efd/windows/U_ExportacaoEFD306.h"
#include "efd/windows/U_ExportacaoEFD308.h"
#include "frame/C_FiltroGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_Preview.h"
#include "host/U_Erro.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "frame/U_RelatorioExportar.h"
#include "support/Layout.h"

#include <QScrollBar>

#include <memory>
#include <tuple>

using namespace korvo;

namespace {

using Checa = std::function<void(QWidget* janela, const std::string& nome)>;
using TPeriodo = TF_ApuracaoIcmsIPIDetalhe;

// Shows a window of its own, checks it and frees it.
template <class T>
void Propria(std::unique_ptr<T> janela, const std::string& nome, const Checa& checa)
{
    janela->Show();
    Application().ProcessMessages();
    checa(janela.get(), nome);
    janela->close();
}

void Pagina(TPeriodo& d, TPageControl* paginas, QWidget* pagina, const std::string& nome, const Checa& checa)
{
    paginas->SetActivePage(pagina);
    Application().ProcessMessages();
    checa(&d, nome);
}

std::unique_ptr<TF_ApuracaoICMSCadHistorico> Ajustes()
{
    return std::make_unique<TF_ApuracaoICMSCadHistorico>(nullptr, "ICMS", "Outros Débitos - ICMS", 1, 2, 0);
}

void Ajuste(const Checa& checa)
{
    auto lista = Ajustes();
    lista->Show();
    Application().ProcessMessages();
    checa(lista.get(), "F_ApuracaoICMSCadHistorico");
    TQuery& m = lista->MainTable;
    ASSERT_FALSE(m.IsEmpty());
    auto* l = lista.get();
    TForm::QueueModalScript([l, checa](TForm&) {
        auto* e = l->F_ApuracaoICMSInserirCadHistorico;
        checa(e, "F_ApuracaoICMSInserirCadHistorico");
        for (auto [pagina, botao, nome, q] :
             {std::tuple{e->TBS_Documentos, e->B_AddDoc, "F_ApuracaoICMSInserirDocumentos", &e->Q_Documentos},
              std::tuple{e->TBS_InfoAdicional, e->B_AddInfo, "F_ApuracaoICMSInserirInfoAdicional", &e->Q_Adicional}}) {
            e->PGC_Informacoes->SetActivePage(pagina);
            TForm::QueueModalScript([checa, nome = std::string(nome), q = q](TForm& f) {
                checa(&f, nome);
                if (q->Active() && q->Editing()) q->Cancel();  // the new row is left unsaved
                DialogService::Instance().QueueAnswer(mrNo);
                f.close();
                if (f.isVisible()) ADD_FAILURE() << nome << " refused to close";
            });
            botao->click();
        }
        for (TQuery* q : {&e->Q_Documentos, &e->Q_Adicional})
            if (q->Active() && q->Editing()) q->Cancel();
        if (l->MainTable.Editing()) l->MainTable.Cancel();
        l->MainTable.CancelUpdates();
        e->close();
    });
    lista->B_AlteraClick();
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    lista->close();
}

// What the DIEF window reads from the period windows.
TContextoDIEF ContextoDIEF(TPeriodo& d)
{
    TContextoDIEF c;
    c.Periodo = &d.Lista->MainTable;
    c.EmpresaEscolhida = [] { return 1; };
    c.Caminho = [] { return testing::TempDir() + "dief.txt"; };
    return c;
}

// The module's windows, one line each; a new window joins by a line here.
// Each opens over the period window of the demo month (period 2).
struct TJanela {
    const char* nome;
    std::function<void(TPeriodo&, const Checa&)> abre;
};

const std::vector<TJanela>& Janelas()
{
    static const std::vector<TJanela> janelas = {
        {"F_ApuracaoIcmsIPIDetalhe_Parametros", [](TPeriodo& d, const Checa& c) { Pagina(d, d.PageControl1, d.TbsParametros, "F_ApuracaoIcmsIPIDetalhe_Parametros", c); }},
        {"F_ApuracaoIcmsIPIDetalhe_NotasSaidas", [](TPeriodo& d, const Checa& c) {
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
                 const std::string nome = "F_ApuracaoIcmsIPIDetalhe_Fechamento_" + p->objectName().toStdString();
                 c(&d, nome);
                 // the payment fields that "Fechar" asks for, in sight at the window's own size
                 test::CheckEditableColumns(grade, &d, nome, true);
                 // and the whole row, so that moving along it never shifts the UF out of sight
                 EXPECT_EQ(grade->View()->horizontalScrollBar()->maximum(), 0) << nome;
             }
         }},
        {"F_ApuracaoIcmsIPIDetalheApuracaoParcial", [](TPeriodo& d, const Checa& c) {
             TForm::QueueModalScript([&d, c](TForm&) {
                 auto* j = d.F_ApuracaoIcmsIPIDetalheApuracaoParcial;
                 c(j, "F_ApuracaoIcmsIPIDetalheApuracaoParcial");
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
        {"F_Apuracao_icms_ipi", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_Apuracao_icms_ipi>(&d), "F_Apuracao_icms_ipi", c); }},
        {"F_Preview", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_Preview>(&d), "F_Preview", c); }},
        {"F_PesquisaGlobal5", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_PesquisaGlobal5>(&d), "F_PesquisaGlobal5", c); }},
        {"F_FiltroGlobal2", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_FiltroGlobal2>(&d), "F_FiltroGlobal2", c); }},
        {"F_Erro", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_Erro>(&d), "F_Erro", c); }},
        {"F_ProcessarContabilizacaoInconsistencia", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(&d), "F_ProcessarContabilizacaoInconsistencia", c);
         }},
        {"F_RelatorioExportar", [](TPeriodo& d, const Checa& c) { Propria(std::make_unique<TF_RelatorioExportar>(&d), "F_RelatorioExportar", c); }},
        {"F_ExportacaoEFD318", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoEFD318>(&d, 1, 2, 0, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                           testing::TempDir() + "efd.txt", Variant()),
                     "F_ExportacaoEFD318", c);
         }},
        {"F_ExportacaoEFD318_V2", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoEFD318_V2>(&d, 1, 2, 0, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                              testing::TempDir() + "efd.txt", Variant()),
                     "F_ExportacaoEFD318_V2", c);
         }},
        {"F_ExportacaoEFD316", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoEFD316>(&d, 1, 2, 0, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                           testing::TempDir() + "efd.txt", Variant()),
                     "F_ExportacaoEFD316", c);
         }},
        {"F_ExportacaoEFD303", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoEFD303>(&d, 1, 2, 0, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                           testing::TempDir() + "efd.txt", Variant()),
                     "F_ExportacaoEFD303", c);
         }},
        {"F_ExportacaoEFD306", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoEFD306>(&d, 1, 2, 0, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                           testing::TempDir() + "efd.txt", Variant()),
                     "F_ExportacaoEFD306", c);
         }},
        {"F_ExportacaoEFD308", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoEFD308>(&d, 1, 2, 0, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                           testing::TempDir() + "efd.txt", Variant()),
                     "F_ExportacaoEFD308", c);
         }},
        // block H on: the editor open, the value basis and where H010 comes from shown
        {"F_ExportacaoEFD308 com Bloco H", [](TPeriodo& d, const Checa& c) {
             auto w = std::make_unique<TF_ExportacaoEFD308>(&d, 1, 2, 0, StrToDate("01/11/2025"),
                                                            StrToDate("30/11/2025"), testing::TempDir() + "efd.txt",
                                                            Variant());
             w->Show();
             Application().ProcessMessages();
             w->CheckBox2->click();
             Application().ProcessMessages();
             c(w.get(), "F_ExportacaoEFD308 com Bloco H");
             w->close();
         }},
        {"F_ExportacaoNovaGIA", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoNovaGIA>(&d), "F_ExportacaoNovaGIA", c);
         }},
        {"F_ExportacaoNovaGIA0210", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoNovaGIA0210>(&d), "F_ExportacaoNovaGIA0210", c);
         }},
        {"F_ExportacaoSintegra", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoSintegra>(&d), "F_ExportacaoSintegra", c);
         }},
        {"F_ExportacaoDIME", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoDIME>(&d, 1, 2, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                         testing::TempDir() + "dime.txt"),
                     "F_ExportacaoDIME", c);
         }},
        {"F_ExportacaoDIEF", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoDIEF>(&d, ContextoDIEF(d)), "F_ExportacaoDIEF", c);
         }},
        {"F_ExportarDIEFDetImpostosDevidos", [](TPeriodo& d, const Checa& c) {
             auto dief = std::make_unique<TF_ExportacaoDIEF>(&d, ContextoDIEF(d));
             dief->Q_AnexoIII.Open();
             dief->Q_AnexoIII.Append();
             Propria(std::make_unique<TF_ExportarDIEFDetImpostosDevidos>(dief.get()), "F_ExportarDIEFDetImpostosDevidos", c);
             dief->Q_AnexoIII.Cancel();
         }},
        {"F_ExportacaoPGVAT", [](TPeriodo& d, const Checa& c) {
             Propria(std::make_unique<TF_ExportacaoPGVAT>(&d, 1, 2, StrToDate("01/11/2025"), StrToDate("30/11/2025"),
                                                          testing::TempDir() + "pgvat.txt"),
                     "F_ExportacaoPGVAT", c);
         }},
    };
    return janelas;
}

class Layout : public test::JanelaApuracaoTest {};

TEST_F(Layout, EveryWindowFitsTheClerksScreenWithItsCaptionsWhole)
{
    AbreLista();
    test::CheckLayout(lista, "F_ApuracaoIcmsIPI");
    NaJanela(2, [this](TPeriodo& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();  // balances and payment rows to show
        ASSERT_TRUE(erros.empty()) << erros.front();
        for (const TJanela& j : Janelas()) {
            SCOPED_TRACE(j.nome);
            j.abre(d, [](QWidget* janela, const std::string& nome) { test::CheckLayout(janela, nome); });
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
