// The frame end to end: six rapids around the program, completion only once the machine rests.
#include <gtest/gtest.h>

#include "connected_machine.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::machineOptions;
using testsupport::greetedSinceReset;
using testsupport::waitUntil;

// Its X and Y words span 0 to 30 and 0 to 20, the rectangle the frame traces; its feed and G1
// words do not reach the frame's lines.
const char* const kProgram = "G0 X0 Y0\nG1 X30 Y0 F500\nG1 X30 Y20\nG0 X0 Y0\n";

TEST(Frame, StreamsSixLinesAndCompletesOnTheIdleReportAfterTheLastAnswer) {
    ConnectedMachine m(machineOptions(10));  // slow enough that the rapids outlast their answers
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(m.load(kProgram));
    ASSERT_TRUE(m.client.runFrame());
    EXPECT_EQ(m.client.getFrameState(), kOperationRunning);

    // Every line is answered while the machine still moves: the frame keeps running.
    bool acksDone = false;
    // Both fields are read together under stateMutex, so the state seen is the one in force when
    // the last answer was counted; the wait ends at that answer or at any change of state.
    int stateAtLastAnswer = -1;
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(m.client.stateMutex);
        acksDone = m.client.frameAcksDone;
        stateAtLastAnswer = m.client.frameState;
        return acksDone || m.client.frameState != kOperationRunning;
    }));
    // Answers all in, frame still running and the controller not yet Idle together show that
    // completion waits for the Idle report.
    EXPECT_TRUE(acksDone);
    EXPECT_EQ(stateAtLastAnswer, kOperationRunning);
    EXPECT_NE(m.grbl.stateText(), "Idle");

    ASSERT_TRUE(waitUntil([&] { return m.client.getFrameState() == kOperationCompleted; }));
    EXPECT_EQ(m.client.getStateText(), "Idle");
    // G90 first, then five rapids round the bounds: (0,0), (30,0), (30,20), (0,20) and back to
    // (0,0), each with six decimals.
    const std::vector<std::string> expected = {"G90",
                                               "G0 X0.000000 Y0.000000",
                                               "G0 X30.000000 Y0.000000",
                                               "G0 X30.000000 Y20.000000",
                                               "G0 X0.000000 Y20.000000",
                                               "G0 X0.000000 Y0.000000"};
    EXPECT_EQ(m.lines(), expected);
    const vgrbl::Vec3 position = m.grbl.machinePosition();
    EXPECT_NEAR(position[0], 0, 1e-3);
    EXPECT_NEAR(position[1], 0, 1e-3);
}

TEST(Frame, AlarmDuringTheFrameLeavesItFailed) {
    ConnectedMachine m(machineOptions(10));
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(m.load(kProgram));
    ASSERT_TRUE(m.client.runFrame());
    // Waits until X has passed 1 mm, so the alarm strikes during the frame's motion.
    ASSERT_TRUE(waitUntil([&] { return m.grbl.machinePosition()[0] > 1; }));
    m.grbl.raiseAlarm(1);  // hard limit
    ASSERT_TRUE(waitUntil([&] { return m.client.getFrameState() == kOperationFailed; }));
    EXPECT_EQ(m.client.getStateText(), "Alarm");
    // Nothing is left counted as in flight once the alarm has failed the frame.
    EXPECT_EQ(m.client.getRxBytesInFlight(), 0);
    // Back to work: reset, unlock when the controller asks for it, and see the machine idle again.
    m.client.softReset();
    ASSERT_TRUE(waitUntil([&] {
        return greetedSinceReset(m.client) && (m.client.isReadyForHomeOrUnlock() || m.client.isReadyIdle());
    }));
    if (m.client.getStateText() == "Alarm") m.client.unlock();
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.client.getFrameState(), kOperationFailed);
}

TEST(Frame, ProgramWithoutXOrYWordsIsRefused) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(m.load("G21\nG0 Z5\nM3 S1000\n"));
    // With no X or Y word there are no bounds, so the frame is refused before anything is sent and
    // its state stays Idle.
    EXPECT_FALSE(m.client.canFrame());
    EXPECT_FALSE(m.client.runFrame());
    EXPECT_TRUE(m.logged("<< Frame skipped: machine must be idle, loaded bounds must exist, and command buffers must "
                         "be clear."));
    EXPECT_EQ(m.client.getFrameState(), kOperationIdle);
    EXPECT_EQ(m.client.getStateText(), "Idle");
    EXPECT_TRUE(m.lines().empty());
}

TEST(Frame, SinglePointProgramStillSendsSixLines) {
    ConnectedMachine m(machineOptions(200));
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(m.load("G1 X10 Y5 F300\n"));
    ASSERT_TRUE(m.client.runFrame());
    ASSERT_TRUE(waitUntil([&] { return m.client.getFrameState() == kOperationCompleted; }));
    const std::vector<std::string> lines = m.lines();
    ASSERT_EQ(lines.size(), 6u);
    // The first line is G90; all five rapids go to the one point, so a single point still gives
    // the full six lines.
    for (std::size_t i = 1; i < lines.size(); i++) EXPECT_EQ(lines[i], "G0 X10.000000 Y5.000000");
}

}  // namespace
