// The tool change settings file: written and read back, defaults for what is missing or unreadable,
// and the setting a strategy still needs; the way back down after a change.
#include <gtest/gtest.h>

#include <fstream>

#include "grbl/client_test_support.h"
#include "machine/tool_change_moves.h"
#include "machine/tool_change_settings.h"
#include "support/scoped_env.h"

namespace {

TEST(ToolChangeSettingsFile, RoundTripsAndKeepsDefaultsForBadValues) {
    testsupport::TempDir dir;
    const std::string path = dir.file("tool_change_settings.ini");
    ToolChangeSettings written;
    // Plate and change positions stay unset, so they must read back as absent rather than as zero.
    written.strategy = ToolChangeStrategy::FixedSensor;
    written.sensorPosition = MachineXY{-12.5, -300};
    written.safeZ = -2;
    written.probeFeed = 150;
    ASSERT_TRUE(writeToolChangeSettingsFile(path, written));
    ToolChangeSettings read;
    readToolChangeSettingsFile(path, read);
    EXPECT_EQ(read.strategy, ToolChangeStrategy::FixedSensor);
    ASSERT_TRUE(read.sensorPosition);
    EXPECT_DOUBLE_EQ(read.sensorPosition->y, -300);
    EXPECT_FALSE(read.platePosition);
    EXPECT_FALSE(read.changePosition);
    EXPECT_DOUBLE_EQ(read.safeZ, -2);
    EXPECT_DOUBLE_EQ(read.probeFeed, 150);

    // Each value tests one fallback: an unknown strategy name, a safe Z above zero, a feed that is
    // not a number, a huge depth, and plate_x without plate_y.
    std::ofstream(path) << "strategy=teleport\nsafe_z=12\nprobe_feed=abc\nprobe_depth=1e9\nplate_x=3\n";
    ToolChangeSettings odd;
    readToolChangeSettingsFile(path, odd);
    EXPECT_EQ(odd.strategy, ToolChangeStrategy::Manual);
    EXPECT_DOUBLE_EQ(odd.safeZ, 0);  // never above machine zero
    EXPECT_DOUBLE_EQ(odd.probeFeed, 100);
    EXPECT_DOUBLE_EQ(odd.probeDepth, 300);
    EXPECT_FALSE(odd.platePosition) << "half a position is none";
}

// Ignore and Manual need no position; the strategies that probe need theirs.
TEST(ToolChangeSettingsFile, NamesWhatAStrategyStillNeeds) {
    ToolChangeSettings settings;
    for (ToolChangeStrategy strategy : {ToolChangeStrategy::Ignore, ToolChangeStrategy::Manual}) {
        settings.strategy = strategy;
        EXPECT_EQ(missingToolChangeSetting(settings), "");
    }
    settings.strategy = ToolChangeStrategy::FixedSensor;
    EXPECT_NE(missingToolChangeSetting(settings).find("tool sensor position"), std::string::npos);
    // Any value counts as set, even the origin that MachineXY{} gives.
    settings.sensorPosition = MachineXY{};
    EXPECT_EQ(missingToolChangeSetting(settings), "");
    settings.strategy = ToolChangeStrategy::ManualRezero;
    // The sensor position set above does not satisfy ManualRezero, which needs the plate.
    EXPECT_NE(missingToolChangeSetting(settings).find("touch plate position"), std::string::npos);
}

}  // namespace

// The way back down after a change takes the program's plunge feed, not the feed of the cut in force.
TEST(ToolChangeReturn, GoesDownAtTheProgramsPlungeFeed) {
    const std::vector<ProgramLine> lines = testsupport::makeProgram(
        {"G21 G90", "G0 Z5", "G1 Z-1 F120", "G1 X20 F50", "G0 Z25", "T2 M6", "G0 X30", "G1 Z-1 F90"});
    // Index 5 is "T2 M6"; the last Z-down G1 before it is index 2 at F120, and the F50 on the X
    // move is not a plunge.
    EXPECT_EQ(programPlungeFeed(lines, 5), 120.0) << "the last plunge before the change";
    // From index 1 nothing plunges earlier, so the plunge at index 2 is taken and the later F90 is
    // not.
    EXPECT_EQ(programPlungeFeed(lines, 1), 120.0) << "before any plunge: the first after";
    const std::vector<ProgramLine> inches = testsupport::makeProgram({"G20", "G0 Z.2", "G1 Z-.05 F10", "M6"});
    // The plunge at F10 in G20 is 10 in/min, which comes back as 254 mm/min.
    EXPECT_NEAR(*programPlungeFeed(inches, 3), 254.0, 1e-9);
    // A line that moves X along with Z down is not counted as a plunge, so there is none.
    EXPECT_FALSE(programPlungeFeed(testsupport::makeProgram({"G1 X1 Z-1 F100", "M6"}), 1));

    std::vector<std::string> preamble = {"G0 Z40", "G0 X20 Y0", "M3 S1000", "G1 Z25 F50", "G94 G1 F50"};
    // Only the Z-down G1 gets the plunge feed; the feed-only line after it is left alone.
    usePlungeFeed(preamble, 120, false);
    EXPECT_EQ(preamble[3], "G1 Z25 F120");
    EXPECT_EQ(preamble[4], "G94 G1 F50") << "the program's own feed is put back after";
    // With true, 254 mm/min is written in program inches: 254 / 25.4 gives F10.
    usePlungeFeed(preamble, 254, true);
    EXPECT_EQ(preamble[3], "G1 Z25 F10");
}
