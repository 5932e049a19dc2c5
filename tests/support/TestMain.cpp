/*
 * Runs all GoogleTest tests headless in UTC with scripted dialogs, then shuts the application
 * down.
 */
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    // Overwrite flag 0 keeps any platform the caller already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    tzset();
    korvo::DialogService::Instance().SetScripted(true);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    korvo::Application().Shutdown();
    return rc;
}
