// The virtual controller's machine: jogging, hold and resume, probing, homing, the door, overrides,
// spindle and laser, arcs, dwell, program end and check mode.
#include "controller_fixture.h"

#include "virtual_grbl/settings.h"

#include <cmath>
#include <cstdio>

namespace {

// The power-up greeting, sent again after a soft reset and on leaving check mode.
const std::string kWelcome = "\r\nGrbl 1.1h ['$' for help]\r\n";

// Reads the number after the comma that follows "|FS:", which is the spindle value. For
// "|FS:600,12000|..." it returns 12000; stod stops at the next non-numeric character.
double spindleInReport(const std::string& report) {
    const std::size_t fs = report.find("|FS:");
    return std::stod(report.substr(report.find(',', fs) + 1));
}
// Reads the first number after "|FS:", which is the feed. The 4 skips the four characters of
// "|FS:".
double feedInReport(const std::string& report) { return std::stod(report.substr(report.find("|FS:") + 4)); }

}  // namespace

TEST_F(ControllerTest, JogRunsAsJogAndCancelStopsItShortWithThePlannerEmptied) {
    EXPECT_EQ(send("$J=G91 X100 F3000\n"), "ok\r\n");
    EXPECT_EQ(grbl.stateText(), "Jog");
    // 3000 mm/min is 50 mm/s, so after 0.5 s the jog is well under way but far from its 100 mm
    // target.
    run(0.5);
    EXPECT_EQ(send("G0 X0\n"), "error:9\r\n") << "G-code waits until the jog is over";
    // 0x85 is GRBL's real-time jog cancel. It needs no newline and decelerates the jog to a stop.
    send("\x85");
    ASSERT_TRUE(runUntilIdle(5.0));
    const double stoppedAt = grbl.machinePosition()[0];
    EXPECT_GT(stoppedAt, 5.0);
    EXPECT_LT(stoppedAt, 50.0);
    EXPECT_EQ(send("$J=G91 X1 F600\n"), "ok\r\n");
    ASSERT_TRUE(runUntilIdle(5.0));
    // The follow-up jog ends 1 mm past the stop, so the cancelled remainder was discarded, not
    // resumed.
    EXPECT_NEAR(grbl.machinePosition()[0], stoppedAt + 1.0, 0.002) << "the next jog starts where the machine stopped";
}

TEST_F(ControllerTest, JogCommandsAreCheckedAsGrblChecksThem) {
    const struct {
        const char* line;
        std::string answer;
    } cases[] = {
        {"$J=G91 X10", "error:22\r\n"},          {"$J=G91 G1 X10 F100", "error:16\r\n"},
        {"$J=G91 X10 F100 M3", "error:16\r\n"},  {"$J=G91 X10 F100 S100", "error:16\r\n"},
        {"$JG91X10F100", "error:3\r\n"},         {"$J=G20 G53 X0.1 F10", "ok\r\n"},
    };
    // Rows are sent in order. Missing F gives error:22, a G1 or M/S word gives error:16, and a
    // missing '=' gives error:3; only the last row moves the machine.
    for (const auto& c : cases) EXPECT_EQ(send(std::string(c.line) + "\n"), c.answer) << c.line;
    ASSERT_TRUE(runUntilIdle());
    // 0.1 inch under G20 is 2.54 mm, and G53 makes that an absolute machine position.
    EXPECT_NEAR(grbl.machinePosition()[0], 2.54, 0.002) << "G20 and G53 apply to the jog";
}

TEST_F(ControllerTest, JogBeyondTheSoftLimitsIsRefused) {
    // A new controller built with homing ($22) and soft limits ($20) on. Its greeting is discarded
    // so later sends return only their answers.
    grbl = vgrbl::Controller([] {
        vgrbl::Settings s(vgrbl::Profile::Router);
        s.store(22, 1);
        s.store(20, 1);
        return s;
    }());
    grbl.takeOutput();
    // $X clears the power-up lock that homing being enabled leaves.
    send("$X\n");
    EXPECT_EQ(send("$J=G91 X10 F100\n"), "error:15\r\n") << "machine space is 0 down to -$130";
    EXPECT_EQ(send("$J=G91 X-10 F100\n"), "ok\r\n");
}

