/*
 * Drives the list of ICMS and IPI periods and its detail window through their own widgets, then
 * compares what they show with what SQL finds in the database. A test prepares its rows with Exec
 * before AbreLista, and acts through lista, Periodo() and Detalhe(). The detail window is modal,
 * so what happens inside it is a script queued before the click that opens it, and dialog answers
 * are likewise queued before the action that asks. Messages are read back with Mensagens(), while
 * errors collect in erros, which tests check at their end. Dates that depend on today come from
 * the server's clock.
 */
#include "JanelaApuracaoFixture.h"

#include "db/Query.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QApplication>
#include <QTest>

#include <algorithm>

using namespace korvo;

namespace {

// Adds helpers that place periods relative to the server's current month, so the tests of new
// periods hold whatever day they run.
class Periodos : public test::JanelaApuracaoTest {
protected:
    // The first day of the server's month plus a number of months, as 'YYYY-MM-DD'.
    std::string MesServidor(int mais)
    {
        // Truncating to the first of the month before adding keeps the day at 1. With the server
        // in March 2026, 0 gives 2026-03-01 and 1 gives 2026-04-01.
        return Scalar("SELECT to_char(date_trunc('month', localtimestamp) + interval '" + std::to_string(mais) +
                      " month', 'YYYY-MM-DD')");
    }
    void InserePeriodo(int id, int mais)
    {
        // The end date is the first of the following month less one day, which gives the right
        // last day for each month length. The CRC is filled in so that a period created after this
        // one has a responsible to copy, and NovoPeriodo then skips its first-period branch.
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, crc_contador, id_historico_icms)"
             " SELECT " + std::to_string(id) + ", 1, 'P', date_trunc('month', localtimestamp) + interval '" +
             std::to_string(mais) + " month', date_trunc('month', localtimestamp) + interval '" + std::to_string(mais + 1) +
             " month' - interval '1 day', 'SP1', 8");
    }
    // Creates a period through the list and its window; returns its start date.
    std::string NovoPeriodo()
    {
        // The script has to be queued before B_Novo is clicked: the click opens the modal window
        // and comes back once it has closed, so the query below already sees the saved row.
        TForm::QueueModalScript([this](TForm&) {
            EXPECT_EQ(Periodo().State(), TDataSetState::dsInsert);
            if (Periodo().FieldByName("CRC_CONTADOR").AsString().empty()) {
                // A first period has no responsible to copy: the user types the CRC.
                Detalhe().DBEdit4->setText("SP999");
                // setText does not emit textEdited in Qt, which sends that signal for typing
                // alone, so it is emitted by hand for whatever listens to the user's edits.
                emit Detalhe().DBEdit4->textEdited(Detalhe().DBEdit4->text());
                // ... and, without a devolution history, turns the automatic other-debits adjustment off.
                Detalhe().CK_DevolucaoSaidaCredito_e110->click();
                // click() toggles the box, so the disabled history field is the proof that it went
                // from on to off and not the other way.
                EXPECT_FALSE(Detalhe().DBEdt_HistoricoDevolucaoSaida->isEnabled());
            }
            // A save that succeeds closes the window. If it is still visible the save was refused,
            // so the reasons are reported and the window is closed with a No already queued;
            // otherwise the modal click would never return.
            Detalhe().B_Grava->Click();
            if (Detalhe().isVisible()) {
                ADD_FAILURE() << "not saved: " << (erros.empty() ? std::string("?") : erros.back());
                for (const auto& m : Mensagens()) ADD_FAILURE() << m;
                DialogService::Instance().QueueAnswer(mrNo);
                Detalhe().close();
            }
        });
        lista->B_Novo->Click();
        // The new row is taken to be the one with the latest start, among the periods of every
        // company. The result is therefore right only when the created period is the latest in the
        // table.
        return Scalar("SELECT to_char(data_inicial, 'YYYY-MM-DD') FROM korvo_fis.apuracao_icms"
                      " ORDER BY data_inicial DESC LIMIT 1");
    }
};

