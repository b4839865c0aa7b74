// Jogging end to end: the lines the controller receives, refusals, and a continuous jog with its cancel.
#include <gtest/gtest.h>

#include "connected_machine.h"
#include "scripted_machine.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::waitUntil;

const char* const kJogSkipped = "<< Jog skipped: machine must be idle and command buffers must be clear.";

TEST(Jog, StepJogsSendTheirLinesAndMoveTheMachine) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    struct Step {
        float dx, dy, dz;
        int feed;
    } steps[] = {{0, -5, 0, 1000}, {-0.5f, 0, 0, 300}, {0.01f, 0.01f, 0, 100}, {0, 0, -0.1f, 2000}};
    for (const Step& s : steps) {
        m.client.jog(s.dx, s.dy, s.dz, s.feed);
        ASSERT_TRUE(m.settle());
    }
    const std::vector<std::string> expected = {"$J=G91 Y-5 F1000", "$J=G91 X-0.5 F300", "$J=G91 X0.01 Y0.01 F100",
                                               "$J=G91 Z-0.1 F2000"};
    EXPECT_EQ(m.lines(), expected);
    const vgrbl::Vec3 position = m.grbl.machinePosition();
    EXPECT_NEAR(position[0], -0.49, 1e-3);
    EXPECT_NEAR(position[1], -4.99, 1e-3);
    EXPECT_NEAR(position[2], -0.1, 1e-3);
}

// The far end is scripted so that the first jog's answer cannot come before the second click.
TEST(Jog, SecondClickWhileTheFirstAwaitsItsAnswerIsRefused) {
    testsupport::ScriptedMachine m;
    ASSERT_TRUE(m.report("Idle"));
    m.client.jog(1, 0, 0, 1000);
    m.client.jog(0, 1, 0, 1000);  // the first line is queued or in flight, unanswered
    EXPECT_TRUE(testsupport::consoleHas(m.client, kJogSkipped));
    EXPECT_EQ(m.receiveUntil("$J=G91 X1 F1000\n"), "$J=G91 X1 F1000\n");
    m.far.send("ok\r\n");
    ASSERT_TRUE(m.report("Idle"));
    EXPECT_TRUE(m.client.isReadyForJog()) << "the refused jog was never queued";
}

TEST(Jog, RefusedWhileAJobIsPaused) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(m.load("G1 X50 F100\nG1 X0\n"));
    m.client.startJob();
    ASSERT_TRUE(waitUntil([&] { return m.grbl.stateText() == "Run"; }));
    m.client.pauseJob();
    ASSERT_TRUE(waitUntil([&] { return m.grbl.stateText() == "Hold:0"; }));
    ASSERT_FALSE(m.client.isReadyForJog());
    m.client.jog(1, 0, 0, 1000);
    EXPECT_TRUE(m.logged(kJogSkipped));
    m.client.stopJob();
    EXPECT_FALSE(m.received("$J=G91 X1 F1000"));
}

TEST(Jog, RefusedInAlarm) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    m.grbl.raiseAlarm(4);
    ASSERT_TRUE(m.waitState("Alarm"));
    EXPECT_FALSE(m.client.isReadyForJog());
    m.client.jog(0, 0, 1, 500);
    EXPECT_TRUE(m.logged(kJogSkipped));
    EXPECT_EQ(m.client.getStateText(), "Alarm");
    EXPECT_TRUE(m.lines().empty());
}

TEST(Jog, ContinuousJogMovesUntilReleasedWithJogCancel) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    m.client.jog(10000, 0, 0, 1000);
    // The controller confirms the jog, and once its line is answered another click would be taken.
    ASSERT_TRUE(m.jogging());
    ASSERT_TRUE(waitUntil([&] { return m.grbl.machinePosition()[0] > 5; }));
    m.client.cancelJog();
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.lines(), std::vector<std::string>{"$J=G91 X10000 F1000"});
    EXPECT_NE(m.grbl.receivedRealtime().find('\x85'), std::string::npos);
    EXPECT_TRUE(m.logged(">> Jog cancel"));
    const double stopped = m.grbl.machinePosition()[0];
    EXPECT_GT(stopped, 5);
    EXPECT_LT(stopped, 1000);
    m.client.disconnect();
    // A release after the connection dropped sends nothing and logs nothing.
    const std::size_t consoleSize = m.client.copyConsole().size();
    m.client.cancelJog();
    EXPECT_EQ(m.client.copyConsole().size(), consoleSize);
}

TEST(Jog, QuickReleaseNeverLetsTheJogStartAfterItsCancel) {
    testsupport::ScriptedMachine m;
    ASSERT_TRUE(m.report("Idle"));
    m.client.jog(0, 0, 10000, 100);
    m.client.cancelJog();
    // Either the worker wrote the line before the release came, or the line was dropped unsent.
    const std::string written = m.receiveUntil("\x85");
    if (written == "$J=G91 Z10000 F100\n\x85") m.far.send("ok\r\n");
    else EXPECT_EQ(written, "\x85");
    ASSERT_TRUE(m.report("Idle"));
    EXPECT_TRUE(m.client.isReadyForJog());  // nothing left to send
}

}  // namespace
