// Pictures of the in-app open and save dialog through the real OpenGL back end under Xvfb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/i18n.h"
#include "gl_screen.h"
#include "support/scoped_env.h"
#include "ui/file_dialog/file_dialog.h"
#include "ui/file_dialog/standard_file_requests.h"
#include "ui_bench.h"

namespace {

using uitest::GlScreen;
using uitest::UiBench;

TEST(GlFileBrowser, OpenAndSaveDialogsInEachLanguage) {
    testsupport::TempDir temp;
    // The bus address names a socket that does not exist, so the portal is unreachable and the
    // in-app browser opens.
    testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS",
                                 std::string("unix:path=/nonexistent/brovane-bus"));
    testsupport::ScopedEnv home("HOME", temp.path().string());
    // The folders are listed in the pictures, one of them with a non-ASCII name.
    for (const char* folder : {"fixtures", "laser jobs", "\xE9\x9B\xB6\xE4\xBB\xB6"}) {
        std::filesystem::create_directory(temp.path() / folder);
    }
    // The sizes show as whole bytes, KB or MB. notes.txt is outside the G-code filter, and the
    // hidden file is never listed.
    const std::pair<const char*, std::size_t> files[] = {{"bracket.nc", 18432},
                                                         {"face plate.gcode", 2457600},
                                                         {"logo.tap", 912},
                                                         {"notes.txt", 40},
                                                         {".hidden.nc", 1}};
    for (const auto& [name, size] : files) std::ofstream(temp.path() / name) << std::string(size, ';');

    UiBench bench([] {
        // The host window fills 1920 by 1080 without decoration, so the picture shows the dialog
        // at full size.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1920, 1080));
        ImGui::Begin("Host", nullptr, ImGuiWindowFlags_NoDecoration);
        drawFileBrowser();
        ImGui::End();
    });
    GlScreen screen;
    ASSERT_TRUE(screen.ok());
    const auto show = [&](const char* id) {
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has(id); }));
        // Three more frames after the widget appears let the layout settle before a picture.
        bench.frames(3);
    };
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        ASSERT_TRUE(requestFile(programFileRequest()));
        show("file_browser_accept");
        bench.click("entry:bracket.nc");
        const std::string openPath = uitest::screenshotPath("file_browser_open_" + std::to_string(i));
        ASSERT_TRUE(screen.save(openPath));
        // A file over 10000 bytes shows the picture holds more than an empty frame.
        EXPECT_GT(std::filesystem::file_size(openPath), 10000u);
        bench.click("file_browser_cancel");
        bench.frame();
        // The cancel leaves an empty answer waiting. Taking it here keeps it from reaching the
        // next language's request.
        takeChosenFile(FilePurpose::OpenProgram);
    }

    // Saving over an existing file, in the language the texts were written in (each picture takes a second).
    setLanguage(1);
    // This is the name the export request proposes, so accepting it at once raises the overwrite
    // question.
    std::ofstream(temp.path() / "Brovane Control_GRBL_config.nc") << "$0=10\n";
    ASSERT_TRUE(requestFile(configExportRequest()));
    show("file_browser_accept");
    bench.click("file_browser_accept");
    show("file_overwrite_confirm");
    ASSERT_TRUE(screen.save(uitest::screenshotPath("file_browser_overwrite")));
    bench.click("file_overwrite_cancel");
    bench.click("file_browser_cancel");
    bench.frame();
    // Both dialogs are closed and the empty answer is taken, so nothing is left for a later test.
    takeChosenFile(FilePurpose::ExportConfig);
}

}  // namespace