TEST_F(ControllerTest, FeedHoldDeceleratesHoldsAndResumes) {
    // F600 is 10 mm/s, so after 1 s the move is about 10 mm along and still running when the hold
    // arrives.
    send("G1 X50 F600\n");
    run(1.0);
    send("!");
    EXPECT_EQ(grbl.stateText(), "Hold:1") << "still decelerating";
    run(0.5);
    EXPECT_EQ(grbl.stateText(), "Hold:0");
    const double heldAt = grbl.machinePosition()[0];
    // While held, the status report shows a feed of 0.
    EXPECT_EQ(feedInReport(status()), 0);
    run(1.0);
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], heldAt);
    // A line sent while held is accepted and queued behind the held move.
    EXPECT_EQ(send("G1 X60\n"), "ok\r\n") << "lines are still planned while held";
    send("~");
    EXPECT_EQ(grbl.stateText(), "Run");
    ASSERT_TRUE(runUntilIdle());
    // Exact equality: after resuming, both lines reach their targets exactly.
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], 60.0);
}

TEST_F(ControllerTest, FeedHoldWhileIdleHoldsAtOnce) {
    // With nothing moving, the hold takes effect at once as Hold:0, and '~' returns to Idle, not
    // Run.
    send("!");
    EXPECT_EQ(grbl.stateText(), "Hold:0");
    send("~");
    EXPECT_EQ(grbl.stateText(), "Idle");
}

// Holds at moments where the deceleration's arithmetic once left a speed too small to ever reach zero (the
// controller hung inside its time step, and with it everything talking to it) or stopped a rounding's
// width short of the move's end (after resuming, the move never ended).
TEST_F(ControllerTest, FeedHoldComesToRestWhereverTheMoveIs) {
    const struct {
        const char* line;
        double holdAfter;
    } cases[] = {
        {"G1 X8 Y1 F950\n", 1.618}, {"G1 X1 Y8 F800\n", 1.648}, {"G1 X11 Y15 F1000\n", 2.553},
        {"G1 X5 Y11 F1300\n", 1.807}, {"G1 X23 Y7 F600\n", 2.939},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh controller per case, so each move starts from the origin.
        grbl = vgrbl::Controller(vgrbl::Settings());  // GRBL's defaults: 10 mm/s^2, slow to stop
        grbl.takeOutput();
        ASSERT_EQ(send(c.line), "ok\r\n");
        // Time passes in single large advance calls here, not in run's 0.01 s steps, so each call
        // must finish the motion correctly in one step.
        grbl.advance(c.holdAfter);
        send("!");
        ASSERT_EQ(grbl.stateText(), "Hold:1");
        grbl.advance(5.0);
        EXPECT_EQ(grbl.stateText(), "Hold:0");
        send("~");
        ASSERT_TRUE(runUntilIdle()) << "a hold that stops at the move's very end still ends the move";
        // c.line + 4 skips "G1 X", so stod reads the X target; for "G1 X8 Y1 F950" that is 8.
        EXPECT_NEAR(grbl.machinePosition()[0], std::stod(c.line + 4), 0.004);
    }
}

TEST_F(ControllerTest, SoftResetWhileMovingRaisesAlarm3ThenGreets) {
    send("G1 X50 F600\n");
    run(1.0);
    // One soft reset (0x18) during motion yields ALARM:3, then the greeting, then the unlock hint,
    // all at once.
    EXPECT_EQ(send("\x18"), "ALARM:3\r\n" + kWelcome + "[MSG:'$H'|'$X' to unlock]\r\n");
    const double stoppedAt = grbl.machinePosition()[0];
    EXPECT_GT(stoppedAt, 5.0);
    run(1.0);
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], stoppedAt) << "motion stops at once";
}

TEST_F(ControllerTest, ProbeTouchesThePlateAndReportsTheContact) {
    std::string said;
    // A probing line answers nothing until the probe has finished.
    EXPECT_EQ(send("G38.2 Z-50 F300\n"), "");
    ASSERT_TRUE(runUntilIdle(60, &said));
    // The contact is reported at machine Z -20, followed by the line's ok.
    EXPECT_EQ(said, "[PRB:0.000,0.000,-20.000:1]\r\nok\r\n");
    EXPECT_LT(grbl.machinePosition()[2], -20.0) << "the machine stops a little past the contact";
    // "Pn:P" in the status report shows the probe input is on.
    EXPECT_NE(status().find("|Pn:P"), std::string::npos) << "the probe input is on while touching";
}

