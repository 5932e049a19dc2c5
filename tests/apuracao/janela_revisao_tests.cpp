// The document review pages of the period window over the demo month:
// check marks, adjustment codes, the presumed-credit dialog, the Portaria
// CAT 66/2018 pages and the inconsistent-documents window.
#include "JanelaApuracaoFixture.h"

#include "apuracao/U_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito.h"
#include "apuracao/U_Documentos_Inconsistentes.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/NumEdit.h"
#include "db/Query.h"
#include "ui/Grid.h"
#include "support/Files.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace korvo;

namespace {

// Tests here compare two views of the same document item: the row held in the window's dataset,
// read by row number, and the stored record in the database, read by item id. The helpers below
// convert between the two. Row numbers count from 0 in Item, Valor, Digita and Marca, while
// TQuery::MoveTo counts from 1, so MoveTo(2) goes to the row that Item(q, 1) names.
class Revisao : public test::JanelaApuracaoTest {
protected:
    static int Coluna(TDBGrid* g, const char* campo)
    {
        // The subtraction turns the pointer into an index, which holds only because ColumnByField
        // points into the same contiguous storage that Columns() exposes. A field the grid does
        // not have gives -1.
        const TColumn* c = g->ColumnByField(campo);
        return c ? static_cast<int>(c - g->Columns().data()) : -1;
    }
    // A cell typed or ticked as the user does.
    static bool Digita(TDBGrid* g, int linha, const char* campo, const std::string& texto)
    {
        // Going through the model's EditRole runs the grid's own edit path, so a refused value or
        // a locked column comes back as false. Writing to the dataset field directly would skip
        // those checks.
        return g->Model()->setData(g->Model()->index(linha, Coluna(g, campo)), QString::fromStdString(texto), Qt::EditRole);
    }
    static void Marca(TDBGrid* g, int linha, bool marcado)
    {
        // The result of setData is dropped, so a tick that was refused shows up only in the
        // expectations that follow the call.
        g->Model()->setData(g->Model()->index(linha, Coluna(g, "SELECIONADO")), marcado ? Qt::Checked : Qt::Unchecked,
                            Qt::CheckStateRole);
    }
    static int64_t Item(TQuery& q, int linha) { return q.Cell(linha, q.FieldByName("ID_ITEM_NOTA").Index()).AsInt64(); }
    static std::string Valor(TQuery& q, int linha, const char* campo)
    {
        // Reads the dataset's copy of the cell, not the database. Use DoItem to check what was
        // really stored.
        return q.Cell(linha, q.FieldByName(campo).Index()).AsString();
    }
    std::string DoItem(int64_t item, const std::string& colunas)
    {
        // The colunas text is pasted in as an SQL expression, so a caller can join several columns
        // into one string. In SQL a Null operand makes the whole || result Null, hence the
        // COALESCE around nullable columns in the callers.
        return Scalar("SELECT " + colunas + " FROM korvo_nfe.item_nota WHERE id_item_nota = " + std::to_string(item));
    }
    std::string Credito(int64_t item)
    {
        // The order is document code, assessment code, history, relief code, with '-' for Null. An
        // item with only a document code and history 6 reads "SP10000001|-|6|-". An empty string
        // stored in place of Null would show as nothing between the bars, so the two cases stay
        // apart.
        return DoItem(item, "COALESCE(cod_ajuste_credito_presumido, '-') || '|' || COALESCE(cod_ajuste_presumido_apuracao, '-')"
                            " || '|' || COALESCE(id_historico_cred_presumido::text, '-') || '|' ||"
                            " COALESCE(cod_ajuste_icms_desonerado, '-')");
    }
};

// Each mark is checked in the database straight after the click, with no post or save in between,
// because ticking a row is expected to write at once.
TEST_F(Revisao, ReviewMarksAreWrittenBackWithUserAndDate)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        TQuery& q = d.Q_NotaSaidaICMS;
        // An ASSERT inside the lambda returns from the lambda only. The check of erros after
        // NaJanela still runs.
        ASSERT_TRUE(q.Active());
        ASSERT_GE(q.RowCount(), 3);
        // The ids are taken before anything is marked, so the later queries keep pointing at the
        // same items whatever happens to the grid rows.
        int64_t primeiro = Item(q, 0), segundo = Item(q, 1);
        Marca(d.cxGrid1, 0, true);
        // User and date are compared on the server, against current_user and localtimestamp, so
        // the test does not depend on the client's clock or login. A boolean joined to text reads
        // true, which gives "1|true|true".
        EXPECT_EQ(DoItem(primeiro, "conferido_icms || '|' || (usuario_conferido = current_user) || '|' || "
                                   "(data_conferido::date = localtimestamp::date)"),
                  "1|true|true");
        // The neighbouring row must stay untouched, which shows that the write is limited to the
        // ticked item.
        EXPECT_EQ(DoItem(segundo, "conferido_icms || '|' || COALESCE(usuario_conferido, '-')"), "0|-");
        Marca(d.cxGrid1, 0, false);
        // Unticking must remove the user and the date as well as the flag, so both come back as
        // Null.
        EXPECT_EQ(DoItem(primeiro, "conferido_icms || '|' || COALESCE(usuario_conferido, '-') || '|' || "
                                   "COALESCE(data_conferido::text, '-')"),
                  "0|-|-");

