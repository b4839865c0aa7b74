// Pictures through the real OpenGL back end under Xvfb: a two-tool drilling file coloured by tool with
// each hole marked, and the compatibility list of a file with conversions and a refused line, in
// English and Chinese.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/i18n.h"
#include "app/ui_preferences.h"
#include "gl_screen.h"
#include "machine/send_stages_setup.h"
#include "preview/tool_palette.h"
#include "preview/toolpath_scene.h"
#include "studio_fixture.h"

namespace {

using uitest::GlScreen;

// pcb2gcode style: each tool's message after its T word, path blending, drilling cycles with G98.
const char* const kTwoToolDrilling =
    "( pcb2gcode 2.1.0 )\n"
    "G94\n"
    "G21 G90\n"
    "G64 P0.01000\n"
    "G00 Z2.0\n"
    "T1\n"
    "M5\n"
    "(MSG, Change tool bit to drill size 0.8mm)\n"
    "M6\n"
    "M3 S10000\n"
    "G98 G81 X10 Y10 Z-1.7 R0.5 F180\n"
    "X20\nX30 Y20\nX40 Y5\nX15 Y30\n"
    "G80\n"
    "G00 Z10\n"
    "T2\n"
    "M5\n"
    "(MSG, Change tool bit to drill size 1.2mm)\n"
    "M6\n"
    "M3 S10000\n"
    "G00 Z2.0\n"
    "G98 G83 X50 Y10 Z-1.7 R0.5 Q0.6 F120\n"
    "X55 Y25\nX45 Y35\n"
    "G80\n"
    "G00 Z10\n"
    "G41 D1\n"
    "M5\n"
    "M30\n";

// Pixels within a few steps of the colour in each channel.
std::size_t pixelsOf(const std::vector<std::uint32_t>& pixels, const preview::Rgb& colour) {
    const int want[3] = {int(colour.r * 255 + 0.5f), int(colour.g * 255 + 0.5f), int(colour.b * 255 + 0.5f)};
    std::size_t count = 0;
    for (const std::uint32_t p : pixels) {
        const int got[3] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
        count += std::abs(got[0] - want[0]) <= 6 && std::abs(got[1] - want[1]) <= 6 && std::abs(got[2] - want[2]) <= 6;
    }
    return count;
}

class GlCompatibilityScreens : public uitest::StudioTest {
protected:
    GlCompatibilityScreens() {
        uiPreferences().preflightWarning = false;
        conversionStage().setOptions(ConversionOptions());
    }
    ~GlCompatibilityScreens() override {
        preview::destroyToolpathScene();  // while the window's OpenGL context still exists
        uiPreferences().colourByTool = false;
        uiPreferences().preflightWarning = true;
    }
    GlScreen screen;
};

TEST_F(GlCompatibilityScreens, DrillingFileColouredByToolAndItsCompatibilityList) {
    ASSERT_TRUE(screen.ok());
    preview::createToolpathScene(false);
    preview::toolpathScene()->view.antialiasing = false;  // marks in their exact colour, for counting them
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openProgramFile(controller, writeProgram("drills.nc", kTwoToolDrilling), recentFiles()));
    bench.frames(3);
    bench.click("studio_colour_by_tool");
    bench.frames(3);
    ASSERT_TRUE(uiPreferences().colourByTool);
    EXPECT_EQ(label("StudioToolLegend0").rfind("T1 \xC2\xB7 Change tool bit", 0), 0u) << label("StudioToolLegend0");
    EXPECT_EQ(label("StudioToolLegend1").rfind("T2 \xC2\xB7 Change tool bit", 0), 0u) << label("StudioToolLegend1");
    // Seen from above every hole is a marker in its tool's colour.
    const std::vector<std::uint32_t> pixels = screen.pixels();
    EXPECT_GT(pixelsOf(pixels, preview::toolPaletteColour(0)), 5u * 20u);
    EXPECT_GT(pixelsOf(pixels, preview::toolPaletteColour(1)), 3u * 20u);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("drilling_colour_by_tool_1")));

    bench.click("studio_compatibility");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("compatibility_close"); }));
    bench.frames(2);
    EXPECT_EQ(label("CompatLines0"), "File lines: 11 (G81), 12 (G81), 13 (G81), 14 (G81), 15 (G81), 24 (G83), "
                                     "25 (G83), 26 (G83)");
    uitest::expectLayoutFitsInEachLanguage(bench, "the compatibility list");
    ASSERT_TRUE(screen.save(uitest::screenshotPath("compatibility_list_1")));
    setLanguage(0);
    bench.frames(3);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("compatibility_list_0")));
    setLanguage(1);
    bench.click("compatibility_close");
    bench.frames(2);
}

}  // namespace