TEST_F(ControllerTest, TouchPlateProgramSetsWorkZeroAtThePlateThickness) {
    const char* program[] = {"G21", "G91", "G38.2 Z-100.000 F100", "G0 Z1", "G38.2 Z-2 F10",
                             "G10 P0 L20 Z10.000", "G0 Z5", "G90"};
    for (const char* line : program) {
        std::string said = send(std::string(line) + "\n");
        // The loop ends at once if ok came straight away; otherwise output accumulates in said
        // until ok arrives or 120 s pass.
        ASSERT_TRUE(runUntil([&] { return said.find("ok\r\n") != std::string::npos; }, 120, &said)) << line;
        EXPECT_EQ(said.find("error"), std::string::npos) << line << ": " << said;
    }
    ASSERT_TRUE(runUntilIdle());
    const std::string offsets = send("$#\n");
    // The slow second probe touches at -20, and G10 L20 sets work Z to 10 there. That gives a G54
    // Z offset of -20 - 10 = -30.
    EXPECT_NE(offsets.find("[G54:0.000,0.000,-30.000]"), std::string::npos) << offsets;
    EXPECT_NE(offsets.find("[PRB:0.000,0.000,-20.000:1]"), std::string::npos) << offsets;
    EXPECT_NEAR(grbl.machinePosition()[2] - grbl.workOffset()[2], 15.0, 0.002) << "work Z after the 5 mm lift";
}

TEST_F(ControllerTest, ProbeWithoutContactRaisesAlarm5) {
    // With no plate, the probe uses its full travel, raises ALARM:5, reports a failed contact (:0)
    // and still answers ok.
    grbl.setProbePlate(std::nullopt);
    std::string said = send("G38.2 Z-10 F600\n");
    ASSERT_TRUE(runUntil([this] { return !grbl.busy(); }, 60, &said));
    EXPECT_EQ(said, "ALARM:5\r\n[PRB:0.000,0.000,0.000:0]\r\nok\r\n");
    EXPECT_EQ(grbl.stateText(), "Alarm");
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[2], -10.0) << "the whole travel was used";
}

TEST_F(ControllerTest, ProbeStartingOnThePlateRaisesAlarm4) {
    // A plate at Z 0 means the probe starts in contact: ALARM:4 follows at once and nothing moves.
    grbl.setProbePlate(0.0);
    EXPECT_EQ(send("G38.2 Z-5 F100\n"), "ALARM:4\r\nok\r\n");
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[2], 0.0);
}

// Probing the shaped world: the tilted, twisted plate, a hole through it, and the walls of a box seen by
// a 6 mm tool. Each row lifts, moves to a start, probes along one axis and expects the contact there.
TEST_F(ControllerTest, ProbeTouchesTheShapedPlateTheHoleWallAndTheBox) {
    const vgrbl::PlateShape shape{0.5, -0.3, 0.2};
    // The 6.0 is the tool's diameter, so wall contacts are expected 3 mm short of each wall.
    grbl.setProbeWorld(shape, vgrbl::RoundHole{-60, -60, 8}, vgrbl::WorkBox{-40, -20, 20, 10, -15}, 6.0);
    struct Row {
        const char* start;
        const char* probe;
        int axis;
        // Rows marked nan expect a failed probe (":0]") rather than a position.
        double contact;  // nan: no contact
    };
    const double nan = std::nan("");
    const Row rows[] = {
        {"G0 X-10 Y-30", "G38.3 Z-30 F300", 2, -20 + shape.heightAt(-10, -30)},
        {"G0 X-90 Y-80", "G38.3 Z-30 F300", 2, -20 + shape.heightAt(-90, -80)},
        {"G0 X-60 Y-60", "G38.3 Z-30 F300", 2, nan},                // down the hole: nothing
        {"G0 X-60 Y-60 Z-22", "G38.3 X-40 F200", 0, -60 + 8 - 3},  // its wall, 3 mm tool radius away
        {"G0 X-50 Y-15 Z-17", "G38.3 X-30 F200", 0, -40 - 3},     // the box's lowest X wall
        {"G0 X-30 Y-30 Z-17", "G38.3 Y-5 F200", 1, -20 - 3},       // its lowest Y wall
    };
    for (const Row& row : rows) {
        // Z -5 is above the plate near -20, so moving to each start cannot touch anything.
        std::string said = send("G0 Z-5\n");  // clear of everything first
        ASSERT_TRUE(runUntilIdle(60, &said));
        said = send(std::string(row.start) + "\n");
        ASSERT_TRUE(runUntilIdle(60, &said)) << row.start;
        said = send(std::string(row.probe) + "\n");
        ASSERT_TRUE(runUntilIdle(60, &said)) << row.probe << " " << said;
        // G38.3 ends without an alarm when nothing is touched, so the test only checks the failure
        // flag.
        if (std::isnan(row.contact)) {
            EXPECT_NE(said.find(":0]"), std::string::npos) << row.start << " " << said;
            continue;
        }
        const std::size_t at = said.find("[PRB:");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_NE(said.find(":1]"), std::string::npos) << row.start << " " << said;
        double axes[3] = {};
        // Parses the three PRB coordinates; only the probed axis is compared, within 0.001.
        ASSERT_EQ(std::sscanf(said.c_str() + at, "[PRB:%lf,%lf,%lf", &axes[0], &axes[1], &axes[2]), 3);
        EXPECT_NEAR(axes[row.axis], row.contact, 0.001) << row.start << " " << row.probe;
    }
}