        // select all, clear and invert over every row; a stray value is inverted to 0
        struct Caso { const char* botao; const char* esperado; };
        std::string todos = std::to_string(q.RowCount());
        // The order matters: the invert case starts from the state the clear case left, with no
        // row marked, and so must end with every row marked.
        const Caso casos[] = {{"b_SelecionarTodosEtqOV", "all"}, {"b_DesmarcarTodosEtqOv", "none"},
                              {"b_InverterSelecaoEtqOV", "all"}};
        for (const Caso& c : casos) {
            d.findChild<TSpeedButton*>(c.botao)->click();
            int marcados = 0;
            // The count is taken from the stored items and includes only those signed by the
            // current user, so a button that merely changed the grid would give 0.
            for (int r = 0; r < q.RowCount(); ++r)
                marcados += DoItem(Item(q, r), "conferido_icms || '|' || COALESCE(usuario_conferido = current_user, false)") ==
                            "1|true";
            EXPECT_EQ(std::to_string(marcados), std::string(c.esperado) == "all" ? todos : "0") << c.botao;
        }
        // After the invert case every row holds 1. This puts a 2 into the second row, index 1, so
        // the next inversion meets both values. Both must become 0: the rule is "non-zero turns to
        // 0", where a plain 1 - x would give -1 for the 2.
        q.MoveTo(2);
        q.Edit();
        q.FieldByName("SELECIONADO").SetValue(Variant(2));
        q.Post();
        d.MarcaDocumentos(2, "S");
        EXPECT_EQ(Valor(q, 1, "SELECIONADO"), "0");
        EXPECT_EQ(Valor(q, 0, "SELECIONADO"), "0");
        // The waiting panel must be put away again once the marking is done.
        EXPECT_TRUE(d.pnlAguarde->isHidden());
        // the entry grid writes its marks to its items too
        TQuery& e = d.Q_NotaEntradaICMS;
        ASSERT_GE(e.RowCount(), 1);
        Marca(d.cxGrid4, 0, true);
        EXPECT_EQ(DoItem(Item(e, 0), "conferido_icms"), "1");
    });
    // The streamed erros.front() is evaluated only when the assertion fails, that is when erros
    // has an element, so it does not read from an empty container.
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Typing changes only the row in the dataset and raises CodigosAlterados. The update of the item
// happens when the row is posted, so every database check here comes after a move to another row.
TEST_F(Revisao, TypedCodesAreWrittenToTheirItemsWhenTheRowIsPosted)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet2);
        TQuery& q = d.Q_NotaSaidaICMS;
        int64_t item = Item(q, 0);
        struct Caso { const char* campo; const char* texto; const char* esperado; };
        // The cases run on one item and build on each other, so each esperado is the total state
        // so far. The first four fill the columns one by one; the last three empty three of them
        // again, leaving only SP020001. Reordering or dropping a case changes the expected text of
        // those after it.
        const Caso casos[] = {
            {"COD_AJUSTE_CREDITO_PRESUMIDO", "SP10000001", "SP10000001|-|-|-"},
            {"COD_AJUSTE_PRESUMIDO_APURACAO", "SP020001", "SP10000001|SP020001|-|-"},
            {"ID_HISTORICO_CRED_PRESUMIDO", "3", "SP10000001|SP020001|3|-"},
            // the relief code alone leaves the credit columns as they are
            {"COD_AJUSTE_ICMS_DESONERADO", "SP000207", "SP10000001|SP020001|3|SP000207"},
            // an empty code and an empty history are written as Null
            {"COD_AJUSTE_CREDITO_PRESUMIDO", "", "-|SP020001|3|SP000207"},
            {"ID_HISTORICO_CRED_PRESUMIDO", "", "-|SP020001|-|SP000207"},
            {"COD_AJUSTE_ICMS_DESONERADO", "", "-|SP020001|-|-"},
        };
        for (const Caso& c : casos) {
            EXPECT_TRUE(Digita(d.cxGrid1, 0, c.campo, c.texto)) << c.campo;
            // The flag is true between the edit and the post and must drop once the row has been
            // written; otherwise later posts would look like code changes too.
            EXPECT_TRUE(d.CodigosAlterados);
            // MoveTo counts from 1, so this goes from row index 0 to row index 1. Staying on the
            // same row would post nothing.
            q.MoveTo(2);  // leaving the row posts it
            EXPECT_FALSE(d.CodigosAlterados);
            EXPECT_EQ(Credito(item), c.esperado) << c.campo << " " << c.texto;
        }
        // a typed history shows its description; an unknown one is refused
        Digita(d.cxGrid1, 0, "ID_HISTORICO_CRED_PRESUMIDO", "6");
        // Read while the row is still being edited: the description is looked up when the code is
        // typed, not when the row is posted.
        EXPECT_EQ(q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").AsString(), "Crédito de ativo imobilizado (CIAP)");
        // retyping the history the row has keeps it
        EXPECT_TRUE(Digita(d.cxGrid1, 0, "ID_HISTORICO_CRED_PRESUMIDO", "6"));
        EXPECT_EQ(q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").AsString(), "6");
        EXPECT_EQ(q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").AsString(), "Crédito de ativo imobilizado (CIAP)");
        // The refusal is visible in two ways, as a false result from the model and as a message.
        // The key itself stays at 6, and that is what the later post writes.
        EXPECT_FALSE(Digita(d.cxGrid1, 0, "ID_HISTORICO_CRED_PRESUMIDO", "999"));
        EXPECT_EQ(Mensagens().back(), "Código Histórico 999 inválido ou não cadastrado.");
        EXPECT_EQ(q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").AsString(), "6");
        EXPECT_EQ(q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").AsString(), "");
        q.MoveTo(2);
        EXPECT_EQ(Credito(item), "-|SP020001|6|-");

        // entries: through the purchase item to the fiscal item
        TQuery& e = d.Q_NotaEntradaICMS;
        int64_t entrada = Item(e, 0);
        Digita(d.cxGrid4, 0, "COD_AJUSTE_CREDITO_PRESUMIDO", "SP10000009");
        e.MoveTo(2);
        EXPECT_EQ(Credito(entrada), "SP10000009|-|-|-");
        // The entry code is kept in two tables, and both must agree: the purchase item, found
        // through id_item_nota, and the fiscal item checked just above.
        EXPECT_EQ(Scalar("SELECT cod_ajuste_credito_presumido FROM korvo_mat.item_entrada WHERE id_item_nota = " +
                         std::to_string(entrada)),
                  "SP10000009");

        // a closed period locks the code cells
        d.LiberaCodigosDocumentos(false);
        EXPECT_TRUE(d.cxGrid1->ColumnByField("COD_AJUSTE_CREDITO_PRESUMIDO")->ReadOnly);
        EXPECT_FALSE(d.SpdB_CreditoPresumido_Debito->isEnabled());
        // With the column read-only the model refuses the edit, so the lock holds for typed input
        // and not only for the button.
        EXPECT_FALSE(Digita(d.cxGrid1, 0, "COD_AJUSTE_CREDITO_PRESUMIDO", "X"));
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, PresumedCreditDialogChangesTheTickedItems)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        TQuery& q = d.Q_NotaSaidaICMS;
        // nothing ticked
        d.SpdB_CreditoPresumido_Debito->click();
        // Each button looks at its own grid, so the message names the sales notes here and the
        // entry notes for the other one. No dialog opens in either case, and none is queued.
        EXPECT_EQ(Mensagens().back(), "Não foi selecionado Notas Saídas.");
        d.SpdB_CreditoPresumido_Credito->click();
        EXPECT_EQ(Mensagens().back(), "Não foi selecionado Notas Entradas.");

        // Rows 0 and 2 are ticked and row 1 between them is not, so an update that took a range
        // rather than the ticked rows would be caught by fora.
        int64_t a = Item(q, 0), b = Item(q, 2), fora = Item(q, 1);
        Marca(d.cxGrid1, 0, true);
        Marca(d.cxGrid1, 2, true);
        std::string tipoVisto;
        // The script has to be queued before the click that opens the dialog, and runs while that
        // dialog is showing. Capturing by reference is fine because the click returns only after
        // the dialog has closed, with the locals still alive.
        TForm::QueueModalScript([&](TForm& f) {
            auto& dlg = static_cast<TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito&>(f);
            tipoVisto = dlg.V_TipoNota;
            EXPECT_EQ(dlg.Caption(), "Alterar Colunas do grupo Crédito Presumido / Crédito Outorgado dos itens selecionados");
            // An edit stays disabled until its check box is ticked, so only chosen columns can be
            // filled in.
            EXPECT_FALSE(dlg.Edt_CodigoAjuste->isEnabled());
            // nothing chosen
            dlg.B_Grava->click();
            // Saving with nothing chosen must leave the dialog open; the rest of the script goes
            // on working in the same one.
            EXPECT_EQ(Mensagens().back(), "Atenção! Nenhuma opção foi marcada. Por favor verifique!");
            // the rate checks and locks the base option; unchecking frees it
            dlg.ckbAliquota->click();
            EXPECT_TRUE(dlg.ckbAtualizaBaseCalculo->isChecked());
            EXPECT_FALSE(dlg.ckbAtualizaBaseCalculo->isEnabled());
            dlg.ckbAliquota->click();
            EXPECT_FALSE(dlg.ckbAtualizaBaseCalculo->isChecked());
            EXPECT_TRUE(dlg.ckbAtualizaBaseCalculo->isEnabled());
            // an unknown history is refused on exit of its edit
            dlg.ckbHistorico->click();
            dlg.Edt_Historico->setText("999");
            // Setting the text moves no focus, so the exit handler has to be called by hand. The
            // refused code goes through Guard; the valid one below is called directly.
            Application().Guard([&] { dlg.Edt_HistoricoExit(); });
            EXPECT_EQ(Mensagens().back(), "Código Histórico 999 inválido ou não cadastrado.");
            dlg.Edt_Historico->setText("6");
            dlg.Edt_HistoricoExit();
            EXPECT_EQ(dlg.Lbl_Historico->text().toStdString(), "Crédito de ativo imobilizado (CIAP)");
            dlg.ckbCodAjusteDocFiscal->click();
            dlg.Edt_CodigoAjuste->setText("SP10000001");
            // This is the third click on the rate box, after on and off above, so it ends ticked
            // and brings the base option with it. That is why the base and the credit value are
            // expected to change too.
            dlg.ckbAliquota->click();
            dlg.Edt_Aliquota->setText("5");
            dlg.B_Grava->click();
        });
        d.SpdB_CreditoPresumido_Debito->click();
        EXPECT_EQ(tipoVisto, "S");
        // The middle '-' is the assessment code: its box was not ticked, so it must be left as it
        // was, just like the relief code.
        EXPECT_EQ(Credito(a), "SP10000001|-|6|-");
        EXPECT_EQ(Credito(b), "SP10000001|-|6|-");
        EXPECT_EQ(Credito(fora), "-|-|-|-");
        // Both sides are worked out by the server from the item's own ICMS base, so no amount is
        // fixed here. With a base of 4500.00 and the rate of 5 each side reads
        // "5.00|4500.00|225.00|225.00".
        EXPECT_EQ(DoItem(a, "aliquota_credito_presumido::numeric(7,2) || '|' || base_credito_presumido || '|' || "
                            "valor_credito_presumido || '|' || round(base_calculo_icms * 0.05, 2)"),
                  DoItem(a, "'5.00|' || base_calculo_icms || '|' || round(base_calculo_icms * 0.05, 2) || '|' || "
                            "round(base_calculo_icms * 0.05, 2)"));
        // the ticked rows show what the server wrote and are unticked
        for (int linha : {0, 2}) {
            EXPECT_EQ(Valor(q, linha, "SELECIONADO"), "0");
            EXPECT_EQ(Valor(q, linha, "COD_AJUSTE_CREDITO_PRESUMIDO"), "SP10000001");
            EXPECT_EQ(Valor(q, linha, "DESCRICAO_HIST_CRED_PRESUMIDO"), "Crédito de ativo imobilizado (CIAP)");
            EXPECT_DOUBLE_EQ(q.Cell(linha, q.FieldByName("ALIQUOTA_CREDITO_PRESUMIDO").Index()).AsDouble(), 5.0);
        }
        EXPECT_EQ(Valor(q, 1, "COD_AJUSTE_CREDITO_PRESUMIDO"), "");

        // confirming an empty code clears it; declining changes nothing
        Marca(d.cxGrid1, 0, true);
        // The answer No has to come first. It leaves both the code and the tick in place, so the
        // second round can open the dialog again without another Marca; Yes then clears the code.
        for (int resposta : {mrNo, mrYes}) {
            TForm::QueueModalScript([resposta](TForm& f) {
                auto& dlg = static_cast<TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito&>(f);
                EXPECT_FALSE(dlg.ckbCodAjusteDocFiscal->isChecked());  // every showing starts afresh
                dlg.ckbCodAjusteDocFiscal->click();
                // The answer must be waiting before the save button is clicked, because the
                // question is asked during that click.
                DialogService::Instance().QueueAnswer(resposta);
                dlg.B_Grava->click();
                // If the save did not close the dialog it has to be closed here, or the modal call
                // would not return to the test.
                if (dlg.isVisible()) dlg.Close();
            });
            d.SpdB_CreditoPresumido_Debito->click();
            EXPECT_EQ(Mensagens().back(), "Deseja mesmo limpar o campo \"Código Ajuste Doc. Fiscal\" do Credito Presumido "
                                          "ou Outorgado para as linhas selecionadas?");
            EXPECT_EQ(Credito(a), resposta == mrYes ? "-|-|6|-" : "SP10000001|-|6|-");
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, PortariaCat66PagesFollowTheCompanyAndRunTheServerOnce)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    // This first window is opened while the company flag is still off and shows both pages hidden.
    // The flag is changed between the two windows, so the second one reads it afresh.
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_FALSE(d.pgDebitos->isTabVisible(d.pgDebitos->indexOf(d.TabS_DebitoPortariaCAT)));
        EXPECT_FALSE(d.PageControlEntradas->isTabVisible(d.PageControlEntradas->indexOf(d.TabS_CreditoPortariaCAT)));
    });
    // a sale whose CFOP the GIA leaves out
    Exec("UPDATE korvo_fis.empresa SET gera_registro_d197_pcat66 = 1 WHERE codigo_empresa = 1");
    // Item 3 becomes the one sale expected as divergent below, where it appears as "5602 000".
    Exec("UPDATE korvo_nfe.item_nota SET cfop = 5602 WHERE id_item_nota = 3");
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_TRUE(d.pgDebitos->isTabVisible(d.pgDebitos->indexOf(d.TabS_DebitoPortariaCAT)));
        EXPECT_TRUE(d.PageControlEntradas->isTabVisible(d.PageControlEntradas->indexOf(d.TabS_CreditoPortariaCAT)));
        d.PageControl1->SetActivePage(d.TabSheet2);
        d.pgDebitos->SetActivePage(d.TabS_DebitoPortariaCAT);
        TQuery& cat = d.Qr_DebitoPortariaCAT;
        ASSERT_TRUE(cat.Active());
        EXPECT_EQ(cat.FieldByName("EXITE_C197_D197").AsInteger(), 1);
        // Matches are appended without a separator, so a second divergent row would lengthen the
        // text and fail the comparison. The check therefore proves that there is exactly one.
        std::string sim;
        for (cat.First(); !cat.Eof(); cat.Next())
            if (cat.FieldByName("DIVERGENCIA_PORTARIA_CAT").AsString() == "Sim")
                sim += cat.FieldByName("CFOP").AsString() + " " + cat.FieldByName("CST_ICMS").AsString();
        EXPECT_EQ(sim, "5602 000");
        EXPECT_TRUE(d.Lbl_DebitoProcessamentoCAT->isHidden());
        // the adjustments of the current divergence row
        for (cat.First(); !cat.Eof() && cat.FieldByName("DIVERGENCIA_PORTARIA_CAT").AsString() != "Sim"; cat.Next()) {}
        // The empty loop above stops on the divergent row. The adjustment query has to follow the
        // current record of cat, so its single row belongs to that sale.
        ASSERT_TRUE(d.Qr_DebitoPortariaC197D197.Active());
        EXPECT_EQ(d.Qr_DebitoPortariaC197D197.RecordCount(), 1);
        EXPECT_EQ(d.Qr_DebitoPortariaC197D197.FieldByName("COD_AJUSTE").AsString(), "SP90090278");
        EXPECT_EQ(d.Qr_DebitoPortariaC197D197.FieldByName("BASE_CALCULO_ICMS").AsFloat(), -3720.0);
        // entering the page again does not run the server a second time
        Exec("UPDATE korvo_nfe.nota_fiscal_ajuste SET cod_ajuste = 'MANUAL'");
        // Leaving the page and closing cat makes the next entry load the page again. A second
        // server run would write the adjustments anew, so the 'MANUAL' put in the table beforehand
        // surviving shows that it was skipped.
        d.pgDebitos->setCurrentIndex(0);
        cat.Close();
        d.pgDebitos->SetActivePage(d.TabS_DebitoPortariaCAT);
        EXPECT_EQ(Scalar("SELECT string_agg(cod_ajuste, ',') FROM korvo_nfe.nota_fiscal_ajuste"), "MANUAL");
        // no divergent entry: nothing written for entries
        d.PageControl1->SetActivePage(d.TabSheet3);
        d.PageControlEntradas->SetActivePage(d.TabS_CreditoPortariaCAT);
        EXPECT_TRUE(d.Qr_CreditoPortariaCAT.Active());
        // The one remaining record is the adjustment of the sale; opening the entry page added
        // none.
        EXPECT_EQ(Scalar("SELECT count(1) FROM korvo_nfe.nota_fiscal_ajuste"), "1");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, InconsistentDocumentsWindowListsThePeriodsDocuments)
{
    if (!Conn()) GTEST_SKIP();
    // The statuses are changed before the window is opened, and the two notes changed here account
    // for the two lines expected at the end.
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao = 'D' WHERE id_nota_fiscal = 3");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao = 'P' WHERE id_nota_fiscal = 18");
    AbreLista();
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        // Rows and title are copied out to locals while the window is showing, so they can be
        // compared after it has closed.
        std::vector<std::string> linhas;
        std::string titulo;
        TForm::QueueModalScript([&](TForm& f) {
            auto& w = static_cast<TF_Documentos_Inconsistentes&>(f);
            titulo = w.Caption();
            EXPECT_TRUE(w.B_Visualiza->isHidden());
            EXPECT_TRUE(w.B_Imprime->isHidden());
            EXPECT_TRUE(w.cxGrid2->ReadOnly());
            TQuery& q = w.Q_DocumentosInconsistentes;
            for (q.First(); !q.Eof(); q.Next())
                linhas.push_back(q.FieldByName("TIPO").AsString() + " " + q.FieldByName("DOCUMENTO").AsString() + " " +
                                 q.FieldByName("DESCRICAO_INCONSISTENCIA").AsString());
            std::vector<std::string> titulos;
            // Captions are gathered from the column list in order, without looking at visibility,
            // so adding, moving or renaming a column fails this comparison.
            for (const TColumn& c : w.cxGrid2->Columns()) titulos.push_back(c.Caption);
            EXPECT_EQ(titulos, (std::vector<std::string>{"Tipo", "Origem", "Empresa", "Bloco EFD", "PDV", "Mod", "Esp.",
                                                         "Série", "Documento", "Modo", "Emissão", "Saída",
                                                         "Descrição Inconsistência"}));
            // The modal call below returns only once the window is closed, so the script must do
            // it itself.
            w.Close();
        });
        d.btnVisualizarDocInconsistenciasClick();
        EXPECT_EQ(titulo, "Documentos Inconsistentes");
        EXPECT_EQ(linhas, (std::vector<std::string>{"ENTRADA 5126 Nota em processamento", "SAIDA 1003 Nota em digitação"}));
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, GridsShowTheirBandsFixedCheckColumnAndFooterSums)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        std::vector<std::string> bandas;
        for (const auto& b : d.cxGrid1->Bands()) bandas.push_back(b.Caption);
        // The comparison covers the order of the bands as well as their captions.
        EXPECT_EQ(bandas, (std::vector<std::string>{"Nota Fiscal de Saída", "Participante", "ICMS", "Desoneração ICMS",
                                                    "IPI", "ST", "DIFAL", "Crédito Presumido / Crédito Outorgado"}));
        bandas.clear();
        for (const auto& b : d.cxGrid4->Bands()) bandas.push_back(b.Caption);
        EXPECT_EQ(bandas, (std::vector<std::string>{"Nota Fiscal de Entrada", "Participante", "Dados Bem", "ICMS",
                                                    "Desoneração ICMS", "Diferencial", "IPI", "ST",
                                                    "FCP - Fundo de Combate a Pobreza",
                                                    "Crédito Presumido / Crédito Outorgado"}));
        const TColumn* check = d.cxGrid1->ColumnByField("SELECIONADO");
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->Fixed);
        EXPECT_EQ(check->Kind, TColumnKind::CheckBox);
        ASSERT_NE(d.cxGrid1->FixedView(), nullptr);
        // Hidden columns still carry data: Item reads ID_ITEM_NOTA to link a grid row to its
        // record, so the field must stay in the query although nobody sees it.
        EXPECT_FALSE(d.cxGrid1->ColumnByField("ID_ITEM_NOTA")->Visible);
        EXPECT_FALSE(d.cxGrid1->ColumnByField("CONFERIDO_ICMS")->Visible);
        // no undue-debit reversal and no relief value in the demo month
        EXPECT_FALSE(d.cxGrid1->ColumnByField("VALOR_ESTORNO_DEBITO_INDEVIDO")->Visible);
        EXPECT_FALSE(d.cxGrid4->ColumnByField("VALOR_DESONERACAO_ICMS")->Visible);
        // footer: the sales ICMS of the month, cancelled notes included as the grid lists them
        std::string rodape = d.cxGrid1->FooterText(Coluna(d.cxGrid1, "VALOR_ICMS"));
        // The upper limit is "before 1 December" rather than "up to 30 November", so notes issued
        // at any time on the last day are counted. The expected sum goes through the same format
        // as the footer, which makes the comparison one of text.
        EXPECT_EQ(rodape, FormatFloat("#,0.00", std::stod(Scalar("SELECT sum(valor_icms) FROM korvo_fis.v_nota_saida_icms "
                                                                 "WHERE codigo_empresa = 1 AND data_emissao >= '2025-11-01' "
                                                                 "AND data_emissao < '2025-12-01'"))));
        // the last day of the month is in the grid
        EXPECT_EQ(std::to_string(d.Q_NotaSaidaICMS.RowCount()),
                  Scalar("SELECT count(1) FROM korvo_fis.v_nota_saida_icms WHERE codigo_empresa = 1 "
                         "AND data_emissao >= '2025-11-01' AND data_emissao < '2025-12-01'"));
        EXPECT_GT(d.Q_SaidaCFOP.RowCount(), 1);
        EXPECT_GT(d.Q_EntradaUF.RowCount(), 1);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Picks the row of the search whose first column is the key.
