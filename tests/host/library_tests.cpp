/*
 * Tests library start-up, connection adoption and the ApuracaoIcmsIPI entry point against a test
 * database, running StartUp in every SetUp. DBSync attaches an outside connection handle without
 * owning it. It moves the korvo_session rows named with the "*BDE*" prefix into Database1's
 * parameters, deleting them from the table, and a LANGUAGE parameter selects the active language.
 * With no handle attached, Database1 opens its own connection from SERVER NAME. TearDown detaches
 * the handle, clears the parameters and resets the language to 1, so one test's state cannot reach
 * the next.
 */
#include "host/U_Datamodule_Library.h"
#include "host/U_Library.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "db/Query.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QTimer>

#include <cstdio>

#include <libpq-fe.h>

using namespace korvo;

namespace {

class Library : public korvo::test::PgTest {
protected:
    Library() : PgTest(false, false) {}
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        StartUp();
        DialogService::Instance().Reset();
    }
    void TearDown() override
    {
        // This is null when SetUp returned early before StartUp.
        if (DataModule_Library) {
            // Detaches before the base teardown, so Database1 no longer refers to the fixture's
            // connection.
            DataModule_Library->Database1.SetHandle(nullptr);
            DataModule_Library->Database1.Params().Clear();
            DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(1);
        }
        PgTest::TearDown();
    }
    void AddSessionRow(const std::string& name, const std::string& value, int order)
    {
        Exec("INSERT INTO korvo.korvo_session (name, c_value, n_value) VALUES ('" + name + "', '" + value + "', " +
             std::to_string(order) + ")");
    }
    TDatabase& Db1() { return DataModule_Library->Database1; }
    int Language() { return DataModule_Library->siLangDispatcher_Main.ActiveLanguage(); }
};

} // namespace

TEST_F(Library, DBSyncAdoptsTheConnectionAndTheSessionRows)
{
    // Every "*BDE*" is removed from the name, so "*BDE*X*BDE*Y" becomes "XY". Parameters come out
    // in n_value order: LANGUAGE (1), SERVER NAME (2), XY (3). "OUTRA" has no prefix and stays in
    // the table.
    AddSessionRow("*BDE*SERVER NAME", "BASE1", 2);
    AddSessionRow("*BDE*LANGUAGE", "3", 1);
    AddSessionRow("*BDE*X*BDE*Y", "v", 3);
    AddSessionRow("OUTRA", "fica", 4);
    DBSync(Conn());
    EXPECT_EQ(Db1().Handle(), Conn());
    // The handle belongs to the caller, so Database1 must not close it.
    EXPECT_FALSE(Db1().OwnsHandle());
    EXPECT_EQ(Db1().Params().Lines(), (std::vector<std::string>{"LANGUAGE=3", "SERVER NAME=BASE1", "XY=v"}));
    EXPECT_EQ(Language(), 3);
    EXPECT_EQ(Scalar("SELECT string_agg(name, ',') FROM korvo.korvo_session"), "OUTRA");

    // Nothing left for a second call: empty parameters, language 1, still attached.
    DBSync(Conn());
    EXPECT_EQ(Db1().Params().Count(), 0);
    EXPECT_EQ(Language(), 1);
    EXPECT_EQ(Db1().Handle(), Conn());
    // A query given no database runs through Database1, which now uses the adopted handle.
    TQuery q;
    q.SQL().SetText("SELECT 1 AS um");
    q.Open();
    EXPECT_EQ(q.FieldByName("um").AsInteger(), 1);
}

TEST_F(Library, LanguageParameter)
{
    // Each DBSync consumes the row added before it, so each call sees only its own value. Texts
    // that are not integers, such as "abc" or "1.5", fall back to language 1.
    struct Case { const char* value; int language; } cases[] = {{nullptr, 1}, {"abc", 1}, {"2", 2}, {"3", 3}, {"1.5", 1}};
    for (const Case& c : cases) {
        if (c.value) AddSessionRow("*BDE*LANGUAGE", c.value, 1);
        DBSync(Conn());
        EXPECT_EQ(Language(), c.language) << (c.value ? c.value : "(none)");
    }
}

TEST_F(Library, SelfConnectionSetsRoleDatesAndCompany)
{
    // The company defaults to 1 when the parameter is absent or not a number: none gives 1, "5"
    // gives 5, "x" gives 1.
    struct Case { const char* company; const char* expected; } cases[] = {{nullptr, "1"}, {"5", "5"}, {"x", "1"}};
    for (const Case& c : cases) {
        // With no handle, opening the query makes Database1 connect by itself, using SERVER NAME.
        Db1().SetHandle(nullptr);
        Db1().Params().Clear();
        Db1().Params().Add("SERVER NAME=" + korvo::test::TestConninfo(DbName()));
        if (c.company) Db1().Params().Add(std::string("DEFAULT COMPANY=") + c.company);
        TQuery q;
        q.SQL().SetText("SELECT current_user AS papel, current_setting('DateStyle') AS estilo, "
                        "pkg_korvo.get_empresa()::text AS empresa");
        q.Open();
        EXPECT_TRUE(Db1().OwnsHandle());
        EXPECT_EQ(q.FieldByName("papel").AsString(), "korvo_user");
        EXPECT_EQ(q.FieldByName("estilo").AsString(), "ISO, DMY");
        EXPECT_EQ(q.FieldByName("empresa").AsString(), c.expected);
        q.Close();
        // Closing makes the next case connect again with its own parameters.
        Db1().Close();
    }
}