TEST_F(ControllerTest, CheckModeAnswersWithoutMovingAndLeavesThroughAReset) {
    EXPECT_EQ(send("$C\n"), "[MSG:Enabled]\r\nok\r\n");
    EXPECT_EQ(grbl.stateText(), "Check");
    // Check mode parses and answers each line without moving. Unsupported G5 gives error:20, the
    // probe gives a plain ok, and M30 still reports program end.
    EXPECT_EQ(send("G1 X10 F100\nG5\nG38.2 Z-5 F100\nM30\n"), "ok\r\nerror:20\r\nok\r\n[MSG:Pgm End]\r\nok\r\n");
    EXPECT_FALSE(grbl.busy());
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], 0.0);
    // Leaving check mode resets the controller, hence the greeting after ok.
    EXPECT_EQ(send("$C\n"), "[MSG:Disabled]\r\nok\r\n" + kWelcome);
    EXPECT_EQ(grbl.stateText(), "Idle");
}

TEST_F(ControllerTest, HomingNeedsSetting22AndEndsPulledOffTheSwitches) {
    // With $22 off, $H is refused with error:5.
    EXPECT_EQ(send("$H\n"), "error:5\r\n");
    vgrbl::Settings settings(vgrbl::Profile::Router);
    settings.store(22, 1);
    grbl = vgrbl::Controller(settings);
    EXPECT_EQ(grbl.takeOutput(), kWelcome + "[MSG:'$H'|'$X' to unlock]\r\n") << "power-up locks with homing on";
    // $H answers nothing until homing is done.
    EXPECT_EQ(send("$H\n"), "");
    EXPECT_EQ(grbl.stateText(), "Home");
    std::string said;
    ASSERT_TRUE(runUntilIdle(60, &said));
    EXPECT_EQ(said, "ok\r\n");
    // 35 characters cover "<Idle|MPos:-1.000,-1.000,-1.000|FS:" exactly. Everything after it is
    // left out of the comparison.
    EXPECT_EQ(status().substr(0, 35), "<Idle|MPos:-1.000,-1.000,-1.000|FS:");
}

TEST_F(ControllerTest, SafetyDoorStopsAndResumesAfterTheSpindleSpinsUp) {
    send("M3 S500\nG1 X50 F600\n");
    run(1.0);
    // 0x84 opens the safety door while moving under M3.
    EXPECT_EQ(send("\x84"), "[MSG:Check Door]\r\n");
    // Door:2 while stopping, then Door:0 once at rest.
    EXPECT_EQ(grbl.stateText(), "Door:2");
    run(0.5);
    EXPECT_EQ(grbl.stateText(), "Door:0");
    EXPECT_EQ(spindleInReport(status()), 0) << "the spindle stops while the door is open";
    send("~");
    // '~' with the door closed moves to Door:3 while the spindle spins back up. After 4.1 s the
    // move continues as Run and reaches 50.
    EXPECT_EQ(grbl.stateText(), "Door:3");
    run(4.1);
    EXPECT_EQ(grbl.stateText(), "Run");
    ASSERT_TRUE(runUntilIdle());
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], 50.0);
}

TEST_F(ControllerTest, FeedAndRapidOverridesChangeTheSimulatedSpeed) {
    send("G1 X100 F600\n");
    run(1.0);
    EXPECT_EQ(feedInReport(status()), 600);
    // Fifteen +10 % steps would make 250 %, but the cap holds it at 200 %, so 600 becomes 1200.
    for (int i = 0; i < 15; ++i) send("\x91");  // +10 % each, capped at 200 %
    run(2.0);
    const std::string report = status();
    EXPECT_EQ(feedInReport(report), 1200);
    EXPECT_NE(report.find("|Ov:200,100,100"), std::string::npos) << "a change is reported at once: " << report;
    // 0x90 restores feed to 100 %, and 0x97 sets rapids to 25 %: 2000 × 0.25 = 500.
    send("\x90\x97");
    ASSERT_TRUE(runUntilIdle());
    send("G0 X0\n");
    run(1.0);
    EXPECT_EQ(feedInReport(status()), 500) << "rapids at 25 % of $110 = 2000 mm/min";
}

