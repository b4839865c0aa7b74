// A job cut short (the link hung up, the controller reset itself) leaves a true record: the last
// acknowledged line, the unconfirmed lines, the position; after reconnecting, resuming from the proposed
// line finishes the job with no line lost and none repeated beyond the unconfirmed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"
#include "virtual_grbl/link_relay.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

std::vector<std::string> longJob() {
    std::vector<std::string> texts = {"G21 G90 G0 Z5", "M3 S1000", "G1 Z-1 F600"};
    char text[64];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(text, sizeof text, "G1 X%d Y%.2f", (i % 2) * 2, i * 0.05);
        texts.push_back(text);
    }
    texts.push_back("M5");
    texts.push_back("M30");
    return texts;
}

class InterruptedJob : public testsupport::ClientOnVirtualGrbl {
protected:
    void connectTo(const std::string& path) {
        ASSERT_TRUE(client.connect(path, 115200));
        ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
    }

    ProgramLineState stateOf(int index) {
        return locked([&](CncController& c) { return c.programLines[index].state; });
    }

    // The interruption's facts agree with the queue: acknowledged lines up to the last one, Unconfirmed
    // after it, Pending after those; the controller received every acknowledged line.
    void expectTrueRecord(const JobInterruption& record, const std::vector<std::string>& received) {
        ASSERT_GE(record.lastAcknowledgedLine, 3);
        ASSERT_EQ(record.firstUnconfirmed, record.lastAcknowledgedLine + 1);
        ASSERT_GE(record.lastUnconfirmed, record.firstUnconfirmed);
        for (int i = 0; i <= record.lastAcknowledgedLine; ++i) ASSERT_EQ(stateOf(i), ProgramLineState::Processed) << i;
        for (int i = record.firstUnconfirmed; i <= record.lastUnconfirmed; ++i) {
            EXPECT_EQ(stateOf(i), ProgramLineState::Unconfirmed) << i;
        }
        EXPECT_EQ(stateOf(record.lastUnconfirmed + 1), ProgramLineState::Pending);
        EXPECT_GE(static_cast<int>(received.size()), record.lastAcknowledgedLine + 1);
        EXPECT_LE(static_cast<int>(received.size()), record.lastUnconfirmed + 1);
    }

    // Resumes from the proposed line and checks what the controller got: the preamble, then the program
    // from that line to its end; the plan names the unconfirmed lines as lines that may run twice.
    void resumeAndFinish(vgrbl::VirtualGrbl& machine, const JobInterruption& record,
                         const std::vector<std::string>& program) {
        ASSERT_TRUE(waitUntil([&] { return client.canResumeFromLine(); }));
        ASSERT_EQ(client.proposedResumeLine(), record.firstUnconfirmed);
        const ResumePlan plan = client.planResumeFrom(record.firstUnconfirmed, ResumeOptions());
        std::vector<int> unconfirmed;
        for (int i = record.firstUnconfirmed; i <= record.lastUnconfirmed; ++i) unconfirmed.push_back(i);
        EXPECT_EQ(plan.mayRunTwice, unconfirmed);
        const std::string range = std::to_string(record.firstUnconfirmed + 1) + "-" +
                                  std::to_string(record.lastUnconfirmed + 1);
        EXPECT_NE(std::find(plan.warnings.begin(), plan.warnings.end(),
                            formatMessage("resume.warn_may_run_twice", range)),
                  plan.warnings.end());
        machine.clearRecord();
        ASSERT_TRUE(client.resumeFromLine(record.firstUnconfirmed, ResumeOptions()));
        double seconds = 0;
        if (!waitUntil([&] { return client.consumeJobCompletion(seconds); }, 60000ms)) {
            testsupport::printConsoleTail(client);
            FAIL() << "the resumed job did not complete; state " << client.getStateText();
        }
        std::vector<std::string> expected = plan.preamble;
        expected.insert(expected.end(), program.begin() + record.firstUnconfirmed, program.end());
        EXPECT_EQ(machine.receivedLines(), expected);
        EXPECT_EQ(client.jobInterruption().cause, InterruptionCause::None) << "the job ran to its end";
    }
};

}  // namespace

TEST_F(InterruptedJob, HangUpMidJobIsRecordedAndTheJobResumesOnTheControllerUnderAnotherDeviceName) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(20.0));
    auto relay = std::make_unique<vgrbl::LinkRelay>(machine.devicePath());
    connectTo(relay->devicePath());
    machine.clearRecord();
    const std::vector<std::string> program = longJob();
    load(program);
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 40; }));
    // The device the controller comes back on, made first so that it cannot reuse the vanishing name.
    auto comeback = std::make_unique<vgrbl::LinkRelay>(machine.devicePath());
    relay->hangUp();

    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    const JobInterruption record = client.jobInterruption();
    EXPECT_EQ(record.cause, InterruptionCause::LinkLost);
    EXPECT_EQ(record.port, relay->devicePath());
    EXPECT_GT(record.number, 0u);
    EXPECT_GT(record.machinePosition[1], 0.0f) << "the last reported position";
    expectTrueRecord(record, machine.receivedLines());
    const std::vector<ConsoleEntry> console = client.copyConsoleEntries(0, kConsoleMaxEntries);
    const auto lost = std::find_if(console.begin(), console.end(), [](const ConsoleEntry& e) {
        return e.text.find(formatMessage("log.serial_lost", "")) != std::string::npos;
    });
    ASSERT_NE(lost, console.end());
    EXPECT_EQ(lost->kind, ConsoleKind::Error);

    // The controller comes back on another device: connecting resets it, as a USB board.
    ASSERT_TRUE(waitUntil([&] { return !machine.clientConnected(); }));
    relay = std::move(comeback);
    EXPECT_NE(relay->devicePath(), record.port);
    connectTo(relay->devicePath());
    EXPECT_EQ(client.jobInterruption().number, record.number) << "the record outlives the reconnect";
    EXPECT_EQ(stateOf(record.firstUnconfirmed), ProgramLineState::Unconfirmed);
    resumeAndFinish(machine, record, program);
}

TEST_F(InterruptedJob, ControllerThatResetsItselfMidJobIsRecordedAndTheJobResumes) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(20.0));
    connectIdle(machine);
    const std::vector<std::string> program = longJob();
    load(program);
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 40; }));
    machine.resetBoard();

    ASSERT_TRUE(waitUntil([&] { return client.jobInterruption().cause != InterruptionCause::None; }));
    const JobInterruption record = client.jobInterruption();
    EXPECT_EQ(record.cause, InterruptionCause::ControllerReset);
    EXPECT_EQ(record.detail.rfind("Grbl 1.1h", 0), 0u) << record.detail;
    EXPECT_TRUE(client.isConnected());
    expectTrueRecord(record, machine.receivedLines());
    resumeAndFinish(machine, record, program);
}
