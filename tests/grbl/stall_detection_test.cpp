// The stall watchdog end to end: a byte lost on the link or a controller that stops answering halts
// the job truthfully, holds the machine and sends no more lines; dwells, spindle changes and holds never do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// Short moves of 16 or 17 bytes, several in flight at once.
std::vector<std::string> shortMoves(int count) {
    std::vector<std::string> texts;
    char text[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f%s", (i % 97) * 0.01, (i % 89) * 0.01, i == 0 ? " F3000" : "");
        texts.push_back(text);
    }
    return texts;
}

std::string haltLine(const char* conditionKey, int lastLine) {
    return std::string(tr(conditionKey)) + " " + formatMessage("log.stall_last_line", std::to_string(lastLine));
}

class StallDetection : public testsupport::ClientOnVirtualGrbl {};

}  // namespace

TEST_F(StallDetection, LostLineFeedHaltsWithinThreeSecondsOfIdleHoldsTheMachineAndSendsNoMoreLines) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(50.0));
    connectIdle(machine);
    // Line 31 loses its line feed. Line 32 (a long line) fits only once 31 is answered, so each side
    // waits for the other: the controller for the rest of line 31, the client for its "ok".
    std::vector<std::string> program = shortMoves(30);
    program.push_back("G1 X5 Y5");
    program.push_back(testsupport::spacedOutMove("G1X6."));  // 120 bytes: 9 + 120 > 127
    for (const std::string& line : shortMoves(20)) program.push_back(line);
    load(program);
    machine.dropLineByte(31);
    client.startJob();

    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() == 30 && machine.stateText() == "Idle"; }))
        << client.getLinesAcked() << " " << machine.stateText() << " " << machine.receivedLines().size();
    ASSERT_TRUE(waitUntil([&] { return halted(); }, 3000ms)) << "halted within 3 s of the controller going idle";
    EXPECT_TRUE(logged(haltLine("log.stall_idle", 30)));
    locked([](CncController& c) {
        EXPECT_FALSE(c.jobRunning || c.jobPaused);
        EXPECT_EQ(c.programLines[29].state, ProgramLineState::Processed);
        EXPECT_EQ(c.programLines[30].state, ProgramLineState::Unconfirmed) << "the queue shows where it stopped";
        EXPECT_EQ(c.programLines[31].state, ProgramLineState::Pending);
        return 0;
    });
    EXPECT_FALSE(waitUntil([&] { return machine.receivedLines().size() > 31; }, 300ms)) << "no more lines are sent";
    // The machine is left safe: a feed hold, then the spindle stop once the hold is complete.
    ASSERT_TRUE(waitUntil([&] { return machine.stateText() == "Hold:0"; }));
    std::string realtime;
    EXPECT_TRUE(waitUntil([&] {
        realtime = machine.receivedRealtime();
        realtime.erase(std::remove(realtime.begin(), realtime.end(), '?'), realtime.end());
        return realtime == "!\x9E";
    })) << realtime;
    EXPECT_FALSE(client.isControllerNotResponding());

    // Stop resets the controller, which forgets the half line; the job continues from the stalled line.
    stopAndAwaitGreeting();
    ASSERT_TRUE(waitUntil([&] { return client.canResumeFromLine(); }));
    ASSERT_EQ(client.proposedResumeLine(), 30);
    const ResumePlan plan = client.planResumeFrom(30, ResumeOptions());
    machine.clearRecord();
    ASSERT_TRUE(client.resumeFromLine(30, ResumeOptions()));
    double seconds = 0;
    ASSERT_TRUE(waitUntil([&] { return client.consumeJobCompletion(seconds); }));
    std::vector<std::string> expected = plan.preamble;
    expected.insert(expected.end(), program.begin() + 30, program.end());
    EXPECT_EQ(machine.receivedLines(), expected);
}