TEST_F(ControllerTest, SpindleSpeedFollowsSOverridesAndLimits) {
    // $30 sets the maximum spindle speed to 24000.
    EXPECT_EQ(send("$30=24000\nM3 S12000\n"), "ok\r\nok\r\n");
    EXPECT_EQ(spindleInReport(status()), 12000);
    send("\x9A");
    const std::string report = status();
    // 0x9A raises the spindle override by 10 %: 12000 × 1.1 = 13200. "|A:S" shows the spindle
    // running clockwise.
    EXPECT_EQ(spindleInReport(report), 13200);
    EXPECT_NE(report.find("|A:S"), std::string::npos) << report;
    send("S30000\n");
    EXPECT_EQ(spindleInReport(status()), 24000) << "capped at $30";
    send("M5\n");
    EXPECT_EQ(spindleInReport(status()), 0);
}

TEST_F(ControllerTest, LaserModeFiresOnlyWhileMoving) {
    // $32=1 turns on laser mode. Under M4 the output follows motion, so it is 0 while standing and
    // 300 during the G1.
    EXPECT_EQ(send("$32=1\nM4 S300\n"), "ok\r\nok\r\n");
    EXPECT_EQ(spindleInReport(status()), 0) << "M4 is dark while standing still";
    send("G1 X20 F600\n");
    run(0.5);
    EXPECT_EQ(spindleInReport(status()), 300);
    ASSERT_TRUE(runUntilIdle());
    send("G0 X0\n");
    run(0.3);
    EXPECT_EQ(grbl.stateText(), "Run");
    // Under G0 the state is Run, yet the laser reads 0.
    EXPECT_EQ(spindleInReport(status()), 0) << "rapids are dark";
}

TEST_F(ControllerTest, ArcFollowsTheCircleToItsEnd) {
    // The centre is at I5 J0 from the origin, giving radius 5 around (5,0). Clockwise from (0,0),
    // the path passes the top at (5,5), which is why y exceeds 4.9 once x does.
    send("G2 X10 Y0 I5 J0 F600\n");
    ASSERT_TRUE(runUntil([this] { return grbl.machinePosition()[0] > 4.9; }));
    EXPECT_GT(grbl.machinePosition()[1], 4.9) << "clockwise from the left over the top";
    ASSERT_TRUE(runUntilIdle());
    EXPECT_NEAR(grbl.machinePosition()[0], 10.0, 1e-9);
    EXPECT_NEAR(grbl.machinePosition()[1], 0.0, 1e-9);
}

TEST_F(ControllerTest, DwellAnswersWhenItsTimeIsUp) {
    // A 1.5 s dwell stays silent after 1.0 s and answers ok once 1.6 s have passed.
    EXPECT_EQ(send("G4 P1.5\n"), "");
    EXPECT_EQ(run(1.0), "");
    EXPECT_EQ(run(0.6), "ok\r\n");
}

TEST_F(ControllerTest, ProgramEndWaitsForMotionThenResetsTheModes) {
    // Only two oks come back at once: M30 answers after the G1 motion ends.
    EXPECT_EQ(send("G91 G55 M3 S100\nG1 X10 F600\nM30\n"), "ok\r\nok\r\n");
    std::string said;
    ASSERT_TRUE(runUntilIdle(30, &said));
    EXPECT_EQ(said, "[MSG:Pgm End]\r\nok\r\n");
    // Program end restores G54, G90 and M5, but keeps F600 and S100.
    EXPECT_EQ(send("$G\n"), "[GC:G1 G54 G17 G21 G90 G94 M5 M9 T0 F600 S100]\r\nok\r\n");
}

TEST_F(ControllerTest, ProgramPauseHoldsUntilCycleStart) {
    // M0 answers nothing and holds at Hold:0. The pending ok is sent when '~' resumes.
    EXPECT_EQ(send("M0\n"), "");
    EXPECT_EQ(grbl.stateText(), "Hold:0");
    EXPECT_EQ(run(1.0), "");
    EXPECT_EQ(send("~"), "ok\r\n");
}
