/*
 * Renders one instance of each base window class offscreen and checks its layout. Each Case pairs
 * a trace name, a factory that returns a heap-allocated window, and the object names to look up.
 * For every case the window is shown, events are processed and the window is grabbed as an image.
 * The image must hold more than one colour. Each named control must be found, visible and
 * non-empty, and must lie fully inside the window. Controls that are not nested in each other must
 * not overlap.
 */
#include "frame/C_Consult_Form5.h"
#include "frame/C_DetailGrid5.h"
#include "frame/C_EntryGrid5.h"
#include "frame/C_Filter5.h"
#include "frame/C_FiltroGlobal2.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/C_PesquisaGlobal5Report.h"
#include "host/U_Erro.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Grid.h"

#include <QImage>
#include <QPixmap>

#include <functional>
#include <memory>

using namespace korvo;

namespace {

// One window of each base class, rendered offscreen: the named controls are
// there, visible, inside the window and apart from each other.
class LayoutTest : public test::PgTest {};

// make returns a window the loop takes ownership of; controls lists object names searched with
// findChild.
struct Case {
    const char* name;
    std::function<TForm*()> make;
    std::vector<const char*> controls;
};

// Maps the widget's origin into window coordinates, so rectangles of controls with different
// parents are compared in one frame.
QRect InWindow(QWidget* w, QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

TEST_F(LayoutTest, EveryBaseWindowShowsItsControlsApart)
{
    std::vector<Case> cases = {
        {"TF_Single_Form5", [] { return new TF_Single_Form5(nullptr); }, {"Panel_ToolBar", "B_Sair", "Client"}},
        {"TF_Consult_Form5", [] { return new TF_Consult_Form5(nullptr); }, {"B_Sair", "B_Localiza", "b_detalhe", "b_imprime"}},
        {"TF_DetailGrid5",
         [] {
             // Adds an edit named DBEdit1 to the client area through a layout, to check a control
             // placed there by a subclass.
             auto* w = new TF_DetailGrid5(nullptr);
             auto* lay = new QVBoxLayout(w->Client());
             lay->addWidget(new TDBEdit(w->Client(), "DBEdit1"));
             return w;
         },
         {"B_Novo", "B_Grava", "B_Sair", "DBEdit1"}},
        {"TF_EntryGrid5",
         [] {
             auto* w = new TF_EntryGrid5(nullptr);
             // Gives the entry grid a one-row query and a grid bound to DS_MainTable, so DBGrid1
             // exists in the list.
             w->MainTable.SQL().SetText("SELECT 1 AS codigo, 'a' AS nome");
             w->Grid = new TDBGrid(w->Client(), "DBGrid1", w->DS_MainTable);
             (new QVBoxLayout(w->Client()))->addWidget(w->Grid);
             return w;
         },
         {"B_Novo", "B_Altera", "B_Exclui", "B_Localiza", "B_Filtro", "B_Print", "B_Sair", "DBGrid1"}},
        {"TF_FiltroGlobal2", [] { return new TF_FiltroGlobal2(nullptr); },
         {"B_OK", "B_Cancela", "DBNavigator1", "DBComboBox3", "DBComboBox1", "DBComboBox2", "DBEdit1", "DBEdit2", "DBCtrlGrid1"}},
        {"TFilter5", [] { return new TFilter5(nullptr); }, {"SpeedButton2", "SpeedButton1", "Client"}},
        {"TF_PesquisaGlobal5", [] { return new TF_PesquisaGlobal5(nullptr); },
         {"B_OK", "B_Cancela", "B_Localiza", "ComboBox1", "ComboBox2", "Word_Search", "RadioMaiuscula", "RadioMinuscula",
          "RadioIdentico", "DBGrid1"}},
        {"TF_PesquisaGlobal2", [] { return new TF_PesquisaGlobal2(nullptr); },
         {"B_OK", "B_Cancela", "ComboBox1", "ComboBox2", "Word_Search", "B_Pesquisa", "DBGrid1"}},
        {"TF_PesquisaGlobal",
         [] {
             auto* w = new TF_PesquisaGlobal(nullptr);
             // With WordSearch set, the typed word fills the :WordSearch parameter of this LIKE
             // query.
             w->Query.SQL().SetText("SELECT 'Alfa' AS nome WHERE 'ALFA' LIKE :WordSearch");
             w->WordSearch = true;
             return w;
         },
         {"B_OK", "B_Cancela", "RadioButton1", "RadioButton2", "RadioButton3", "Word_Search", "B_Pesquisa", "DBGrid1"}},
        {"TF_PesquisaGlobal5Report", [] { return new TF_PesquisaGlobal5Report(nullptr); },
         {"B_OK", "B_Cancela", "B_Localiza", "Word_Search", "chkAtivos", "chkInativos", "b_SelecionarTodos",
          "b_DesmarcarTodos", "b_InverterSelecao", "cxGrid1"}},
        {"TF_Erro", [] { return new TF_Erro(nullptr); }, {"Image2", "Memo1", "SpeedButton1"}},
        {"TF_ProcessarContabilizacaoInconsistencia", [] { return new TF_ProcessarContabilizacaoInconsistencia(nullptr); },
         {"B_Imprime", "B_Sair", "cxGrid1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr frees each window at the end of its iteration, even when an ASSERT leaves
        // the loop early.
        std::unique_ptr<TForm> w(c.make());
        w->Show();
        // Pending layout and paint events run before the grab, so positions and pixels are final.
        Application().ProcessMessages();
        QImage shot = w->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), w->size());
        bool varied = false;
        // Samples every third pixel in both directions against the top-left pixel and stops at the
        // first difference; a 300x200 window needs at most 100x67 samples.
        for (int y = 0; y < shot.height() && !varied; y += 3)
            for (int x = 0; x < shot.width() && !varied; x += 3) varied = shot.pixel(x, y) != shot.pixel(0, 0);
        EXPECT_TRUE(varied) << "nothing drawn";

        std::vector<QWidget*> found;
        for (const char* name : c.controls) {
            auto* ctl = w->findChild<QWidget*>(name);
            ASSERT_NE(ctl, nullptr) << name;
            EXPECT_TRUE(ctl->isVisible()) << name;
            QRect r = InWindow(ctl, w.get());
            EXPECT_FALSE(r.isEmpty()) << name;
            // The window's own rect starts at 0,0, matching the mapped coordinates from InWindow.
            EXPECT_TRUE(w->rect().contains(r)) << name << " leaves the window";
            found.push_back(ctl);
        }
        // Indices into found match c.controls, because the ASSERT above leaves the case as soon as
        // any control is missing.
        for (size_t i = 0; i < found.size(); ++i)
            for (size_t j = i + 1; j < found.size(); ++j) {
                // A container and the control inside it, such as Client and DBEdit1, always
                // overlap, so such pairs are skipped.
                if (found[i]->isAncestorOf(found[j]) || found[j]->isAncestorOf(found[i])) continue;
                EXPECT_FALSE(InWindow(found[i], w.get()).intersects(InWindow(found[j], w.get())))
                    << c.controls[i] << " overlaps " << c.controls[j];
            }
        // The window is closed before the unique_ptr deletes it at the end of the iteration.
        w->Close();
    }
}

} // namespace
