// Pictures of the tool change window, the program stop window, the tool change settings and the tool
// list through the real OpenGL back end under Xvfb, in each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/data_directory.h"
#include "app/key_value_file.h"
#include "app/ui_preferences.h"
#include "gl_screen.h"
#include "preview/tool_palette.h"
#include "preview/toolpath_scene.h"
#include "machine/send_stages_setup.h"
#include "studio_fixture.h"

namespace {

using uitest::GlScreen;

// Studio fixture with a real OpenGL window that changes two shared singletons, the tool change
// stage and uiPreferences(); since both outlive each test, the destructor puts them back
// (ToolChangeSettings{} and preflightWarning true) along with the colour-by-tool switch the second
// test flips.
class GlToolChangeScreens : public uitest::StudioTest {
protected:
    // Manual re-zero with the plate at X -20, Y -20, so that a tool change in the program below
    // stops the job in the tool change window; the preflight warning is switched off for the
    // fixture's lifetime.
    GlToolChangeScreens() {
        ToolChangeSettings settings;
        settings.strategy = ToolChangeStrategy::ManualRezero;
        settings.platePosition = MachineXY{-20, -20};
        toolChangeStage().setSettings(settings);
        uiPreferences().preflightWarning = false;
    }
    ~GlToolChangeScreens() override {
        preview::destroyToolpathScene();  // while the window's OpenGL context still exists
        uiPreferences().colourByTool = false;
        uiPreferences().preflightWarning = true;
        toolChangeStage().setSettings(ToolChangeSettings{});
    }
    // A member, so it is destroyed only after the destructor body has run and the toolpath scene
    // is already gone.
    GlScreen screen;
};

// File lines of the program: 4 is T1 M6, 6 is T2 M6, 8 a bare M6, 10 the M0 naming T4, 11 M30; the
// test stops at 4, 6 and 10 and ends in the job completion window.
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