TEST_F(Periodos, ListShowsTheCompanyAndItsPrincipalPeriods)
{
    // A partial of November never shows in the list.
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, uf)"
         " VALUES (40, 1, 'P', '2025-11-01', '2025-11-15', 'MG')");
    // Company 1 and tipo 'P' would not keep period 40 out of the list, since InserePeriodo writes
    // the same for a principal period. What sets it apart is its state and this row, which names 2
    // and 40 together.
    Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (1, 2, 40)");
    AbreLista();
    EXPECT_EQ(lista->Caption(), "Apuração ICMS e IPI");
    ASSERT_EQ(lista->cmbEmpresa->count(), 4);  // with the demo companies of the DMA, the DIME and the DIEF
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(lista->cmbEmpresa->currentText().toStdString().rfind("(CNPJ: ", 0), 0u);
    EXPECT_NE(lista->cmbEmpresa->currentText().toStdString().find("Comercial Exemplo de Alimentos Ltda"), std::string::npos);
    ASSERT_EQ(Periodo().RecordCount(), 3);  // November and October 2025, March 2024
    Periodo().First();
    EXPECT_EQ(Periodo().FieldByName("ID_APURACAO_ICMS").AsInteger(), 2);  // latest first
    EXPECT_EQ(Periodo().FieldByName("VERSAO_EFD").AsString(), "019");
    EXPECT_EQ(Periodo().FieldByName("NOME").AsString(), "Escritório Contábil Exemplo Ltda");
    EXPECT_EQ(Periodo().FieldByName("GERA_BLOCO_1010").AsString(), "Não");
    EXPECT_FALSE(lista->B_Localiza->isVisible());
    EXPECT_FALSE(lista->B_Filtro->isVisible());
    EXPECT_FALSE(lista->B_Print->isVisible());
    std::vector<std::string> titulos;
    for (const auto& c : lista->cxGrid1->Columns()) titulos.push_back(c.Caption);
    // Comparing the whole vector fixes the order of the titles as well, and fails on an extra
    // column.
    EXPECT_EQ(titulos, (std::vector<std::string>{"Código", "Versão EFD", "Data Inicial", "Data Final", "Data Fechamento",
                                                  "Usuário Fechamento"}));
    EXPECT_TRUE(erros.empty());
}

// Each title of the list sorts it by its column, ascending and then
// descending, the list keeping its own periods (its query has an ORDER BY).
TEST_F(Periodos, EveryTitleOfTheListSortsIt)
{
    // Gives one row a closing user, so that sorting by that column has a value to place.
    Exec("UPDATE korvo_fis.apuracao_icms SET usuario_fechamento = 'ANA' WHERE id_apuracao_icms = 8000");
    AbreLista();
    TDBGrid& g = *lista->cxGrid1;
    // A copy of the columns, so the loop does not depend on what the clicks do to the grid's own.
    const auto colunas = g.Columns();
    ASSERT_FALSE(colunas.empty());
    for (int c = 0; c < static_cast<int>(colunas.size()); ++c) {
        const std::string campo = colunas[static_cast<size_t>(c)].FieldName;
        SCOPED_TRACE(campo);
        // The order of this pair follows the clicks: the first on a title sorts ascending, the
        // second on the same title descending, and moving to another title starts again at
        // ascending.
        for (const char* direcao : {"ASC", "DESC"}) {
            g.SetSelectedIndex(c);  // the title clicked is the focused column
            g.ClickTitle(c);
            // The streamed part is evaluated only when the assertion fails, so front() is not
            // called on an empty list. The other checks of this form rely on the same.
            ASSERT_TRUE(erros.empty()) << erros.front();
            TQuery& m = Periodo();
            std::vector<std::string> ids;
            for (m.First(); !m.Eof(); m.Next()) ids.push_back(m.FieldByName("ID_APURACAO_ICMS").AsString());
            // Sorting the ids takes the grid's order out of this comparison, which is about which
            // periods are listed. Ordenado checks the order itself.
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "8000"}));  // the list's own periods, no other
            EXPECT_EQ(m.RecordCount(), 3);
            EXPECT_TRUE(Ordenado(m, campo, std::string(direcao) == "ASC")) << direcao;
        }
    }
}

