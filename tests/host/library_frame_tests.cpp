#include "host/U_Datamodule_Library.h"
#include "host/U_Erro.h"
#include "host/U_Library.h"
#include "ui/Translation.h"

#include <gtest/gtest.h>

using namespace korvo;

TEST(LibraryWindows, StartUpCreatesTheGlobalWindowsAndLibExitFreesThem)
{
    StartUp();
    ASSERT_NE(F_Erro, nullptr);
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(MainLangDispatcher(), &DataModule_Library->siLangDispatcher_Main);
    EXPECT_EQ(F_Erro->objectName().toStdString(), "F_Erro");
    LibExit();
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(MainLangDispatcher(), nullptr);
}
