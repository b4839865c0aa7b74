// Home, unlock, work zero and the laser test end to end against the virtual controller.
#include <gtest/gtest.h>

#include "connected_machine.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::homingOptions;
using testsupport::waitUntil;

// Starting in Alarm, the home request goes out as $H; then a G1 is held mid-move, and in Hold:0
// both home and unlock are refused with their logged reason, so the record ends with the two lines
// sent before the hold.
TEST(Home, AcceptedInAlarmAndRefusedInHold) {
    ConnectedMachine m(homingOptions(), "Alarm");
    ASSERT_TRUE(m.ready);
    m.client.home();
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.lines(), std::vector<std::string>{"$H"});

    // At F100 the 50 mm move is still running when the pause arrives, which is what puts the
    // controller in Hold:0 rather than Idle.
    m.client.sendMdi("G1 X50 F100");
    ASSERT_TRUE(m.moving());
    m.client.pauseJob();
    ASSERT_TRUE(m.waitState("Hold:0"));
    m.client.home();
    EXPECT_TRUE(m.logged("<< Home skipped: machine must be Idle/Alarm with no pending commands."));
    m.client.unlock();
    EXPECT_TRUE(m.logged("<< Unlock skipped: machine must be Idle/Alarm with no pending commands."));
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"$H", "G1 X50 F100"}));
}

TEST(Unlock, ClearsAnAlarmLock) {
    ConnectedMachine m(homingOptions(), "Alarm");
    ASSERT_TRUE(m.ready);
    // Only $X is sent, and both the client's state and the virtual controller's own state text are
    // checked.
    m.client.unlock();
    ASSERT_TRUE(m.waitState("Idle"));
    EXPECT_EQ(m.grbl.stateText(), "Idle");
    EXPECT_EQ(m.lines(), std::vector<std::string>{"$X"});
}

TEST(WorkZero, EachAxesValueSendsItsLineAndMovesTheOffset) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    // The final offsets of 1, 2 and -3 are this jog's end position, since each G10 L20 with an
    // axis at 0 makes that axis's offset equal its machine position.
    m.client.jog(1, 2, -3, 2000);
    ASSERT_TRUE(m.settle());
    m.grbl.clearRecord();
    struct Case {
        const char* axes;
        const char* line;
        bool clearsProbeNotice;
    } cases[] = {{"X", "G10 P0 L20 X0", false},   {"Y", "G10 P0 L20 Y0", false}, {"Z", "G10 P0 L20 Z0", true},
                 {"XY", "G10 P0 L20 X0 Y0", false}, {"ALL", "G10 P0 L20 X0 Y0 Z0", true}};
    for (const Case& c : cases) {
        {
            // The notice is raised under stateMutex before each call, so every case starts with it
            // set.
            std::lock_guard<std::mutex> lock(m.client.stateMutex);
            m.client.probeNotice = true;
        }
        m.client.setWorkZero(c.axes);
        // Read before the settle, so the notice is cleared at the call itself, and only by the
        // cases that zero Z.
        EXPECT_EQ(m.client.getProbeNotice(), !c.clearsProbeNotice) << c.axes;
        ASSERT_TRUE(m.settle()) << c.axes;
        EXPECT_EQ(m.lines().back(), c.line);
    }
    EXPECT_EQ(m.lines().size(), 5u);
    const vgrbl::Vec3 offset = m.grbl.workOffset();
    EXPECT_NEAR(offset[0], 1, 1e-3);
    EXPECT_NEAR(offset[1], 2, 1e-3);
    EXPECT_NEAR(offset[2], -3, 1e-3);
}

TEST(WorkZero, RefusedWhileJogging) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    {
        std::lock_guard<std::mutex> lock(m.client.stateMutex);
        m.client.probeNotice = true;
    }
    // A 10000 mm jog cannot finish during the test, so the zero request meets a jogging machine;
    // the refusal leaves the notice set, and the cancel adds no line to the record.
    m.client.jog(10000, 0, 0, 1000);
    ASSERT_TRUE(m.jogging());
    m.client.setWorkZero("ALL");
    EXPECT_TRUE(m.logged("<< Set zero skipped: machine must be idle and command buffers must be clear."));
    EXPECT_TRUE(m.client.getProbeNotice());
    m.client.cancelJog();
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.lines(), std::vector<std::string>{"$J=G91 X10000 F1000"});
}

TEST(LaserTest, PowerIsClampedAndTheAnswerSwitchesTheLaserFlag) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    // 2500 is sent as S1000 and -3 as S0, and switching off sends M5 whatever power is given; each
    // step waits before the next, so the four lines come in order.
    m.client.laserControl(true, 2500);
    ASSERT_TRUE(waitUntil([&] { return m.client.isLaserOn(); }));
    m.client.laserControl(false, 10);
    ASSERT_TRUE(waitUntil([&] { return !m.client.isLaserOn(); }));
    ASSERT_TRUE(m.settle());
    m.client.laserControl(true, -3);
    ASSERT_TRUE(m.settle());
    m.client.laserControl(true, 1000);
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"M4 S1000", "M5", "M4 S0", "M4 S1000"}));
}

TEST(LaserTest, AcceptedInHoldButNotDuringAJob) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(m.load("G1 X50 F100\nG1 X0\n"));
    m.client.startJob();
    ASSERT_TRUE(waitUntil([&] { return m.grbl.stateText() == "Run"; }));
    // While a job runs the request is refused and logged; the stop resets the moving machine into
    // Alarm, and after the unlock M4 S10 has still not reached the controller.
    m.client.laserControl(true, 10);
    EXPECT_TRUE(m.logged("<< Laser control skipped: machine must be connected and idle with clear command buffers."));
    m.client.stopJob();
    ASSERT_TRUE(m.waitState("Alarm"));  // reset while moving
    m.client.unlock();
    ASSERT_TRUE(m.settle());
    EXPECT_FALSE(m.received("M4 S10"));

    m.client.sendMdi("G1 X50 F100");
    ASSERT_TRUE(m.moving());
    m.client.pauseJob();
    ASSERT_TRUE(m.waitState("Hold:0"));
    // In Hold the client is ready for the laser and the line is sent, but the laser flag is only
    // looked for after the resume, with up to 10 s allowed.
    ASSERT_TRUE(m.client.isReadyForLaser());
    m.client.laserControl(true, 10);
    ASSERT_TRUE(waitUntil([&] { return m.received("M4 S10"); }));
    m.client.resumeJob();
    ASSERT_TRUE(waitUntil([&] { return m.client.isLaserOn(); }, std::chrono::seconds(10)));
}

}  // namespace
