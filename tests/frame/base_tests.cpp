#include "frame/C_Consult_Form5.h"
#include "frame/C_Form5.h"
#include "frame/U_RotinasBanco.h"
#include "db/Query.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/DataControls.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace korvo;

namespace {

void PressEnter(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(w, &press);
}

class BaseWindowTest : public test::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TABLE t (id integer, nome varchar(10), valor numeric(10,2), marcado varchar(1))");
        Exec("INSERT INTO t VALUES (1, 'b', 1.25, '1'), (2, 'a', 2.50, '0'), (3, 'c', NULL, '0')");
        q.SQL().SetText("SELECT id, nome, valor, marcado FROM t");
    }
    TQuery q;
};

TEST_F(BaseWindowTest, EnterMovesOnEscapeCloses)
{
    TF_Single_Form5 w(nullptr);
    auto* lay = new QVBoxLayout(w.Client());
    auto* e1 = new QLineEdit(w.Client());
    auto* e2 = new QLineEdit(w.Client());
    auto* memo = new QPlainTextEdit(w.Client());
    TDataSource ds(&w, "DS", &q);
    auto* grid = new TDBGrid(w.Client(), "DBGrid1", &ds);
    lay->addWidget(e1);
    lay->addWidget(e2);
    lay->addWidget(memo);
    lay->addWidget(grid);
    q.Open();
    w.Show();
    w.activateWindow();
    e1->setFocus();
    PressEnter(e1);
    EXPECT_EQ(w.ActiveControl(), e2);
    memo->setFocus();
    PressEnter(memo);
    EXPECT_EQ(memo->toPlainText().toStdString(), "\n");  // a line break, the focus stays
    EXPECT_EQ(w.ActiveControl(), memo);
    grid->View()->setFocus();
    grid->SetSelectedIndex(3);
    PressEnter(grid->View());
    EXPECT_EQ(grid->SelectedIndex(), 0);  // from the last column to the first
    PressEnter(grid->View());
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(w.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    w.Sair1->Click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(BaseWindowTest, ConsultationSortAddsTheMarkersOnce)
{
    TF_Consult_Form5 w(nullptr);
    TDataSource ds(&w, "DS", &q);
    auto* grid = new TDBGrid(w.Client(), "DBGrid1", &ds);
    grid->OnTitleClick = [&](const TColumn& c) { w.CliqueTitulo(*grid, c); };
    q.Open();
    grid->ClickTitle(1);
    EXPECT_EQ(q.SQL().Text(), "SELECT id, nome, valor, marcado FROM t\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"nome\"");
    EXPECT_EQ(q.FieldByName("nome").AsString(), "a");
    grid->ClickTitle(0);
    EXPECT_EQ(q.SQL().Count(), 4);
    EXPECT_EQ(q.SQL()[3], "ORDER BY \"id\"");
    EXPECT_FALSE(w.b_grafico->isVisibleTo(&w));
    EXPECT_EQ(w.B_Sair->toolTip().toStdString(), "Fechar a janela");
}

// A total under a column scrolled half out of sight shows whole or not at all:
// never the last digits of a larger number.
TEST_F(BaseWindowTest, AFooterTotalShowsWholeOrNotAtAll)
{
    Application().EnsureQt();
    Exec("UPDATE t SET valor = 98765432.10 WHERE id = 1");
    QWidget host;
    auto* l = new QVBoxLayout(&host);
    TDataSource ds(&host, "DS", &q);
    auto* grid = new TDBGrid(&host, "cxGrid1", &ds);
    l->addWidget(grid);
    std::vector<TColumn> cols(4);
    for (size_t i = 0; i < cols.size(); ++i) cols[i].FieldName = std::vector<std::string>{"id", "nome", "valor", "marcado"}[i];
    cols[2].DisplayFormat = "#,0.00";
    cols[2].Footer = TFooterKind::Sum;
    grid->SetColumns(cols);
    q.Open();
    host.resize(260, 220);
    host.show();
    Application().ProcessMessages();
    QLabel* total = grid->findChild<QLabel*>("Footer_valor");
    ASSERT_NE(total, nullptr);
    ASSERT_EQ(grid->FooterText(2), "98.765.434,60");
    QHeaderView* h = grid->View()->horizontalHeader();
    for (int c : {0, 1, 3}) grid->View()->setColumnWidth(c, 150);
    grid->View()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);  // every position a clerk drags to
    Application().ProcessMessages();
    QScrollBar* barra = grid->View()->horizontalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    const int largura = total->fontMetrics().horizontalAdvance(total->text());
    bool inteiro = false, nada = false;
    for (int x = 0; x <= barra->maximum(); x += 3) {
        barra->setValue(x);
        Application().ProcessMessages();
        const int aVista = std::min(h->sectionViewportPosition(2) + h->sectionSize(2), grid->View()->viewport()->width()) -
                           std::max(h->sectionViewportPosition(2), 0);
        SCOPED_TRACE(x);
        if (total->isVisibleTo(grid)) {
            EXPECT_GE(total->contentsRect().width(), largura) << "a cut total";
            inteiro = true;
        } else {
            nada = true;
        }
        if (aVista >= h->sectionSize(2)) {
            EXPECT_TRUE(total->isVisibleTo(grid)) << "the whole column shows its total";
        }
    }
    EXPECT_TRUE(inteiro);
    EXPECT_TRUE(nada);
}

TEST_F(BaseWindowTest, GridSumsCountsTicksAndButtons)
{
    Application().EnsureQt();
    QWidget host;
    TDataSource ds(&host, "DS", &q);
    TDBGrid grid(&host, "cxGrid1", &ds);
    std::vector<TColumn> cols(4);
    cols[0].FieldName = "id";
    cols[0].Footer = TFooterKind::Count;
    cols[0].FooterFormat = "Total:";
    cols[1].FieldName = "nome";
    cols[1].Kind = TColumnKind::Button;
    cols[2].FieldName = "valor";
    cols[2].DisplayFormat = "#,0.00";
    cols[2].Footer = TFooterKind::Sum;
    cols[3].FieldName = "marcado";
    cols[3].Kind = TColumnKind::CheckBox;
    grid.SetColumns(cols);
    std::string pressed;
    grid.OnButtonClick = [&](const TColumn& c) { pressed = c.FieldName + ":" + q.FieldByName("nome").AsString(); };
    q.Open();
    EXPECT_EQ(grid.FooterText(0), "Total: 3");
    EXPECT_EQ(grid.FooterText(2), "3,75");
    QAbstractItemModel* m = grid.Model();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString().toStdString(), "2,50");
    EXPECT_EQ(m->data(m->index(0, 3), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(m->setData(m->index(1, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_EQ(q.FieldByName("marcado").AsString(), "1");
    q.Post();
    emit grid.View()->clicked(m->index(2, 1));
    EXPECT_EQ(pressed, "nome:c");
    EXPECT_TRUE(grid.Bands().empty());
    EXPECT_FALSE(grid.BandHeader()->isVisibleTo(&host));

    cols[0].Band = "Nota";
    cols[1].Band = "Nota";
    cols[2].Band = "ICMS";
    cols[3].Band = "ICMS";
    grid.SetColumns(cols);
    auto bands = grid.Bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].Caption, "Nota");
    EXPECT_EQ(bands[0].Last, 1);
    EXPECT_EQ(bands[1].First, 2);
    EXPECT_TRUE(grid.BandHeader()->isVisibleTo(&host));
}

TEST_F(BaseWindowTest, RegistroModificadoByState)
{
    EXPECT_FALSE(RegistroModificado(nullptr));
    EXPECT_FALSE(RegistroModificado(&q));  // closed
    q.Open();
    EXPECT_FALSE(RegistroModificado(&q));
    q.Edit();
    EXPECT_FALSE(RegistroModificado(&q));
    q.FieldByName("valor").SetAsFloat(1.25);  // the same value
    EXPECT_FALSE(RegistroModificado(&q));
    q.FieldByName("nome").SetAsString("x");
    EXPECT_TRUE(RegistroModificado(&q));
    q.Cancel();
    q.Insert();
    EXPECT_FALSE(RegistroModificado(&q));  // every column Null
    q.FieldByName("id").SetAsInteger(9);
    EXPECT_TRUE(RegistroModificado(&q));
}

TEST(HabilitaControles, LocksEditsReadOnlyAndDisablesTheRest)
{
    Application().EnsureQt();
    QWidget root;
    auto* edit = new QLineEdit(&root);
    auto* dbedit = new TDBEdit(&root, "DBEdit1");
    auto* button = new QPushButton("b", &root);
    auto* check = new QCheckBox("c", &root);
    auto* combo = new QComboBox(&root);
    auto* label = new QLabel("l", &root);
    auto* group = new QGroupBox(&root);
    auto* inner = new QLineEdit(group);
    auto* tabs = new QTabWidget(&root);
    auto* page = new QWidget;
    tabs->addTab(page, "p");
    auto* onPage = new QCheckBox("x", page);
    auto* grid = new TDBGrid(&root, "cxGrid1");
    HabilitaControles(&root, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(dbedit->isReadOnly());
    EXPECT_TRUE(inner->isReadOnly());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(onPage->isEnabled());
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(tabs->isEnabled());
    HabilitaControles(&root, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(onPage->isEnabled());
    EXPECT_TRUE(grid->isEnabled());
}

} // namespace

namespace {

TEST_F(BaseWindowTest, DataControlsShowAndWriteTheirFields)
{
    Application().EnsureQt();
    Exec("CREATE TABLE periodo (id integer, bloco varchar(1), data date, empresa integer)");
    Exec("INSERT INTO periodo VALUES (1, '2', '2025-03-31', 20)");
    Exec("CREATE TABLE empresa_l (codigo integer, nome varchar(20))");
    Exec("INSERT INTO empresa_l VALUES (10, 'Dez'), (20, 'Vinte')");
    QWidget host;
    TQuery p, l;
    p.SQL().SetText("SELECT * FROM periodo");
    l.SQL().SetText("SELECT * FROM empresa_l ORDER BY codigo");
    TDataSource ds(&host, "DS", &p), dl(&host, "DL", &l);
    TDBRadioGroup radio(&host, "rdgBloco", "Bloco", {"Completo", "Simplificado", "Saldos"}, {"0", "2", "1"}, &ds, "bloco");
    TDBDateEdit date(&host, "dtpData", &ds, "data");
    TDBLookupComboBox lookup(&host, "cmbEmpresa", &ds, "empresa", &dl, "codigo", "nome");
    TDBText text(&host, "lblId", &ds, "id");
    l.Open();
    p.Open();
    EXPECT_EQ(radio.ItemIndex(), 1);
    EXPECT_EQ(date.date(), QDate(2025, 3, 31));
    EXPECT_EQ(lookup.currentText().toStdString(), "Vinte");
    EXPECT_EQ(text.text().toStdString(), "1");
    radio.Button(2)->click();
    EXPECT_EQ(p.State(), TDataSetState::dsEdit);
    EXPECT_EQ(p.FieldByName("bloco").AsString(), "1");
    emit lookup.activated(0);
    EXPECT_EQ(p.FieldByName("empresa").AsInteger(), 10);
    date.setDate(QDate(2025, 4, 30));
    emit date.editingFinished();
    EXPECT_EQ(DateToStr(p.FieldByName("data").AsDateTime()), "30/04/2025");
    HabilitaControles(&host, false);
    EXPECT_FALSE(radio.isEnabled());
    EXPECT_FALSE(radio.Button(0)->isEnabled());
    EXPECT_FALSE(date.isEnabled());
    EXPECT_FALSE(lookup.isEnabled());
}

} // namespace

#include "ui/Translation.h"
#include "support/Files.h"

#include <cstdio>

namespace {

TEST(GridTexts, ComeFromTheGridPacksTranslationFile)
{
    EXPECT_EQ(GridText("cxSGridNoDataInfoText", "<No data to display>"), "<No data to display>");
    const korvo::test::PastaTemporaria temporaria;
    std::string path = temporaria.Arquivo("traducaodevexpress.ini");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("[English]\r\ncxSGridNoDataInfoText=<No data>\r\n[Portuguese (Brazil)]\r\ncxSGridNoDataInfoText=<Sem dados para exibir>\r\n", f);
        std::fclose(f);
    }
    TLocalizer l;
    l.LoadFromFile(path);
    l.SetLanguageIndex(1);
    l.SetActive(true);
    SetGridLocalizer(&l);
    EXPECT_EQ(GridText("cxSGridNoDataInfoText", "<No data to display>"), "<Sem dados para exibir>");
    SetGridLocalizer(nullptr);
    std::remove(path.c_str());
}

} // namespace
