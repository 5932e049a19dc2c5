#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Offscreen windows on the screen the clerks use, 1366 x 768. The screen's
    // file lies beside the test program, in the build folder, so that a
    // program killed before its end leaves nothing outside it.
    std::string screen;
    if (std::string(std::getenv("QT_QPA_PLATFORM")) == "offscreen") {
        std::error_code erro;
        std::filesystem::path pasta = std::filesystem::read_symlink("/proc/self/exe", erro).parent_path();
        if (erro || pasta.empty()) pasta = std::filesystem::temp_directory_path();
        screen = (pasta / ("korvo_screen_" + std::to_string(getpid()) + ".json")).string();
        std::ofstream(screen) << R"({"screens":[{"name":"tela","x":0,"y":0,"width":1366,"height":768,)"
                              << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).c_str(), 1);
    }
    setenv("TZ", "UTC", 1);
    tzset();
    korvo::DialogService::Instance().SetScripted(true);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    korvo::Application().Shutdown();
    if (!screen.empty()) std::filesystem::remove(screen);
    return rc;
}