TEST_F(Library, ServerTimeCheckOfTheModalWindow)
{
    DBSync(Conn());
    const std::string warning = "Data/hora do servidor é muito diferente do computador local.";
    // Shifting the session time zone moves the server clock away from the local one. A difference
    // of 3h01 warns and keeps the window hidden, 2h59 shows it, and the non-modal call shows it
    // even 24 hours off, with no warning.
    struct Case { const char* offset; bool modal; bool warned; bool shown; } cases[] = {
        {"+03:01", true, true, false},
        {"-03:01", true, true, false},
        {"+02:59", true, false, true},
        {"-02:59", true, false, true},
        {"+24:00", false, false, true},
    };
    for (const Case& c : cases) {
        Exec(std::string("SET TIME ZONE INTERVAL '") + c.offset + "' HOUR TO MINUTE");
        DialogService::Instance().Reset();
        bool shown = false;
        // The zero-delay timer fires inside the modal loop, or inside ProcessMessages for the
        // non-modal call, and records whether the window was visible before closing it.
        QTimer::singleShot(0, [&] {
            if (F_ApuracaoIcmsIPI && F_ApuracaoIcmsIPI->isVisible()) {
                shown = true;
                F_ApuracaoIcmsIPI->close();
            }
        });
        Ex_F_ApuracaoIcmsIPI(c.modal);
        Application().ProcessMessages();
        if (!c.modal) {
            ASSERT_NE(F_ApuracaoIcmsIPI, nullptr);
            delete F_ApuracaoIcmsIPI;  // a non-modal window belongs to its owner; freed here for the test
            F_ApuracaoIcmsIPI = nullptr;
        } else {
            EXPECT_EQ(F_ApuracaoIcmsIPI, nullptr);  // freed in both modal outcomes
        }
        EXPECT_EQ(shown, c.shown) << c.offset;
        const auto& dialogs = DialogService::Instance().Shown();
        // The ASSERT stops before dialogs[0] is read on an empty list.
        ASSERT_EQ(dialogs.size(), c.warned ? 1u : 0u) << c.offset;
        if (c.warned) {
            EXPECT_EQ(dialogs[0].text, warning);
            EXPECT_EQ(dialogs[0].type, TMsgDlgType::Warning);
            EXPECT_EQ(dialogs[0].buttons, mbOK);
        }
    }
}

TEST_F(Library, ServerTimeFailureRaises)
{
    // Without a connection the check cannot read the server's time.
    Db1().SetHandle(nullptr);
    Db1().Params().Clear();
    // Connecting to this socket path fails, so the server time cannot be read. The global is
    // deleted afterwards whether or not the call created it; deleting null does nothing.
    Db1().Params().Add("SERVER NAME=host=/nonexistent dbname=x");
    EXPECT_THROW(Ex_F_ApuracaoIcmsIPI(true), EDatabaseError);
    delete F_ApuracaoIcmsIPI;
    F_ApuracaoIcmsIPI = nullptr;
}

TEST(DataModule, LocalizerFileBesideTheHostProgram)
{
    // The localizer file is read from the host program's folder when the data module is built, so
    // each case writes it first.
    const std::string path = TDataModule_Library::HostProgramFolder() + "/traducaodevexpress.ini";
    {
        TDataModule_Library dm;
        EXPECT_FALSE(dm.cxLocalizer.Active());
        EXPECT_EQ(dm.cxLocalizer.Translate("sGridNoData", "<No data>"), "<No data>");
    }
    // With three sections the Portugues entry is used, and with only one section that entry is
    // used too.
    struct Case { const char* ini; const char* expected; } cases[] = {
        {"[English]\nsGridNoData=<No data>\n[Portugues]\nsGridNoData=<Sem dados>\n[Espanol]\nsGridNoData=<Sin datos>\n",
         "<Sem dados>"},
        {"[Portugues]\nsGridNoData=<Sem dados>\n", "<Sem dados>"},  // fewer languages: the last one
    };
    for (const Case& c : cases) {
        {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(c.ini, f);
            std::fclose(f);
        }
        TDataModule_Library dm;
        EXPECT_TRUE(dm.cxLocalizer.Active());
        EXPECT_EQ(dm.cxLocalizer.Translate("sGridNoData", "<No data>"), c.expected);
    }
    std::remove(path.c_str());
}

TEST(DataModule, LibExitFreesTheGlobals)
{
    StartUp();
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(TDatabase::Find("data_base"), &DataModule_Library->Database1);
    // After StartUp the company parameter is "1".
    EXPECT_EQ(DataModule_Library->Database1.Params().Values("DEFAULT COMPANY"), "1");
    LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(TDatabase::Find("Data_Base"), nullptr);
    LibExit();  // nothing left to free
}
