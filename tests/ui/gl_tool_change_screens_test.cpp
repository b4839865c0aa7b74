// Pictures of the tool change window, the program stop window, the tool change settings and the tool
// list through the real OpenGL back end under Xvfb, in each language.
#include <gtest/gtest.h>

#include "app/ui_preferences.h"
#include "gl_screen.h"
#include "machine/send_stages_setup.h"
#include "studio_fixture.h"

namespace {

using uitest::GlScreen;

class GlToolChangeScreens : public uitest::StudioTest {
protected:
    GlToolChangeScreens() {
        ToolChangeSettings settings;
        settings.strategy = ToolChangeStrategy::ManualRezero;
        settings.platePosition = MachineXY{-20, -20};
        toolChangeStage().setSettings(settings);
        uiPreferences().preflightWarning = false;
    }
    ~GlToolChangeScreens() override {
        uiPreferences().preflightWarning = true;
        toolChangeStage().setSettings(ToolChangeSettings{});
    }
    GlScreen screen;
};

TEST_F(GlToolChangeScreens, ChangeWindowToolListSettingsAndProgramStop) {
    ASSERT_TRUE(screen.ok());
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openProgramFile(controller,
                                writeProgram("tools.nc", "(T1 D=3.175 CR=0. - flat end mill)\n(T2 D=0.8 CR=0. - drill)\n"
                                                         "G90 G21\nT1 M6\nG0 X5 Y5\nT2 M6\nG0 X10 Y5\nM6\nG0 X1\n"
                                                         "M0 (T4 - V-bit 60 deg)\nM30\n"),
                                recentFiles()));
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_continue"); }, 10.0));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "tool_change_window"));

    bench.click("studio_tool_list");
    bench.frames(2);
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "tool_list"));
    bench.click("studio_tool_change_settings");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_settings_save"); }));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "tool_change_settings"));
    bench.click("tool_change_settings_cancel");

    clickEnabled("tool_change_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("ToolChangeLine") && label("ToolChangeLine").find("Line 4") == 0; }, 10.0));
    clickEnabled("tool_change_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("ToolChangeLine") && label("ToolChangeLine").find("Line 6") == 0; }, 10.0));
    clickEnabled("tool_change_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("program_stop_continue"); }, 10.0));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "program_stop_window"));
    bench.click("program_stop_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 10.0));
}

}  // namespace
