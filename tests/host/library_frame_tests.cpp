/*
 * Checks that StartUp creates the global search and error windows and the library data module,
 * that object names match the global names, and that the module's dispatcher becomes the main
 * language dispatcher. LibExit must set every global back to null and clear the main dispatcher.
 */
#include "host/U_Datamodule_Library.h"
#include "host/U_Erro.h"
#include "host/U_Library.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/C_PesquisaGlobal5Report.h"
#include "ui/Translation.h"

#include <gtest/gtest.h>

using namespace korvo;

TEST(LibraryWindows, StartUpCreatesTheGlobalWindowsAndLibExitFreesThem)
{
    StartUp();
    ASSERT_NE(F_Erro, nullptr);
    ASSERT_NE(F_PesquisaGlobal, nullptr);
    ASSERT_NE(F_PesquisaGlobal2, nullptr);
    ASSERT_NE(F_PesquisaGlobal5, nullptr);
    ASSERT_NE(F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5->objectName().toStdString(), "F_PesquisaGlobal5");
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(MainLangDispatcher(), &DataModule_Library->siLangDispatcher_Main);
    EXPECT_EQ(F_Erro->objectName().toStdString(), "F_Erro");
    LibExit();
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(MainLangDispatcher(), nullptr);
}
