// The payment grids of the period window edited as a clerk does: the
// obligation chosen from its list, the cell kept in sight, no Qt warning.
#include "JanelaApuracaoFixture.h"

#include "ui/Grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>


using namespace korvo;

namespace {

// The message handler is a plain function and cannot reach the fixture, so the warnings collect in
// this one list, which outlives each test and has to be cleared before the next.
std::vector<std::string>& Avisos()
{
    static std::vector<std::string> avisos;
    return avisos;
}

void GuardaAviso(QtMsgType tipo, const QMessageLogContext&, const QString& texto)
{
    // the offscreen platform's remark on every window it shows, and the test machine's missing
    // runtime folder, say nothing of the module
    if (tipo == QtDebugMsg || tipo == QtInfoMsg || texto.contains("propagateSizeHints") || texto.contains("XDG_RUNTIME_DIR"))
        return;
    Avisos().push_back(texto.toStdString());
}

// Catches Qt's messages for the length of one test. The handler is global to the process, so it
// must be put back whatever the test did.
class GradesSemAvisos : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        test::JanelaApuracaoTest::SetUp();
        // Cleared before the handler goes in, so a test starts from an empty list; what the base
        // SetUp made Qt say is not counted.
        Avisos().clear();
        anterior = qInstallMessageHandler(GuardaAviso);
    }
    void TearDown() override
    {
        // Restored before the base TearDown, so messages from taking the windows down go to the
        // former handler.
        qInstallMessageHandler(anterior);
        test::JanelaApuracaoTest::TearDown();
    }
    QtMessageHandler anterior = nullptr;
};

// Gives the position of the first column bound to the field, or -1 when the grid has none; the
// position serves as the column of the view's model.
int Coluna(TDBGrid* g, const char* campo)
{
    for (int c = 0; c < g->ColumnCount(); ++c)
        if (g->Columns()[static_cast<size_t>(c)].FieldName == campo) return c;
    return -1;
}

bool CelulaVisivel(QTableView* v)
{
    // An overlap is enough, so a cell cut by the edge still counts as in sight. An invalid current
    // index has an empty rectangle and gives false.
    return v->viewport()->rect().intersects(v->visualRect(v->currentIndex()));
}

// Types a text into a cell's editor and ends it with Enter, as the keyboard does.
void Digita(QTableView* v, const QModelIndex& i, const char* texto)
{
    v->setCurrentIndex(i);
    v->edit(i);
    // The editor must be open and hold the focus before the next line asks who has it.
    Application().ProcessMessages();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor) || qobject_cast<TDateEdit*>(editor)) << "no editor in the cell";
    // Selecting the old text makes the first key replace it; without this the new text would be
    // added to what the cell held.
    if (auto* linha = qobject_cast<QLineEdit*>(editor)) linha->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    Application().ProcessMessages();
}

