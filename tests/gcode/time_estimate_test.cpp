#include "gcode/time_estimate.h"

#include "gcode/toolpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kIdleDelay = 0.025;    // $1
constexpr double kAcceleration = 10.0;  // $120-$122, mm/s^2

std::vector<ProgramLine> linesOf(const std::string& text) { return parseProgramLines(text, true, true).lines; }

MotionSettings settingsWith(std::initializer_list<std::pair<int, double>> changes) {
    MotionSettings settings;
    for (const auto& [id, value] : changes) EXPECT_TRUE(setMotionSetting(settings, id, value)) << id;
    return settings;
}

double estimate(const std::string& text, const MotionSettings& settings = MotionSettings()) {
    std::vector<ProgramLine> lines = linesOf(text);
    return estimateProgramTime(lines, settings);
}

// Seconds to go `length` mm from rest to rest at `speed` mm/s when there is room to reach it.
double trapezoid(double length, double speed) {
    return 2 * speed / kAcceleration + (length - speed * speed / kAcceleration) / speed;
}

// The same profiles the virtual controller's tests work out by hand, at GRBL's default settings.
TEST(TimeEstimate, PlansLikeGrblAtItsDefaultSettings) {
    const double sinHalf = std::sqrt(0.5);
    const double corner = std::sqrt(kAcceleration * std::sqrt(2.0) * 0.010 * sinHalf / (1 - sinHalf));
    const double cornerLeg = 5 / kAcceleration + (5 - corner) / kAcceleration +
                             (20 - 25 / (2 * kAcceleration) - (25 - corner * corner) / (2 * kAcceleration)) / 5;
    const MotionSettings defaults;
    const struct {
        const char* name;
        std::string text;
        MotionSettings settings;
        double seconds;
    } cases[] = {
        {"trapezoid", "G1 X50 F300", defaults, trapezoid(50, 5) + kIdleDelay},
        {"feed capped at $110", "G1 X50 F900", defaults, trapezoid(50, 500.0 / 60) + kIdleDelay},
        {"triangle", "G1 Y2 F300", defaults, 2 * std::sqrt(2 * kAcceleration) / kAcceleration + kIdleDelay},
        {"rapid at $112", "G0 Z30", defaults, trapezoid(30, 500.0 / 60) + kIdleDelay},
        {"inch feed and distance", "G20\nG1 X1 F12", defaults, trapezoid(25.4, 5.08) + kIdleDelay},
        {"collinear moves run through", "G1 X10 F300\nX20\nX30\nX40\nX50", defaults, trapezoid(50, 5) + kIdleDelay},
        {"right-angle corner at $11", "G1 X20 F300\nY20", defaults, 2 * cornerLeg + kIdleDelay},
        {"exact stop at $11=0", "G1 X20 F300\nY20", settingsWith({{11, 0}}), 2 * trapezoid(20, 5) + kIdleDelay},
        {"dwell in 50 ms steps", "G4 P0.12", defaults, 0.15},
        {"dwell after the motion stops", "G1 X50 F300\nG4 P1", defaults, trapezoid(50, 5) + kIdleDelay + 1},
        {"new S stops the machine", "M3 S1000\nG1 X10 F300\nX20 S2000", defaults, 2 * trapezoid(10, 5) + 2 * kIdleDelay},
        {"laser mode carries S", "M3 S1000\nG1 X10 F300\nX20 S2000", settingsWith({{32, 1}}), trapezoid(20, 5) + kIdleDelay},
        {"laser off still stops", "M4 S100\nG1 X10 F300\nM5\nX20", settingsWith({{32, 1}}), 2 * trapezoid(10, 5) + 2 * kIdleDelay},
        {"offset change stops", "G1 X10 F300\nG92 X0\nG1 X10", defaults, 2 * trapezoid(10, 5) + 2 * kIdleDelay},
        {"coordinate system change stops", "G1 X10 F300\nG55\nG91 G1 X10", defaults, 2 * trapezoid(10, 5) + 2 * kIdleDelay},
        {"nothing after the program end", "G1 X10 F300\nM30\nG1 X20", defaults, trapezoid(10, 5) + kIdleDelay},
        {"$1=255 keeps the motors on", "G1 X50 F300", settingsWith({{1, 255}}), trapezoid(50, 5)},
        {"no motion, no time", "M3 S1000\nM5\nG21", defaults, 0},
        {"lines the controller refuses", "G1 X10 A5 F300\nG5 X3\nG1 X10 F300", defaults, trapezoid(10, 5) + kIdleDelay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(estimate(c.text, c.settings), c.seconds, 1e-6);
    }
}

TEST(TimeEstimate, EachLineIsTimedWhenTheControllerAnswersIt) {
    // Twenty rest-to-rest moves of 2.5 s each ($11=0 and every move a corner), then a dwell.
    std::string text = "G1 F300";
    for (int i = 0; i < 20; ++i) text += i % 2 ? "\nX0" : "\nX10";
    text += "\nG4 P1\nM5";
    std::vector<ProgramLine> lines = linesOf(text);
    const double total = estimateProgramTime(lines, settingsWith({{11, 0}}));
    EXPECT_NEAR(total, 20 * 2.5 + kIdleDelay + 1, 1e-9);
    for (int i = 0; i <= 15; ++i) EXPECT_EQ(lines[size_t(i)].cumulativeSeconds, 0) << "room in the planner: " << i;
    for (int i = 16; i <= 20; ++i) {
        EXPECT_NEAR(lines[size_t(i)].cumulativeSeconds, (i - 15) * 2.5, 1e-9) << "waits for a move to finish: " << i;
    }
    EXPECT_NEAR(lines[21].cumulativeSeconds, total, 1e-9) << "the dwell is answered when it is over";
    EXPECT_NEAR(lines[22].cumulativeSeconds, total, 1e-9);
}

TEST(TimeEstimate, EmptyProgramTakesNoTime) {
    std::vector<ProgramLine> lines;
    EXPECT_EQ(estimateProgramTime(lines), 0);
}

TEST(TimeEstimate, UnreachableCoordinatesMoveNothing) {
    const std::string huge(400, '9');
    EXPECT_NEAR(estimate("G1 X10 F300\nG1 X" + huge + "\nG1 X0\n"), estimate("G1 X10 F300\nG1 X0"), 1e-9);
}

// Settings where every move keeps its programmed feed: nothing limits the speed but F.
MotionSettings constantFeed() {
    return settingsWith({{1, 255}, {110, 1e9}, {111, 1e9}, {112, 1e9}, {120, 1e9}, {121, 1e9}, {122, 1e9}});
}

// The earlier estimate walked arcs in 0.1 mm chords at their feed; at constant feed the arc cut into
// GRBL's segments must take the same time.
TEST(TimeEstimate, ArcsAtConstantFeedTakeTheirLengthOverTheFeed) {
    const char* programs[] = {
        "G17 G2 X20 Y0 I10 J0 F600",       // half circle
        "G3 X0 Y0 I-15 J5 F900",           // full circle, counter-clockwise
        "G17 G2 X0 Y0 Z-6 I8 J0 F500",     // helix: a full turn down 6 mm
        "G18 G2 X5 Z5 I5 K0 F400",         // three quarters in ZX
        "G19 G3 Y10 Z0 J5 K0 F400",        // half circle in YZ
        "G2 X10 Y10 R10 F600\nG3 X0 Y0 R-10",  // radius form, short and long way round
        "G20\nG2 X1 Y0 I0.5 J0 F20",       // inches
        "G91 G1 X3 F700\nG2 X4 Y4 I4 J0\nG3 X2 Y-2 Z1 I2 J0\nG1 X-5",
    };
    for (const char* text : programs) {
        SCOPED_TRACE(text);
        std::vector<ProgramLine> lines = linesOf(text);
        Toolpath toolpath;
        toolpath.build(lines, 0.1);
        double chordWalk = 0;
        for (const ToolpathSegment& s : toolpath.segments) {
            const double dx = double(s.end.x) - s.start.x, dy = double(s.end.y) - s.start.y, dz = double(s.end.z) - s.start.z;
            chordWalk += std::sqrt(dx * dx + dy * dy + dz * dz) / s.feedRate * 60;
        }
        const double estimated = estimateProgramTime(lines, constantFeed());
        EXPECT_NEAR(estimated, chordWalk, chordWalk * 1e-3);
    }
}

// GRBL's segment end points of an arc in the XY plane from (x0, y0) with the centre at offset (i, j).
std::vector<std::pair<double, double>> grblSegments(double x0, double y0, double i, double j, double x1, double y1,
                                                    bool clockwise) {
    const double cx = x0 + i, cy = y0 + j, r0 = -i, r1 = -j, rt0 = x1 - cx, rt1 = y1 - cy;
    double travel = std::atan2(r0 * rt1 - r1 * rt0, r0 * rt0 + r1 * rt1);
    if (clockwise && travel >= -5e-7) travel -= 2 * kPi;
    if (!clockwise && travel <= 5e-7) travel += 2 * kPi;
    const double r = std::hypot(i, j);
    const int n = int(std::floor(std::fabs(0.5 * travel * r) / std::sqrt(0.002 * (2 * r - 0.002))));
    std::vector<std::pair<double, double>> points;
    for (int k = 1; k < n; ++k) {
        const double a = travel * k / n;
        points.emplace_back(cx + r0 * std::cos(a) - r1 * std::sin(a), cy + r0 * std::sin(a) + r1 * std::cos(a));
    }
    points.emplace_back(x1, y1);
    return points;
}

// Arcs are timed from a run of alike segments rather than segment by segment; it must come out as the
// same program written as GRBL's straight segments would, within 2 % even for arcs that start and end
// at a standstill on a machine whose axes differ.
TEST(TimeEstimate, ArcsTakeWhatTheirSegmentsWouldTake) {
    const struct {
        double radius, feed;
        MotionSettings settings;
    } cases[] = {
        {2, 800, MotionSettings()},
        {5, 600, MotionSettings()},
        {20, 800, MotionSettings()},
        {20, 6000, settingsWith({{110, 8000}, {111, 8000}, {120, 1500}, {121, 1500}})},
        {10, 3000, settingsWith({{110, 8000}, {111, 3000}, {120, 500}, {121, 100}})},  // unlike axes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        char line[160];
        std::snprintf(line, sizeof line, "G1 X0 Y0 F%g", c.feed);
        std::string arcs = line, segments = line;
        double x = 0;
        for (int k = 0; k < 6; ++k) {
            const bool clockwise = k % 2 == 0;
            std::snprintf(line, sizeof line, "\n%s X%.4f Y0 I%.4f J0", clockwise ? "G2" : "G3", x + 2 * c.radius, c.radius);
            arcs += line;
            for (const auto& [px, py] : grblSegments(x, 0, c.radius, 0, x + 2 * c.radius, 0, clockwise)) {
                std::snprintf(line, sizeof line, "\nG1 X%.6f Y%.6f", px, py);
                segments += line;
            }
            x += 2 * c.radius + 1;
            std::snprintf(line, sizeof line, "\nG1 X%.4f", x);
            arcs += line;
            segments += line;
        }
        const double bySegments = estimate(segments, c.settings);
        EXPECT_NEAR(estimate(arcs, c.settings), bySegments, bySegments * 0.02);
    }
}

TEST(TimeEstimate, OverridesScaleFeedsWithinTheMaximumRateAndRapidsByTheirOwn) {
    // One move from rest to rest, long enough to cruise: its length over the speed plus the time to
    // reach the speed and to lose it again, and the pause after the motors stop.
    const auto restToRest = [](double length, double speed) { return length / speed + speed / kAcceleration + kIdleDelay; };
    struct Case {
        const char* program;
        int feed, rapid;
        double speed;  // mm/s the move runs at
    };
    for (const Case& c : {Case{"G1 X100 F300", 100, 100, 5.0}, Case{"G1 X100 F300", 150, 100, 7.5},
                          Case{"G1 X100 F300", 50, 100, 2.5}, Case{"G1 X100 F400", 150, 100, 500 / 60.0},
                          Case{"G1 X100 F300", 100, 25, 5.0}, Case{"G0 X100", 150, 100, 500 / 60.0},
                          Case{"G0 X100", 100, 50, 250 / 60.0}, Case{"G0 X100", 10, 25, 125 / 60.0},
                          Case{"G93 G1 X100 F3", 150, 100, 7.5}}) {
        SCOPED_TRACE(std::string(c.program) + " at " + std::to_string(c.feed) + " / " + std::to_string(c.rapid));
        std::vector<ProgramLine> lines = linesOf(c.program);
        EXPECT_NEAR(estimateProgramTime(lines, MotionSettings(), {{0, c.feed, c.rapid}}), restToRest(100, c.speed), 1e-6);
    }

    // A change from a line on leaves the moves before it as they were.
    std::vector<ProgramLine> lines = linesOf("G1 X100 F300\nG1 X0\n");
    EXPECT_NEAR(estimateProgramTime(lines, MotionSettings(), {{1, 50, 100}}),
                restToRest(100, 5.0) - kIdleDelay + restToRest(100, 2.5), 1e-6);
}

TEST(RemainingSeconds, SubtractsTheLastAnsweredLine) {
    std::vector<ProgramLine> lines = linesOf("G0 X100\nG0 X0\nG0 X100\n");
    for (size_t i = 0; i < lines.size(); ++i) lines[i].cumulativeSeconds = 3.0 * double(i + 1);
    const double total = 9;
    struct Case {
        int64_t acked;
        double remaining;
    };
    const Case cases[] = {{0, 9}, {1, 6}, {2, 3}, {3, 0}, {4, 9}, {-1, 9}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(remainingSeconds(lines, total, c.acked), c.remaining) << c.acked;
    EXPECT_EQ(remainingSeconds(lines, 2, 2), 0);  // never below 0
    EXPECT_EQ(remainingSeconds({}, 50, 0), 0);
}

TEST(MotionSettings, KeepsTheSettingsTheEstimatePlansWith) {
    MotionSettings settings;
    EXPECT_TRUE(setMotionSetting(settings, 1, 300)) << "kept in a byte, like the controller";
    EXPECT_EQ(settings.stepIdleDelayMs, 44);
    EXPECT_TRUE(setMotionSetting(settings, 32, 1));
    EXPECT_TRUE(settings.laserMode);
    EXPECT_TRUE(setMotionSetting(settings, 121, 2500));
    EXPECT_EQ(settings.acceleration[1], 2500);
    EXPECT_TRUE(setMotionSetting(settings, 102, 400));
    EXPECT_EQ(settings.stepsPerMm[2], 400);
    EXPECT_TRUE(setMotionSetting(settings, 20, 1)) << "soft limits bound a long jog";
    EXPECT_TRUE(settings.softLimits);
    EXPECT_TRUE(setMotionSetting(settings, 131, 180));
    EXPECT_EQ(settings.maxTravel[1], 180);
    const MotionSettings before = settings;
    EXPECT_FALSE(setMotionSetting(settings, 22, 1)) << "homing is not kept";
    EXPECT_FALSE(setMotionSetting(settings, 110, -5));
    EXPECT_FALSE(setMotionSetting(settings, 11, std::nan("")));
    EXPECT_EQ(settings, before);
    EXPECT_NE(settings, MotionSettings());
    EXPECT_EQ(MotionSettings().idleDelaySeconds(), 0.025);
    settings.stepIdleDelayMs = 255;
    EXPECT_EQ(settings.idleDelaySeconds(), 0);
}

}  // namespace
