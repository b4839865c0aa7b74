// The compatibility list and the start check on the Studio screen against the virtual GRBL 1.1
// controller: each kind with its file lines, a conversion switched off, refused lines blocking Start
// until the operator starts anyway, and labels that fit in all five languages.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui_preferences.h"
#include "machine/send_stages_setup.h"
#include "studio_fixture.h"

namespace {

// A pcb2gcode-style drill file with a path blending line, three holes and, near its end, a line
// with cutter compensation.
const char* const kDrillFile =
    "( pcb2gcode 2.1.0 )\n"
    "G94\n"
    "G21 G90\n"
    "G64 P0.01000\n"
    "G00 Z2.0\n"
    "M3 S10000\n"
    "\n"
    "(drills)\n"
    "G98 G81 X5 Y5 Z-1.7 R0.5 F180\n"
    "X10\n"
    "X15\n"
    "G80\n"
    "G00 Z10\n"
    "G41 D1\n"
    "M5\n";

class StudioCompatibility : public uitest::StudioTest {
protected:
    StudioCompatibility() {
        uiPreferences().preflightWarning = true;
        conversionStage().setOptions(ConversionOptions());
    }
    ~StudioCompatibility() override { conversionStage().setOptions(ConversionOptions()); }

    bool open(const std::string& text) {
        return openProgramFile(controller, writeProgram("drill.nc", text), recentFiles());
    }
};

TEST_F(StudioCompatibility, TheListNamesEachKindWithItsFileLinesAndSwitchesAConversion) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(open(kDrillFile));
    bench.frames(2);
    bench.click("studio_compatibility");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("compatibility_close"); }));
    EXPECT_EQ(label("CompatCheckedFor"), "Checked for GRBL 1.1");
    EXPECT_EQ(label("CompatKind0"), findingText(Finding::CannedCycle) + " (3)");
    EXPECT_EQ(label("CompatLines0"), "File lines: 9 (G81), 10 (G81), 11 (G81)");
    EXPECT_EQ(label("CompatLines2"), "File lines: 4 (G64)");
    EXPECT_EQ(label("CompatKind6"), findingText(Finding::CutterCompensation) + " (1)");
    EXPECT_EQ(label("CompatLines6"), "File lines: 14 (G41)");
    EXPECT_TRUE(bench.has("compat.converted"));
    EXPECT_TRUE(bench.has("compat.refused"));
    expectLayoutFitsInEachLanguage(bench, "the compatibility list");

    // Switched off, the drilling lines go to the controller as written: the start check counts them.
    bench.click("compat_convert_0");
    bench.frames(2);
    EXPECT_FALSE(conversionStage().options().cannedCycles);
    const std::shared_ptr<const CompatibilityReport> report = controller.getCompatibility();
    EXPECT_EQ(report->refusedLineCount(conversionStage().options()), 4);
    bench.click("compatibility_close");
    bench.frames(2);
    EXPECT_FALSE(bench.has("compatibility_close"));
}

TEST_F(StudioCompatibility, RefusedLinesBlockStartUntilStartedAnywayAndTheJobHaltsBeforeThem) {
    ASSERT_TRUE(connectThroughScreen());
    uiPreferences().preflightWarning = false;  // refused lines are named even so
    ASSERT_TRUE(open(kDrillFile));
    bench.frames(2);
    grbl.clearRecord();
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("preflight_start_anyway"); }));
    EXPECT_EQ(label("PreflightRefused"), "Lines the controller would refuse: 1. The job cannot run past file line 14 (G41).");
    EXPECT_TRUE(bench.has("PreflightConversion0")) << "the conversions in force are named too";
    EXPECT_FALSE(enabled("preflight_continue"));
    EXPECT_TRUE(receivedLines().empty()) << "nothing is sent before the operator decides";
    bench.click("preflight_review");
    bench.frames(2);

    uiPreferences().preflightWarning = true;
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("preflight_start_anyway"); }));
    EXPECT_EQ(label("PreflightConversion0"), findingText(Finding::CannedCycle) + " (3)");
    EXPECT_EQ(label("PreflightConversion2"), findingText(Finding::PathControl) + " (1)");
    expectLayoutFitsInEachLanguage(bench, "the start check with refused lines and conversions");

    bench.click("preflight_start_anyway");
    ASSERT_TRUE(bench.framesUntil([&] {
        const std::vector<std::string> sent = receivedLines();
        return sent.size() >= 2 && sent[sent.size() - 2] == "M5" && sent.back() == "M9" && !controller.isRunning();
    }, 20.0));
    const std::vector<std::string> sent = receivedLines();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "G41 D1"), sent.end());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "G1 Z-1.7"), 3) << "every hole drilled before the halt";
    EXPECT_NE(std::find(sent.begin(), sent.end(), "G00 Z10"), sent.end());
}

}  // namespace