TEST_F(StallDetection, ControllerThatStopsAnsweringHaltsTheJobAndIsShownNotResponding) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(2.0));
    connectIdle(machine);
    load(shortMoves(3000));
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20; }));
    machine.setUnresponsive(true);
    const std::size_t sentBefore = machine.receivedLines().size();

    ASSERT_TRUE(waitUntil([&] { return halted(); }, 3000ms)) << "halted within 3 s of the controller going silent";
    EXPECT_TRUE(client.isControllerNotResponding());
    const int acked = client.getLinesAcked();
    EXPECT_TRUE(logged(haltLine("log.stall_silent", acked)));
    const int sent = client.getLinesSent();
    EXPECT_FALSE(waitUntil([&] { return client.getLinesSent() > sent; }, 300ms)) << "nothing more is sent";

    machine.setUnresponsive(false);
    EXPECT_TRUE(waitUntil([&] { return !client.isControllerNotResponding(); }));
    EXPECT_GE(static_cast<int>(machine.receivedLines().size()), static_cast<int>(sentBefore));
    EXPECT_LE(static_cast<int>(machine.receivedLines().size()), sent) << "what was written before the halt, no more";
    EXPECT_TRUE(halted());
}

TEST_F(StallDetection, EmptyReceiveBufferWithTwoLinesUnansweredHaltsWhileTheMachineStillMoves) {
    vgrbl::Options options = testsupport::virtualMachine(1.0);
    options.settings = {{10, 3}};  // reports carry Bf:
    vgrbl::VirtualGrbl machine(options);
    connectIdle(machine);
    // Two lines lose their line feeds and run into the next ones ("X0.040" and "Y0.050" make one move),
    // so the controller answers two lines fewer than it was sent, and the last two lines wait for
    // answers that never come.
    std::vector<std::string> program = {"G1 X0.000 Y0.000 F3000"};
    char text[32];
    for (int i = 1; i < 20; ++i) {
        std::snprintf(text, sizeof text, "%c%.3f", i == 5 || i == 10 ? 'Y' : 'X', i * 0.01);
        program.push_back(text);
    }
    program.push_back("G1 X100 F600");  // ten seconds of motion
    load(program);
    machine.dropLineByte(5);
    machine.dropLineByte(10);
    client.startJob();

    ASSERT_TRUE(waitUntil([&] { return halted(); }, 5000ms));
    const std::string state = machine.stateText();
    EXPECT_TRUE(state == "Run" || state.rfind("Hold", 0) == 0) << "found by the buffer, before the machine is idle: " << state;
    EXPECT_TRUE(logged(haltLine("log.stall_buffer", 19)));
    EXPECT_EQ(machine.receivedLines().size(), 21u);
    client.stopJob();
}

TEST_F(StallDetection, DwellSpindleChangeProgramPauseAndFeedHoldAreNotStalls) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(3.0));  // G4 P10 lasts 3.3 s
    connectIdle(machine);
    load({"G21 G90 G1 X1 F3000", "G4 P10", "M3 S1000", "G1 X2", "M3 S2000", "G1 X3", "M0", "G1 X4",
          "G1 X30 F600", "G1 X31"});
    client.startJob();

    // The program's own pause (M0): the job is still running and watched, its line unanswered.
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Hold:0"; }, 10000ms));
    EXPECT_FALSE(waitUntil([&] { return halted(); }, 2600ms)) << "held longer than the margin and the silence";
    client.resumeJob();

    // A feed hold from the client: the length does not matter, a paused job is not watched.
    ASSERT_TRUE(waitUntil([&] { return machine.stateText() == "Run" && client.getLinesAcked() >= 9; }));
    client.pauseJob();
    EXPECT_FALSE(waitUntil([&] { return halted(); }, 2600ms));
    client.resumeJob();

    double seconds = 0;
    ASSERT_TRUE(waitUntil([&] { return client.consumeJobCompletion(seconds); }, 20000ms));
    for (const char* key : {"log.stall_idle", "log.stall_buffer", "log.stall_silent"}) {
        for (const std::string& entry : testsupport::consoleMessages(client)) {
            EXPECT_EQ(entry.find(tr(key)), std::string::npos) << entry;
        }
    }
    EXPECT_EQ(client.getLinesAcked(), 10);
}

TEST_F(StallDetection, SilentControllerOutsideAJobIsShownNotRespondingAndRecoversByItself) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(50.0));
    connectIdle(machine);
    EXPECT_FALSE(client.isControllerNotResponding());
    machine.setUnresponsive(true);
    ASSERT_TRUE(waitUntil([&] { return client.isControllerNotResponding(); }));
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(halted());
    machine.setUnresponsive(false);
    EXPECT_TRUE(waitUntil([&] { return !client.isControllerNotResponding(); }));
    EXPECT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
}
