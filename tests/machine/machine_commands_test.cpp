// The command lines of the machine operations, character for character.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine/jog_settings.h"
#include "machine/machine_commands.h"

namespace {

// One jog: the distance per axis, the feed, and the exact line expected.
struct JogCase {
    float dx, dy, dz;
    int feed;
    const char* line;
};

// An axis at zero, including -0.0 which compares equal to 0, is left out. Trailing zeros go,
// 1.234567 rounds to six significant digits as 1.23457, and 10000 has no exponent. NaN is not
// equal to zero, so it is written as "nan".
TEST(JogCommand, WritesMovingAxesWithSixSignificantDigits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const JogCase cases[] = {
        {-1, 1, 0, 1000, "$J=G91 X-1 Y1 F1000\n"},
        {0, 0, -0.1f, 300, "$J=G91 Z-0.1 F300\n"},
        {0, -5, 0, 1000, "$J=G91 Y-5 F1000\n"},
        {-0.5f, 0, 0, 500, "$J=G91 X-0.5 F500\n"},
        {0.01f, 0.01f, 0, 100, "$J=G91 X0.01 Y0.01 F100\n"},
        {0, 0, 10000, 100, "$J=G91 Z10000 F100\n"},
        {100, 0, 0, 2000, "$J=G91 X100 F2000\n"},
        {1.234567f, 0, 0, 1000, "$J=G91 X1.23457 F1000\n"},
        {-0.0f, 0, 0, 1000, "$J=G91 F1000\n"},
        {nan, 0, 0, 1000, "$J=G91 Xnan F1000\n"},
    };
    for (const JogCase& c : cases) EXPECT_EQ(buildJogCommand(c.dx, c.dy, c.dz, c.feed), c.line) << c.line;
}

// Indices 0 to 6 are fixed steps. Index 7 is continuous and travels 10000. Any index below 0
// clamps to the first entry.
TEST(JogSettings, StepAndSpeedListsClampTheirIndex) {
    const char* labels[] = {"0.01", "0.1", "0.5", "1", "5", "10", "100"};
    const float steps[] = {0.01f, 0.1f, 0.5f, 1, 5, 10, 100};
    for (int i = 0; i < 7; i++) {
        EXPECT_STREQ(jogStepLabel(i), labels[i]);
        EXPECT_EQ(jogStepMillimetres(i), steps[i]);
        EXPECT_FALSE(isContinuousJog(i));
    }
    EXPECT_TRUE(isContinuousJog(7));
    EXPECT_EQ(jogStepMillimetres(7), 10000.0f);
    EXPECT_EQ(jogStepMillimetres(-4), 0.01f);

    const int feeds[] = {100, 300, 500, 1000, 2000};
    for (int i = 0; i < 5; i++) EXPECT_EQ(jogFeed(i), feeds[i]);
    // The feed index clamps at both ends. 1 << 30 gives the last feed, and jogSpeedLabel clamps
    // the same way.
    EXPECT_EQ(jogFeed(-1), 100);
    EXPECT_EQ(jogFeed(5), 2000);
    EXPECT_EQ(jogFeed(1 << 30), 2000);
    EXPECT_STREQ(jogSpeedLabel(9), "2000");

    // A default JogSettings picks a 1 mm step at a feed of 1000.
    const JogSettings defaults;
    EXPECT_EQ(jogStepMillimetres(defaults.stepIndex), 1.0f);
    EXPECT_EQ(jogFeed(defaults.speedIndex), 1000);
    // The smallest step, negated, keeps its two decimals in the command.
    EXPECT_EQ(buildJogCommand(-jogStepMillimetres(0), 0, 0, jogFeed(0)), "$J=G91 X-0.01 F100\n");
}

TEST(DeviceCommands, WorkZeroAndLaserLines) {
    // G10 P0 L20 sets the current position's work coordinates, and only the named axes are
    // written.
    EXPECT_EQ(buildWorkZeroCommand("X"), "G10 P0 L20 X0\n");
    EXPECT_EQ(buildWorkZeroCommand("Y"), "G10 P0 L20 Y0\n");
    EXPECT_EQ(buildWorkZeroCommand("Z"), "G10 P0 L20 Z0\n");
    EXPECT_EQ(buildWorkZeroCommand("XY"), "G10 P0 L20 X0 Y0\n");
    EXPECT_EQ(buildWorkZeroCommand("ALL"), "G10 P0 L20 X0 Y0 Z0\n");

    // The laser power is clamped to 0..1000. INT_MIN also gives S0.
    EXPECT_EQ(buildLaserCommand(10), "M4 S10\n");
    EXPECT_EQ(buildLaserCommand(0), "M4 S0\n");
    EXPECT_EQ(buildLaserCommand(1000), "M4 S1000\n");
    EXPECT_EQ(buildLaserCommand(2500), "M4 S1000\n");
    EXPECT_EQ(buildLaserCommand(-3), "M4 S0\n");
    EXPECT_EQ(buildLaserCommand(std::numeric_limits<int>::min()), "M4 S0\n");
}

// The arguments are read as x min, x max, y min, y max: (0,12.5,-3,20) goes from (0,-3) to
// (12.5,-3), (12.5,20), (0,20) and back. There is always G90 plus five G0 lines, with six
// decimals.
TEST(FrameCommands, TraceTheRectangleCounterClockwiseFromTheLowerLeft) {
    const std::vector<std::string> expected = {
        "G90\n",
        "G0 X0.000000 Y-3.000000\n",
        "G0 X12.500000 Y-3.000000\n",
        "G0 X12.500000 Y20.000000\n",
        "G0 X0.000000 Y20.000000\n",
        "G0 X0.000000 Y-3.000000\n",
    };
    EXPECT_EQ(buildFrameCommands(0, 12.5f, -3, 20), expected);

    // A zero-size rectangle still gives six lines, with all five moves to the same point.
    const std::vector<std::string> point = buildFrameCommands(10, 10, 5, 5);
    ASSERT_EQ(point.size(), 6u);
    for (std::size_t i = 1; i < 6; i++) EXPECT_EQ(point[i], "G0 X10.000000 Y5.000000\n");

    // The largest float is written out in full with six decimals, not in exponent form.
    const float huge = std::numeric_limits<float>::max();
    EXPECT_EQ(buildFrameCommands(-huge, huge, 0, 0)[2],
              "G0 X340282346638528859811704183484516925440.000000 Y0.000000\n");
}

// (10, 100) gives a fast probe down 100 at F100, a 1 mm lift, a slow probe of 2 at F10, and work Z
// set to the plate thickness of 10. It then lifts 5 and goes back to absolute mode. Both numbers
// get three decimals.
TEST(ProbeCommands, EightLinesWithThreeDecimals) {
    EXPECT_EQ(buildProbeCommands(10, 100),
              "G21\nG91\nG38.2 Z-100.000 F100\nG0 Z1\nG38.2 Z-2 F10\nG10 P0 L20 Z10.000\nG0 Z5\nG90\n");
    EXPECT_EQ(buildProbeCommands(0.01f, 42.5f),
              "G21\nG91\nG38.2 Z-42.500 F100\nG0 Z1\nG38.2 Z-2 F10\nG10 P0 L20 Z0.010\nG0 Z5\nG90\n");
}

}  // namespace