    // The tool list and the settings dialog are opened while the job waits in the tool change
    // window; the settings are closed with Cancel, not Save.
    bench.click("studio_tool_list");
    bench.frames(2);
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "tool_list"));
    bench.click("studio_tool_change_settings");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_settings_save"); }));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "tool_change_settings"));
    bench.click("tool_change_settings_cancel");

    clickEnabled("tool_change_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("ToolChangeLine") && label("ToolChangeLine").find("Line 6") == 0; }, 10.0));
    // The M6 of file line 8 changes to T2, already in the spindle: nothing is asked.
    clickEnabled("tool_change_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("program_stop_continue"); }, 10.0));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "program_stop_window"));
    bench.click("program_stop_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 10.0));
}

// Three tools, each cutting in the top view, the first with a comment too long for the legend.
const char* const kThreeToolPart =
    "(T1 D=6 CR=0. - flat end mill, roughing the pocket walls and the outer contour of the whole part)\n"
    "(T2 D=3 CR=0. - slot drill)\n"
    "(T3 V=60 - engraving bit)\n"
    "G90 G21\nT1 M6\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X60\nG1 Y40\nG1 X0\nG1 Y0\nG0 Z5\n"
    "T2M6\nG0 X10 Y10\nG1 Z-2 F200\nG1 X50\nG0 Z5\n"
    "t3 m6\nG0 X10 Y28\nG1 Z-0.5\nG2 X50 Y28 I20 J0\nG0 Z5\nM30\n";

// Pixels right of column `fromX` within a few steps of the colour in each channel.
std::size_t pixelsOf(const std::vector<std::uint32_t>& pixels, const preview::Rgb& colour, int fromX) {
    // Palette channels run 0..1 and are rounded to bytes; for example 0.5 gives int(127.5 + 0.5) =
    // 128.
    const int want[3] = {int(colour.r * 255 + 0.5f), int(colour.g * 255 + 0.5f), int(colour.b * 255 + 0.5f)};
    std::size_t count = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The row width is taken as 1920, the window width; columns at or left of fromX are
        // skipped, so only the view right of the legend counts.
        if (int(i % 1920) <= fromX) continue;
        const std::uint32_t p = pixels[i];
        // Red sits in the low byte, then green and blue; the top byte is not compared.
        const int got[3] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
        // All three channels must be within 6; a wanted 128 accepts 122 to 134.
        count += std::abs(got[0] - want[0]) <= 6 && std::abs(got[1] - want[1]) <= 6 && std::abs(got[2] - want[2]) <= 6;
    }
    return count;
}

TEST_F(GlToolChangeScreens, ToolpathColouredByToolWithItsLegend) {
    ASSERT_TRUE(screen.ok());
    preview::createToolpathScene(false);
    preview::toolpathScene()->view.antialiasing = false;  // lines in their exact colour, for counting them
    ASSERT_TRUE(openProgramFile(controller, writeProgram("three_tools.nc", kThreeToolPart), recentFiles()));
    bench.frames(3);
    // The frame without colouring is the baseline, where the palette colours must be almost
    // absent.
    EXPECT_FALSE(bench.has("StudioToolLegend0"));
    const std::vector<std::uint32_t> plain = screen.pixels();

    bench.click("studio_colour_by_tool");
    bench.frames(3);
    EXPECT_TRUE(uiPreferences().colourByTool);
    // The switch is written to the preferences file at once as "1"; switching off removes the key
    // rather than writing "0", as the end of the test checks.
    EXPECT_EQ(readKeyValueFile(uiPreferencesPath()).at("colour_by_tool"), "1");
    // Legend rows read "T<n> · <comment>" with a UTF-8 middle dot; the first row's comment is too
    // long and must end in an ellipsis.
    EXPECT_EQ(label("StudioToolLegend0").rfind("T1 \xC2\xB7 T1 D=6 CR=0. - flat end mill", 0), 0u) << label("StudioToolLegend0");
    EXPECT_NE(label("StudioToolLegend0").find("\xE2\x80\xA6"), std::string::npos) << "the long comment is cut";
    EXPECT_EQ(label("StudioToolLegend1"), "T2 \xC2\xB7 T2 D=3 CR=0. - slot drill");
    EXPECT_EQ(label("StudioToolLegend2"), "T3 \xC2\xB7 T3 V=60 - engraving bit");
    // Each tool's cuts show in its colour in the view right of the legend (and none before the switch).
    const std::vector<std::uint32_t> coloured = screen.pixels();
    // The rightmost edge over all three legend rows, so that pixels of the legend itself are never
    // counted as cuts.
    int legendRight = 0;
    for (const char* row : {"StudioToolLegend0", "StudioToolLegend1", "StudioToolLegend2"}) {
        ASSERT_NE(bench.find(row), nullptr) << row;
        legendRight = std::max(legendRight, int(bench.find(row)->max.x));
    }
    // Palette slots 0 to 2 must each cover more than 150 view pixels after the switch and fewer
    // than 10 in the plain frame.
    for (std::size_t slot = 0; slot < 3; ++slot) {
        const preview::Rgb colour = preview::toolPaletteColour(slot);
        EXPECT_GT(pixelsOf(coloured, colour, legendRight), 150u) << "tool colour " << slot;
        EXPECT_LT(pixelsOf(plain, colour, legendRight), 10u) << "tool colour " << slot << " before the switch";
    }
    // The screen is saved as the layout check leaves it, then once in language 0; language 1 is
    // set again before colouring is switched off.
    uitest::expectLayoutFitsInEachLanguage(bench, "toolpath coloured by tool");
    ASSERT_TRUE(screen.save(uitest::screenshotPath("colour_by_tool_1")));
    setLanguage(0);
    bench.frames(3);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("colour_by_tool_0")));
    setLanguage(1);

    // A second click on the same button switches colouring off: the legend goes and the key leaves
    // the preferences file.
    bench.click("studio_colour_by_tool");
    bench.frames(3);
    EXPECT_FALSE(uiPreferences().colourByTool);
    EXPECT_FALSE(bench.has("StudioToolLegend0"));
    EXPECT_EQ(readKeyValueFile(uiPreferencesPath()).count("colour_by_tool"), 0u);
}

}  // namespace
