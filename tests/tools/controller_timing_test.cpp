// The virtual controller moves like GRBL 1.1h at GRBL's default settings ($110-$112 = 500 mm/min,
// $120-$122 = 10 mm/s^2, $11 = 0.010 mm, $1 = 25 ms): run times against profiles worked out by hand.
#include "virtual_grbl/controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kTick = 0.0005;        // simulated seconds per step; times are read to this
constexpr double kIdleDelay = 0.025;    // $1: the wait after the motors stop
constexpr double kAcceleration = 10.0;  // mm/s^2

class ControllerTiming : public ::testing::Test {
protected:
    void SetUp() override { grbl.takeOutput(); }

    // Sends the lines at once (they fit the receive buffer) and returns the simulated seconds until the
    // controller has answered them all and is idle again.
    double runTime(const std::string& lines) {
        grbl.receive(lines);
        std::string said = grbl.takeOutput();
        const size_t expected = size_t(std::count(lines.begin(), lines.end(), '\n'));
        double t = 0;
        while (t < 600 && (count(said, "ok\r\n") < expected || grbl.busy() || grbl.stateText() != "Idle")) {
            grbl.advance(kTick);
            t += kTick;
            said += grbl.takeOutput();
        }
        EXPECT_EQ(said.find("error"), std::string::npos) << said;
        return t;
    }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    vgrbl::Controller grbl;
};

// Seconds to go `length` mm from rest to rest at `speed` mm/s when there is room to reach it.
double trapezoid(double length, double speed) {
    return 2 * speed / kAcceleration + (length - speed * speed / kAcceleration) / speed;
}

TEST_F(ControllerTiming, SingleMovesRunTrapezoidAndTriangleProfiles) {
    const struct {
        const char* name;
        std::string lines;
        double seconds;
    } cases[] = {
        {"trapezoid: 5 mm/s reached and held", "G1 X50 F300\n", trapezoid(50, 5) + kIdleDelay},
        {"capped at the axis rate of 500 mm/min", "G1 X0 F900\n", trapezoid(50, 500.0 / 60) + kIdleDelay},
        {"triangle: 2 mm is too short to reach 5 mm/s", "G1 Y2 F300\n", 2 * std::sqrt(kAcceleration * 2) / kAcceleration + kIdleDelay},
        {"rapid at 500 mm/min", "G0 Z30\n", trapezoid(30, 500.0 / 60) + kIdleDelay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(runTime(c.lines), c.seconds, 0.001);
    }
}

TEST_F(ControllerTiming, CollinearMovesDoNotSlowDownBetweenThem) {
    EXPECT_NEAR(runTime("G1 X10 F300\nX20\nX30\nX40\nX50\n"), trapezoid(50, 5) + kIdleDelay, 0.001);
}

TEST_F(ControllerTiming, RightAngleCornerIsTakenAtTheJunctionDeviationSpeed) {
    // A 90 degree corner: acceleration along the bisector 10 * sqrt(2), sin(theta/2) = sqrt(1/2).
    const double sinHalf = std::sqrt(0.5);
    const double corner = std::sqrt(kAcceleration * std::sqrt(2.0) * 0.010 * sinHalf / (1 - sinHalf));  // 0.584 mm/s
    // Each 20 mm leg: up to 5 mm/s, cruise, down to (or up from) the corner speed.
    const double leg = 5 / kAcceleration + (5 - corner) / kAcceleration +
                       (20 - 25 / (2 * kAcceleration) - (25 - corner * corner) / (2 * kAcceleration)) / 5;
    EXPECT_NEAR(runTime("G1 X20 F300\nY20\n"), 2 * leg + kIdleDelay, 0.001);
}

TEST_F(ControllerTiming, JunctionDeviationZeroStopsAtEveryCorner) {
    runTime("$11=0\n");
    EXPECT_NEAR(runTime("G1 X20 F300\nY20\n"), 2 * trapezoid(20, 5) + kIdleDelay, 0.001);
    EXPECT_NEAR(runTime("G1 X40\nX60\n"), trapezoid(40, 5) + kIdleDelay, 0.001) << "straight on is still no corner";
}

TEST_F(ControllerTiming, DwellIsCountedInFiftyMillisecondStepsAfterTheMotionStops) {
    EXPECT_NEAR(runTime("G4 P0.12\n"), 0.15, 0.001);
    EXPECT_NEAR(runTime("G4 P0\n"), 0, 0.001);
    EXPECT_NEAR(runTime("G1 X50 F300\nG4 P1\n"), trapezoid(50, 5) + kIdleDelay + 1.0, 0.001);
}

TEST_F(ControllerTiming, SpindleChangeStopsTheMachineUnlessLaserModeCarriesIt) {
    runTime("M3 S1000\n");
    EXPECT_NEAR(runTime("G1 X10 F300\nX20 S2000\n"), 2 * trapezoid(10, 5) + 2 * kIdleDelay, 0.001)
        << "without laser mode a new S waits for the planner to empty";
    runTime("$32=1\n");
    EXPECT_NEAR(runTime("G1 X30\nX40 S1000\n"), trapezoid(20, 5) + kIdleDelay, 0.001)
        << "in laser mode the power changes with the move";
    EXPECT_NEAR(runTime("G1 X50\nM5\nG1 X60\n"), 2 * trapezoid(10, 5) + 2 * kIdleDelay, 0.001)
        << "switching the laser off still waits";
}

TEST_F(ControllerTiming, OffsetChangesWaitForTheMotionBeforeThem) {
    for (const char* change : {"G92 X0", "G55", "G10 L2 P2 X5", "G43.1 Z1"}) {
        SCOPED_TRACE(change);
        EXPECT_NEAR(runTime("G91 G1 X10 F300\n" + std::string(change) + "\nG91 G1 X10\n"),
                    2 * trapezoid(10, 5) + 2 * kIdleDelay, 0.001);
    }
}

TEST_F(ControllerTiming, StepIdleDelayOf255KeepsTheMotorsOnWithoutAWait) {
    runTime("$1=255\n");
    EXPECT_NEAR(runTime("G1 X50 F300\n"), trapezoid(50, 5), 0.001);
}

}  // namespace