void Escolhe(TF_PesquisaGlobal5& p, const std::string& chave)
{
    // The step forward is in the body, so the loop stops on the matching row itself. Keys are
    // compared as text, which lets a caller pass "4" for a numeric key.
    for (p.Query.First(); !p.Query.Eof() && p.Query.Fields(0).AsString() != chave;) p.Query.Next();
    if (p.Query.Eof()) {
        // A missing key is recorded as a failure without stopping, and the search is then
        // cancelled; leaving it open would keep the modal call waiting.
        ADD_FAILURE() << "no row " << chave << " in the search";
        p.B_Cancela->Click();
        return;
    }
    p.B_OK->Click();
}

TEST_F(Revisao, HistorySearchesFillTheRowAndTheDialog)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        TQuery& q = d.Q_NotaSaidaICMS;
        int64_t item = Item(q, 1);
        // Position 2 is row index 1, the row item was taken from. The search fills the current
        // record, so the move has to come before the button click.
        q.MoveTo(2);
        TForm::QueueModalScript([](TForm& f) { Escolhe(static_cast<TF_PesquisaGlobal5&>(f), "4"); });
        d.cxGrid1->OnButtonClick(*d.cxGrid1->ColumnByField("ID_HISTORICO_CRED_PRESUMIDO"));
        EXPECT_EQ(q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").AsString(), "4");
        EXPECT_EQ(q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").AsString(), "Estorno de débitos");
        q.MoveTo(1);  // the picked history is written like a typed one
        EXPECT_EQ(Credito(item), "-|-|4|-");
        // a cancelled search changes nothing
        TForm::QueueModalScript([](TForm& f) { static_cast<TF_PesquisaGlobal5&>(f).B_Cancela->Click(); });
        d.cxGrid1->OnButtonClick(*d.cxGrid1->ColumnByField("ID_HISTORICO_CRED_PRESUMIDO"));
        // Cancelling must not leave the row in edit mode, or the next move would post a row nobody
        // changed.
        EXPECT_FALSE(q.Editing());

        Marca(d.cxGrid1, 0, true);
        std::string rotulo;
        TForm::QueueModalScript([&](TForm& f) {
            auto& dlg = static_cast<TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito&>(f);
            dlg.ckbHistorico->click();
            EXPECT_TRUE(dlg.Spb_Historico->isEnabled());
            // The inner script is queued from within the outer one, so that it serves the search
            // opened on top of the dialog. Queued before the dialog opened, it could be taken by
            // the wrong form.
            TForm::QueueModalScript([](TForm& p) { Escolhe(static_cast<TF_PesquisaGlobal5&>(p), "3"); });
            dlg.Spb_Historico->click();
            rotulo = dlg.Lbl_Historico->text().toStdString();
            dlg.B_Grava->click();
        });
        d.SpdB_CreditoPresumido_Debito->click();
        EXPECT_EQ(rotulo, "Outros créditos");
        // The dialog writes 3 to the ticked row only; the row filled through the grid's search
        // keeps its 4.
        EXPECT_EQ(Credito(Item(q, 0)), "-|-|3|-");
        EXPECT_EQ(Credito(item), "-|-|4|-");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, ExportButtonsWriteTheirGridWhenItHasRows)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        // The table holds pointers to this window's buttons, so it has to be built inside the
        // callback, where the window exists.
        struct Caso { TSpeedButton* botao; const char* arquivo; bool escreve; };
        const Caso casos[] = {
            {d.btnExportaExcel, "saidas.xlsx", true},   {d.SpeedButton1, "saidas_cfop.xlsx", true},
            {d.SpeedButton2, "saidas_uf.xlsx", true},   {d.SpeedButton6, "entradas.xlsx", true},
            {d.SpeedButton7, "entradas_uf.xlsx", true}, {d.SpeedButton8, "entradas_cfop.xlsx", true},
            // the Portaria grids are not open: nothing is asked
            {d.SpeedButton9, "c197_saidas.xlsx", false}, {d.SpeedButton11, "cat_entradas.xlsx", false},
        };
        for (const Caso& c : casos) {
            const korvo::test::PastaTemporaria temporaria;
            std::string caminho = temporaria.Arquivo(c.arquivo);
            // Any file of that name is removed first, so that its presence after the click can
            // only come from the export.
            QFile::remove(QString::fromStdString(caminho));
            DialogService::Instance().QueueTextAnswer(caminho);
            c.botao->click();
            EXPECT_EQ(QFile::exists(QString::fromStdString(caminho)), c.escreve) << c.arquivo;
            std::string resto;
            if (!c.escreve) {
                // When the button asks for no file name, the queued answer is still there. Taking
                // it proves that nothing was asked, and also empties the queue so that the next
                // case does not receive this path.
                EXPECT_TRUE(DialogService::Instance().TakeTextAnswer(resto)) << c.arquivo;
            }
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, AClosedPeriodLocksTheCodeCells)
{
    if (!Conn()) GTEST_SKIP();
    AbreLista();
    // Argument 1 opens a window whose period is locked, while 2, used further down, opens one
    // where the codes can be typed. Comparing both guards against a lock that is applied
    // everywhere.
    NaJanela(1, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet3);
        for (TDBGrid* g : {d.cxGrid1, d.cxGrid4})
            for (const char* campo : {"COD_AJUSTE_CREDITO_PRESUMIDO", "COD_AJUSTE_PRESUMIDO_APURACAO",
                                      "ID_HISTORICO_CRED_PRESUMIDO", "COD_AJUSTE_ICMS_DESONERADO"})
            {
                EXPECT_TRUE(g->ColumnByField(campo)->ReadOnly) << campo;
                // Locked code cells take the colour of the computed credit value column, so the
                // lock is also visible. In the open period the two colours must differ.
                EXPECT_EQ(g->ColumnByField(campo)->Color, g->ColumnByField("VALOR_CREDITO_PRESUMIDO")->Color) << campo;
            }
        EXPECT_FALSE(d.SpdB_CreditoPresumido_Debito->isEnabled());
        EXPECT_FALSE(d.SpdB_CreditoPresumido_Credito->isEnabled());
    });
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet2);
        EXPECT_FALSE(d.cxGrid1->ColumnByField("COD_AJUSTE_CREDITO_PRESUMIDO")->ReadOnly);
        EXPECT_TRUE(d.SpdB_CreditoPresumido_Debito->isEnabled());
        const TColumn* codigo = d.cxGrid1->ColumnByField("COD_AJUSTE_CREDITO_PRESUMIDO");
        EXPECT_NE(codigo->Color, d.cxGrid1->ColumnByField("VALOR_CREDITO_PRESUMIDO")->Color);
        // The column colour alone does not prove what is painted, so the background the model
        // hands out for the first row is compared with it.
        EXPECT_EQ(d.cxGrid1->Model()->data(d.cxGrid1->Model()->index(0, static_cast<int>(codigo - d.cxGrid1->Columns().data())),
                                           Qt::BackgroundRole).value<QColor>(),
                  codigo->Color);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, DialogClearsAConfirmedEmptyFieldAndRecomputesOnTheBaseAlone)
{
    if (!Conn()) GTEST_SKIP();
    // The stored base and value of 1 do not fit the rate, so a recomputation is easy to see: with
    // 2% on 4500.00 they must become 4500.00 and 90.00.
    Exec("UPDATE korvo_nfe.item_nota SET cod_ajuste_credito_presumido = 'SP1', cod_ajuste_presumido_apuracao = 'SP2', "
         "id_historico_cred_presumido = 3, aliquota_credito_presumido = 2, base_credito_presumido = 1, "
         "valor_credito_presumido = 1 WHERE id_item_nota = 1");
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        TQuery& q = d.Q_NotaSaidaICMS;
        // The update above and estado below name item 1 directly, while the ticks go to row 0. The
        // test makes sense only if both are the same item.
        ASSERT_EQ(Item(q, 0), 1);
        auto estado = [this] {
            return DoItem(1, "COALESCE(cod_ajuste_credito_presumido, '-') || '|' || COALESCE(cod_ajuste_presumido_apuracao, '-')"
                             " || '|' || COALESCE(id_historico_cred_presumido::text, '-') || '|' || "
                             "COALESCE(aliquota_credito_presumido::numeric(7,2)::text, '-') || '|' || "
                             "COALESCE(base_credito_presumido::text, '-') || '|' || COALESCE(valor_credito_presumido::text, '-')");
        };
        using Opcao = QCheckBox* TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::*;
        // A pointer to member lets the table name a check box before any dialog exists; the script
        // applies it to the dialog it is given. A null campo marks the case that must ask nothing.
        struct Caso { Opcao opcao; const char* campo; const char* esperado; };
        // The cases share one item and run in order, each clearing one more column. The first sets
        // the base and value that the following ones expect to find unchanged.
        const Caso casos[] = {
            // only the base: recomputed with the rate the item has (2% of 4500)
            {&TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbAtualizaBaseCalculo, nullptr,
             "SP1|SP2|3|2.00|4500.00|90.00"},
            {&TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbCodAjusteApuracaoICMS, "Código Ajuste Apuração ICMS",
             "SP1|-|3|2.00|4500.00|90.00"},
            {&TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbHistorico, "Histórico",
             "SP1|-|-|2.00|4500.00|90.00"},
            // an empty rate goes as 0: no rate, and the base option it implies leaves no credit
            {&TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbAliquota, "Alíquota", "SP1|-|-|-|4500.00|0.00"},
        };
        for (const Caso& c : casos) {
            // A successful save unticks the row, so it has to be ticked again for each case.
            Marca(d.cxGrid1, 0, true);
            TForm::QueueModalScript([&c](TForm& f) {
                auto& dlg = static_cast<TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito&>(f);
                (dlg.*c.opcao)->click();
                // An answer is queued only where a question is expected; an unused one would stay
                // behind for a later question.
                if (c.campo) DialogService::Instance().QueueAnswer(mrYes);
                dlg.B_Grava->click();
                if (dlg.isVisible()) {
                    ADD_FAILURE() << "the dialog stayed open";
                    dlg.Close();
                }
            });
            // The number of messages before the click tells a new question from an old one: back()
            // alone would also match a message left by an earlier case.
            size_t antes = Mensagens().size();
            d.SpdB_CreditoPresumido_Debito->click();
            if (c.campo) {
                ASSERT_GT(Mensagens().size(), antes);
                EXPECT_EQ(Mensagens().back(), std::string("Deseja mesmo limpar o campo \"") + c.campo +
                                                  "\" do Credito Presumido ou Outorgado para as linhas selecionadas?");
            } else {
                EXPECT_EQ(Mensagens().size(), antes);
            }
            EXPECT_EQ(estado(), c.esperado) << (c.campo ? c.campo : "base");
            EXPECT_EQ(Valor(q, 0, "SELECIONADO"), "0");
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Revisao, ConditionalColumnsAppearWhenTheMonthHasThem)
{
    if (!Conn()) GTEST_SKIP();
    // Both columns are hidden in the unchanged demo month, as the grid test above checks. One sale
    // item and one entry item with a value are enough to make them appear.
    Exec("UPDATE korvo_nfe.item_nota SET gera_estorno_debito_indevido = 1, valor_estorno_debito_indevido = 10 "
         "WHERE id_item_nota = 1");
    Exec("UPDATE korvo_nfe.item_nota SET valor_desoneracao_icms = 5 WHERE id_item_nota = 22");
    AbreLista();
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_TRUE(d.cxGrid1->ColumnByField("VALOR_ESTORNO_DEBITO_INDEVIDO")->Visible);
        EXPECT_TRUE(d.cxGrid4->ColumnByField("VALOR_DESONERACAO_ICMS")->Visible);
        // The footer shows just the 5 set on item 22, so no other entry of the month adds to the
        // sum.
        EXPECT_EQ(d.cxGrid4->FooterText(static_cast<int>(d.cxGrid4->ColumnByField("VALOR_DESONERACAO_ICMS") -
                                                         d.cxGrid4->Columns().data())),
                  "5,00");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
