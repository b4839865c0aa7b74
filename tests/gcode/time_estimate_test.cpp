#include "gcode/time_estimate.h"

#include "gcode/toolpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<ProgramLine> linesOf(const char* text) { return parseProgramLines(text, true, true).lines; }

struct EstimateCase {
    const char* name;
    const char* text;
    std::vector<double> cumulative;
};

TEST(TimeEstimate, PerLineCumulativeSeconds) {
    const EstimateCase cases[] = {
        {"rapids at 2000 mm/min", "G0 X100\nG0 X0 Y0\n", {3, 6}},
        {"G1 with no feed at 2000 mm/min", "G1 X20\n", {0.6}},
        {"feed in mm/min", "G1 X60 F600\nX120\nG0 X0\n", {6, 12, 15.6}},
        {"zero feed counts as 2000", "G1 X20 F0\n", {0.6}},
        {"inch feed is scaled", "G20\nG1 X1 F10\n", {0, 6}},
        {"lines without motion take nothing", "M3 S1000\nG4 P5\n(c)\nG1 X6 F60\nM5\n", {0, 0, 6, 6}},
        {"3D length", "G1 X30 Y40 Z120 F1300\n", {6}},
        {"half circle at F600: chords", "G2 X10 Y0 I5 J0 F600\n", {1.570770}},
    };
    for (const EstimateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProgramLine> lines = linesOf(c.text);
        ASSERT_EQ(lines.size(), c.cumulative.size());
        const double total = estimateProgramTime(lines);
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i].cumulativeSeconds, c.cumulative[i], 1e-5);
        EXPECT_NEAR(total, c.cumulative.back(), 1e-5);
    }
}

TEST(TimeEstimate, EmptyProgramTakesNoTime) {
    std::vector<ProgramLine> lines;
    EXPECT_EQ(estimateProgramTime(lines), 0);
}

// The estimate must add up exactly the segments the viewer draws from the same lines.
TEST(TimeEstimate, MatchesTheToolpathSegments) {
    std::vector<ProgramLine> lines = linesOf(
        "G0 X5 Y5\nG1 Z-1 F300\nG2 X15 Y5 I5 F800\nG5 X20 Y10 I1 J4 P-1 Q4\nG1 X0 A45 F0\nG3 X0 Y0 R-8\n");
    const double total = estimateProgramTime(lines);
    Toolpath toolpath;
    toolpath.build(lines, 0.1);
    double expected = 0;
    for (const ToolpathSegment& s : toolpath.segments) {
        const double dx = double(s.end.x) - s.start.x, dy = double(s.end.y) - s.start.y,
                     dz = double(s.end.z) - s.start.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double rate = (s.flags & SegmentRapid) || s.feedRate <= 0 ? 2000 : s.feedRate;
        expected += length / rate * 60;
    }
    EXPECT_NEAR(total, expected, expected * 1e-12);
    EXPECT_GT(total, 0);
}

TEST(TimeEstimate, NonFiniteCoordinatesCountAsNoDistance) {
    const std::string huge(400, '9');
    std::vector<ProgramLine> lines = linesOf(("G1 X10\nG1 X" + huge + "\nG1 X0\n").c_str());
    const double total = estimateProgramTime(lines);
    EXPECT_NEAR(total, 0.3, 1e-9);
}

TEST(RemainingSeconds, SubtractsTheLastAnsweredLine) {
    std::vector<ProgramLine> lines = linesOf("G0 X100\nG0 X0\nG0 X100\n");  // 3, 6, 9 seconds
    const double total = estimateProgramTime(lines);
    ASSERT_DOUBLE_EQ(total, 9);
    struct Case {
        int64_t acked;
        double remaining;
    };
    const Case cases[] = {{0, 9}, {1, 6}, {2, 3}, {3, 0}, {4, 9}, {-1, 9}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(remainingSeconds(lines, total, c.acked), c.remaining) << c.acked;
    EXPECT_EQ(remainingSeconds(lines, 2, 2), 0);  // never below 0
    EXPECT_EQ(remainingSeconds({}, 50, 0), 0);
}

}  // namespace