TEST_F(GradesSemAvisos, PaymentRowsTakeTheirObligationFromTheListKeepTheCellInSightAndWarnNothing)
{
    // The ICMS ST page offers the obligations E250 admits; DIFAL and FCP the whole table.
    const std::string doSt = " WHERE codigo_obrigacao IN ('001', '002', '006', '999')";
    // Builds the expected list in one string, as "(001) - text|(002) - text", in the form that
    // joining the combo box's items with '|' gives below.
    auto lista = [this](const std::string& filtro) {
        return Scalar("SELECT string_agg('(' || codigo_obrigacao || ') - ' || descricao, '|' ORDER BY codigo_obrigacao, "
                      "descricao) FROM korvo_fis.tabela_obrigacao_icms" + filtro);
    };
    // Sorted as in the list above, so OFFSET 1 is the row behind item 1 of the combo box, the one
    // the test picks.
    auto segundaDa = [this](const std::string& filtro) {
        return Scalar("SELECT id_tabela_obrigacao_icms FROM korvo_fis.tabela_obrigacao_icms" + filtro +
                      " ORDER BY codigo_obrigacao, descricao OFFSET 1 LIMIT 1");
    };
    ASSERT_FALSE(segundaDa(doSt).empty()) << "the demo needs two obligations of each list";
    AbreLista();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
        // A failed ASSERT leaves only this lambda. The message is built on failure alone, so
        // front() is not called on an empty list.
        ASSERT_TRUE(erros.empty()) << erros.front();
        struct Grade { QWidget* pagina; TDBGrid* grade; TQuery* resumo; std::string filtro; };
        for (const Grade& g : {Grade{d.TabICMSST, d.dcgICMSST, &d.Q_ResumoIcmsST, doSt},
                               Grade{d.TabDIFAL, d.DBCtrlGrid1, &d.Q_ResumoDIFAL, ""},
                               Grade{d.TabFCP, d.grdFCP, &d.Q_ResumoFCP, ""}}) {
            SCOPED_TRACE(g.grade->objectName().toStdString());
            // Both are read before the row loop, where the name lista is taken over by the combo
            // box.
            const std::string obrigacoes = lista(g.filtro), segunda = segundaDa(g.filtro);
            d.cxPageControl1->SetActivePage(g.pagina);
            Application().ProcessMessages();
            QTableView* v = g.grade->View();
            const int obrigacao = Coluna(g.grade, "ID_TABELA_OBRIGACAO_ICMS");
            const int receita = Coluna(g.grade, "CODIGO_RECEITA_EFD");
            const int vencimento = Coluna(g.grade, "DATA_VENCIMENTO_RECOLHER");
            ASSERT_GE(obrigacao, 0);
            ASSERT_GE(g.resumo->RecordCount(), 1);
            for (int r = 0; r < g.resumo->RecordCount(); ++r) {
                QModelIndex i = v->model()->index(r, obrigacao);
                v->setCurrentIndex(i);
                v->edit(i);
                Application().ProcessMessages();
                auto* lista = v->viewport()->findChild<QComboBox*>("LookupEditor");
                ASSERT_NE(lista, nullptr) << "the obligation is no list";
                QStringList itens;
                for (int k = 0; k < lista->count(); ++k) itens << lista->itemText(k);
                EXPECT_EQ(itens.join('|').toStdString(), obrigacoes);
                lista->setCurrentIndex(1);
                // Setting the index from code does not emit activated, which Qt keeps for the
                // user's own choice, so the signal is sent by hand.
                emit lista->activated(1);
                v->setFocus();  // leaving the list ends its edit
                Application().ProcessMessages();
                // The query is read as it stands, so this also needs its current record to have
                // followed the view to row r.
                EXPECT_EQ(g.resumo->FieldByName("ID_TABELA_OBRIGACAO_ICMS").AsString(), segunda);
                EXPECT_EQ(v->model()->index(r, obrigacao).data().toString().toStdString(),
                          itens[1].toStdString()) << "the cell shows the description";
                EXPECT_TRUE(CelulaVisivel(v));

                Digita(v, v->model()->index(r, receita), "100102");
                EXPECT_EQ(g.resumo->FieldByName("CODIGO_RECEITA_EFD").AsString(), "100102");
                EXPECT_TRUE(CelulaVisivel(v)) << "the grid jumped away from the cell";
                // Enter went on to the next column, where the clerk types next
                EXPECT_EQ(v->currentIndex().column(), receita + 1);
                Digita(v, v->model()->index(r, vencimento), "15/12/2025");
                EXPECT_EQ(DateToStr(g.resumo->FieldByName("DATA_VENCIMENTO_RECOLHER").AsDateTime()), "15/12/2025");
                EXPECT_TRUE(CelulaVisivel(v)) << "the grid jumped away from the cell";
            }
            // moving to another row posts the row being edited
            v->setCurrentIndex(v->model()->index(0, 0));
            // With a single row the move above leaves no row behind, and the edit could still be
            // open; it has to be posted before the tables are read.
            if (g.resumo->Editing()) g.resumo->Post();
            Application().ProcessMessages();
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    // DISTINCT folds equal payments into one, so an expected value such as "2|100102|2025-12-15"
    // matches only if all the period's rows hold it; a differing row would add a second part after
    // ';'.
    for (const auto& [tabela, filtro] : {std::pair{"korvo_fis.apuracao_icms_st", doSt}, {"korvo_fis.apuracao_difal", ""}})
        EXPECT_EQ(Scalar(std::string("SELECT string_agg(DISTINCT concat_ws('|', id_tabela_obrigacao_icms, codigo_receita_efd, "
                                     "to_char(data_vencimento_recolher, 'YYYY-MM-DD')), ';') FROM ") + tabela + " WHERE id_apuracao_icms = 2"),
                  segundaDa(filtro) + "|100102|2025-12-15")
            << tabela;
    // The texts are joined into the failure message, so that one run shows what was said and not
    // just how many times.
    std::string todos;
    for (const std::string& a : Avisos()) todos += "\n  " + a;
    EXPECT_TRUE(Avisos().empty()) << Avisos().size() << " Qt warnings:" << todos;
}

} // namespace