TEST_F(Periodos, ChoosingACompanyShowsItsPeriodsAndAGroupIsListedOnce)
{
    // Company 2 shares CNPJ and registration with 1 (one entry); company 3 is another.
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, tipo_pessoa, inscricao_estadual, uf) VALUES"
         " (2, 'Filial Exemplo', '11222333000181', 'J', '110042490114', 'SP'),"
         " (3, 'Outra Empresa Ltda', '99888777000100', 'J', '220011223344', 'SP')");
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final)"
         " VALUES (90, 3, 'P', '2025-09-01', '2025-09-30')");
    AbreLista();
    // The four entries of the demo plus company 3. Company 2 adds none, because it is folded into
    // the entry of company 1, which then counts two companies and lists them as "1,2".
    ASSERT_EQ(lista->cmbEmpresa->count(), 5);  // with the demo companies of the DMA, the DIME and the DIEF
    EXPECT_EQ(lista->QryEmpresa.FieldByName("QTDE_CGC").AsInteger(), 2);
    EXPECT_EQ(lista->QryEmpresa.FieldByName("LISTA_EMPRESA").AsString(), "1,2");
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) { EXPECT_TRUE(d.GpB_ApuracaoConsolidada->isVisible()); });
    // Qt emits activated when the user chooses an item, not when code sets the index, so the
    // signal is sent directly. Entry 1 is company 3, and entry 0 is the group of companies 1 and
    // 2.
    emit lista->cmbEmpresa->activated(1);
    ASSERT_EQ(Periodo().RecordCount(), 1);
    EXPECT_EQ(Periodo().FieldByName("ID_APURACAO_ICMS").AsInteger(), 90);
    emit lista->cmbEmpresa->activated(0);
    EXPECT_EQ(Periodo().RecordCount(), 3);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Periodos, NewPeriodIsTheCurrentMonthWhenFreeOtherwiseTheMonthAfterTheLatest)
{
    // mes is the expected start counted in months from the server's month. With 60 in the current
    // month and 61 in the next, the new period lands at 2. The first case expects 0 because the
    // gap after November 2025, the latest demo period, is not filled; it needs the server to be
    // past that month.
    struct Caso { const char* nome; std::function<void()> prepara; int mes; } casos[] = {
        {"months missing before today", [] {}, 0},
        {"current month taken", [this] { InserePeriodo(60, 0); }, 1},
        {"current and next taken", [this] { InserePeriodo(60, 0); InserePeriodo(61, 1); }, 2},
        {"no period at all", [this] { Exec("DELETE FROM korvo_fis.apuracao_icms WHERE codigo_empresa = 1"); }, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes what the previous round inserted or saved. Periods 1 and 2 are kept but not
        // restored, so the case that deletes every period of company 1 has to stay last.
        Exec("DELETE FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms >= 3");
        c.prepara();
        AbreLista();
        EXPECT_EQ(NovoPeriodo(), MesServidor(c.mes));
        // The expected end is the first day of the month after, less one day: a period starting on
        // 2026-02-01 must end on 2026-02-28.
        EXPECT_EQ(Scalar("SELECT to_char(data_final, 'YYYY-MM-DD') FROM korvo_fis.apuracao_icms"
                         " ORDER BY data_inicial DESC LIMIT 1"),
                  Scalar("SELECT to_char(date '" + MesServidor(c.mes + 1) + "' - 1, 'YYYY-MM-DD')"));
        // Each round needs a list opened on its own data. Clearing the pointer keeps later code
        // from using or deleting the destroyed window again.
        delete lista;
        lista = nullptr;
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Periodos, NewPeriodTakesItsDefaultsAndTheLatestPeriodsResponsible)
{
    Exec("UPDATE korvo_fis.empresa SET gera_bloco_1400 = 1 WHERE codigo_empresa = 1");
    // Marks period 2, the latest one, with values that the new period must repeat: the activity 2
    // and the 1 of saida_registro_e111 in the comparison below.
    Exec("UPDATE korvo_fis.apuracao_icms SET atividade_preponderante = 2, saida_registro_e111 = 1 WHERE id_apuracao_icms = 2");
    AbreLista();
    NovoPeriodo();
    // concat_ws leaves out nulls, so a column left null shortens the text and the comparison
    // fails; that is why the account is tested with IS NULL instead of being listed. The new row
    // is looked up as 3 although the demo holds 8000, so its id is not one past the highest.
    EXPECT_EQ(Scalar("SELECT concat_ws('|', tipo, ano, mes, nome_contador, cpf_contador, crc_contador, id_entidade_escritorio,"
                     " id_historico_icms, atividade_preponderante, gera_bloco_1400, gera_bloco_k, bloco_k_completo,"
                     " gera_registro_c197, saida_credito_registro_e110, saida_registro_e111, devolucao_saida_debito_e110,"
                     " devolucao_saida_credito_e110, devolucao_saida_e111, total_debito, imposto_recolher,"
                     " codigo_conta_contabil IS NULL)"
                     " FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 3"),
              Scalar("SELECT concat_ws('|', 'P', extract(year FROM localtimestamp), extract(month FROM localtimestamp),"
                     " 'Carlos Contador', '11144477735', 'SP123456/O-1', 8, 8, 2, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0.00, 0.00, true)"));
    // The list shows the new period after the window closes (beside the demo's three).
    EXPECT_EQ(Periodo().RecordCount(), 4);
    EXPECT_TRUE(erros.empty());
}

TEST_F(Periodos, SavingRefusesWhatTheChecksRefuse)
{
    // Each case spoils one field of an otherwise acceptable new period. Variant() is null, and
    // 2025-11-01 falls in the November period of the demo. The histories cover four refusals: none
    // given, 999 not registered, 3 not a debit, 4 a reversal.
    struct Caso { const char* campo; Variant valor; std::string mensagem; } casos[] = {
        {"CRC_CONTADOR", Variant(""), "É obrigatório informar o crc do contador! Verifique!"},
        {"ID_ENTIDADE_ESCRITORIO", Variant(1),
         "Escritório de Contabilidade não cadastrado como fornecedor. Por favor verifique!"},
        {"DATA_INICIAL", Variant(EncodeDate(2025, 11, 1)), "Existem apurações no período informado, Verifique!"},
        {"ID_HISTORICO_ICMS", Variant(), "O Histórico da Devoluções de Saída deve ser informado."},
        {"ID_HISTORICO_ICMS", Variant(999), "Código Histórico 999 inválido ou não cadastrado."},
        {"ID_HISTORICO_ICMS", Variant(3), "Atenção! O Histórico \"Outros créditos\" Não é do tipo \"Débito\"."},
        {"ID_HISTORICO_ICMS", Variant(4), "Atenção! O Histórico \"Estorno de débitos\" Não pode ser do tipo \"Estorno\"."},
    };
    AbreLista();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Starts each round without the dialogs of the previous one, so that the first message
        // read below belongs to this case.
        DialogService::Instance().Reset();
        TForm::QueueModalScript([&](TForm&) {
            Periodo().FieldByName(c.campo).SetValue(c.valor);
            // Two answers are needed, in this order: OK for the message that refuses the save,
            // then No when leaving with the record unsaved.
            DialogService::Instance().QueueAnswer(mrOk);
            Detalhe().B_Grava->Click();
            EXPECT_TRUE(Detalhe().isVisible());  // the save was refused; the window stays
            DialogService::Instance().QueueAnswer(mrNo);
            Detalhe().B_Sair->Click();
        });
        lista->B_Novo->Click();
        // Stops the test here if nothing was shown, since front() on an empty list is undefined.
        ASSERT_FALSE(Mensagens().empty());
        EXPECT_EQ(Mensagens().front(), c.mensagem);
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms WHERE codigo_empresa = 1"), "3");  // the demo's periods only
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// A period made with "Novo" shows at once what its row will hold: its month's
// layout, the profile the files will write and the company's 1010 choice.
TEST_F(Periodos, ANewPeriodShowsItsLayoutProfileAnd1010ChoiceAtOnce)
{
    // perfil and bloco1010 are pasted into the UPDATE as SQL text, so a profile brings its own
    // quotes and NULL has none. In the third case the blank profile is trimmed to nothing and
    // shows as B, and the null choice shows as "Não".
    struct Caso { const char* perfil; const char* bloco1010; const char* mostrado; const char* sim; } casos[] = {
        {"'A'", "0", "A", "Não"}, {"NULL", "1", "B", "Sim"}, {"' '", "NULL", "B", "Não"}, {"'C'", "1", "C", "Sim"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.perfil) + " " + c.bloco1010);
        Exec(std::string("UPDATE korvo_fis.empresa SET perfil_efd = ") + c.perfil + ", gera_bloco_1010_efd_fiscal = " +
             c.bloco1010 + " WHERE codigo_empresa = 1");
        AbreLista();
        // The checks live in the script, so if the window never opened they would be skipped in
        // silence; this flag makes that a failure.
        bool visto = false;
        TForm::QueueModalScript([&](TForm&) {
            TF_ApuracaoIcmsIPIDetalhe& d = Detalhe();
            visto = true;
            // The start is read from the new record because the month proposed follows the
            // server's clock. The layout expected is then asked of the database for that same
            // date.
            const std::string inicio = FormatDateTime("yyyy-mm-dd", Periodo().FieldByName("DATA_INICIAL").AsDateTime());
            EXPECT_EQ(d.DBTextVersaoEFD->text().toStdString(),
                      Scalar("SELECT substr(pkg_apuracao_icms.buscaversaoefdfiscal(date '" + inicio + "'), 1, 3)"));
            // Without this, an empty label would pass the comparison above if the function
            // returned nothing.
            EXPECT_FALSE(d.DBTextVersaoEFD->text().isEmpty());
            EXPECT_EQ(d.DBTextPerfilEFD->text().toStdString(), c.mostrado);
            // the profile the file's 0000 is written with
            EXPECT_EQ(d.DBTextPerfilEFD->text().toStdString(),
                      Scalar("SELECT COALESCE(NULLIF(btrim(perfil_efd), ''), 'B') FROM korvo_fis.empresa WHERE codigo_empresa = 1"));
            EXPECT_EQ(d.DBTextGeraBloco1010->text().toStdString(), c.sim);
            EXPECT_EQ(Periodo().FieldByName("GERA_BLOCO_1010_EFD_FISCAL").AsInteger(), std::string(c.sim) == "Sim" ? 1 : 0);
            DialogService::Instance().QueueAnswer(mrNo);
            d.B_Sair->Click();
        });
        lista->B_Novo->Click();
        EXPECT_TRUE(visto);
        delete lista;
        lista = nullptr;
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// A period made with "Novo" takes the last period's accounting office, and
// shows the office's name beside its code, as the period's own window does.
TEST_F(Periodos, ANewPeriodShowsTheOfficeItTakesByName)
{
    // Picks the principal period with the latest start, the one a new period copies its office
    // from. It is read before the window opens, so the expected name does not come from the screen
    // being tested.
    const std::string nome = Scalar("SELECT e.nome FROM korvo_fis.apuracao_icms a"
                                    "  JOIN korvo_ven.entidade e ON e.id_entidade = a.id_entidade_escritorio"
                                    " WHERE a.codigo_empresa = 1 AND a.tipo = 'P' ORDER BY a.data_inicial DESC LIMIT 1");
    ASSERT_FALSE(nome.empty());
    AbreLista();
    bool visto = false;
    TForm::QueueModalScript([&](TForm&) {
        TF_ApuracaoIcmsIPIDetalhe& d = Detalhe();
        visto = true;
        EXPECT_FALSE(d.edtEscritorioContabilidade->text().isEmpty());
        EXPECT_EQ(d.DBTextNomeEscritorio->text().toStdString(), nome);
        DialogService::Instance().QueueAnswer(mrNo);
        d.B_Sair->Click();
    });
    lista->B_Novo->Click();
    EXPECT_TRUE(visto);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// A period made with "Novo" has its month's layout codes as soon as its start
// is typed and when it is saved, and the rules that read them hold as for a
// period loaded from the list.
TEST_F(Periodos, ANewPeriodHasItsLayoutCodesAtOnceAndTheirRulesHold)
{
    AbreLista();
    TForm::QueueModalScript([this](TForm&) {
        TF_ApuracaoIcmsIPIDetalhe& d = Detalhe();
        // Sets up the case that the layout 014 rule refuses: activity 0 with no classification.
        // The click handler is called directly because the value is set on the field and not
        // through the radio group.
        Periodo().FieldByName("ATIVIDADE_PREPONDERANTE").SetValue(Variant(0));
        Periodo().FieldByName("EFD_CLAS_ESTAB_IND").Clear();
        d.rgpAtividadeClick();
        // A widget has focus only inside the active window, and the Tab below must really leave
        // the date field for its exit handling to run. Hence the activation and the hasFocus check
        // before typing.
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        d.dtpDataInicial->setFocus();
        EXPECT_TRUE(d.dtpDataInicial->hasFocus());
        // Only digits are typed, day first: 01032020 must become 01/03/2020, the first of March,
        // whose layout is 014.
        QTest::keyClicks(d.dtpDataInicial, "01032020");
        QTest::keyClick(d.dtpDataInicial, Qt::Key_Tab);
        EXPECT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(DateToStr(Periodo().FieldByName("DATA_INICIAL").AsDateTime()), "01/03/2020");
        EXPECT_EQ(d.DBTextVersaoEFD->text().toStdString(), "014");
        // isVisibleTo asks whether the panel would show whenever the window does, so the answer
        // does not depend on the state of the window itself.
        EXPECT_TRUE(d.pnlClassificacaoEstabelecimento->isVisibleTo(&d)) << "layout 014 asks for the classification";
        // the 014 rule: a manufacturer's classification is required
        DialogService::Instance().QueueAnswer(mrOk);
        d.B_Grava->Click();
        EXPECT_TRUE(d.isVisible()) << "saved without the classification";
        DialogService::Instance().QueueAnswer(mrNo);
        d.B_Sair->Click();
    });
    lista->B_Novo->Click();
    ASSERT_FALSE(Mensagens().empty());
    EXPECT_EQ(Mensagens().front(), "A Classificação Estabecimento não foi informada. Por favor verifique!");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms WHERE codigo_empresa = 1"), "3");

    // saved in the month proposed: the row shows before any reload the codes a reload reads
    const std::string inicio = NovoPeriodo();
    // Confirms that the current record is the period just saved before its codes are noted. A
    // start of "2026-03-01" is cut into year 2026 and month 3.
    ASSERT_EQ(DateToStr(Periodo().FieldByName("DATA_INICIAL").AsDateTime()),
              DateToStr(EncodeDate(std::stoi(inicio.substr(0, 4)), std::stoi(inicio.substr(5, 2)), 1)));
    const int id = Periodo().FieldByName("ID_APURACAO_ICMS").AsInteger();
    const char* const versoes[] = {"VERSAO_EFD", "VERSAO_PGVAT", "VERSAO_DIEF"};
    std::vector<std::string> novo;
    // The codes are copied out now because the reload below replaces the values held by the
    // dataset.
    for (const char* v : versoes) novo.push_back(Periodo().FieldByName(v).AsString());
    // This button reloads the list. VaiPara then returns to the new period by its id, as the
    // reload need not leave it current.
    lista->B_Localiza->click();
    VaiPara(id);
    for (size_t i = 0; i < novo.size(); ++i) {
        EXPECT_FALSE(novo[i].empty()) << versoes[i];
        EXPECT_EQ(novo[i], Periodo().FieldByName(versoes[i]).AsString()) << versoes[i];
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Periodos, DeleteRefusesAClosedPeriodAndTakesTheAssessmentsOfAnOpenOne)
{
    AbreLista();
    VaiPara(1);
    DialogService::Instance().QueueAnswer(mrYes);
    lista->B_Exclui->Click();
    // The refusal arrives in erros, not as a dialog. The entry is never cleared, so the final
    // check of size 1 means that the later steps added no error.
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0], "Operação não permitida! \r O Regsitro de Apuração está fechado.");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1"), "1");

    // Answering No keeps the period.
    lista->B_Localiza->click();
    VaiPara(2);
    DialogService::Instance().QueueAnswer(mrNo);
    lista->B_Exclui->Click();
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "1");

    DialogService::Instance().QueueAnswer(mrYes);
    // The same deletion as before, now confirmed. Both the ICMS row and the IPI row with the same
    // id must go.
    lista->B_Exclui->Click();
    EXPECT_EQ(Mensagens().back(), "Deseja excluir registro?");
    EXPECT_EQ(DialogService::Instance().Shown().back().defaultButton, mbNo) << "Enter must not delete";
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = 2"), "0");
    EXPECT_EQ(erros.size(), 1u);
}

TEST_F(Periodos, WithoutAnyCompanyTheListOpensEmptyAndRefusesANewPeriod)
{
    // Ties the session's user to company 99 alone, which leaves no company to offer, although the
    // companies of the demo stay in their table.
    Exec("INSERT INTO korvo.usuario_empresa (usuario, codigo_empresa) VALUES (upper(session_user::text), 99)");
    AbreLista();
    EXPECT_EQ(lista->cmbEmpresa->count(), 0);
    EXPECT_TRUE(Periodo().IsEmpty());
    lista->B_Novo->Click();
    // Comparing the whole list requires this to be the one message shown. No script is queued for
    // the click, because no detail window should open.
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"É necessário informar a empresa!"});
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
