// Faults on the link between the client and the controller, injected by a relay in between: lost and
// garbled bytes, a link that freezes, a hang-up, and a controller that hangs while still answering "?".
// Each test checks the job's outcome, the message and what the controller actually received.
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

// Moves of 1 mm back and forth (about half a second each at time scale 1), under a running spindle.
std::vector<std::string> spindleJob(int moves, bool programEnd) {
    std::vector<std::string> texts = {"G21 G90", "M3 S1000", "G1 F600"};
    char text[64];
    for (int i = 0; i < moves; ++i) {
        std::snprintf(text, sizeof text, "G1 X%d Y%.1f", (i % 2) * 1, i * 0.01);
        texts.push_back(text);
    }
    if (programEnd) texts.push_back("M30");
    return texts;
}

class LinkFault : public testsupport::ClientOnVirtualGrbl {
protected:
    // The controller behind a relay; the client connects to the relay.
    void start(vgrbl::Options options) {
        machine = std::make_unique<vgrbl::VirtualGrbl>(options);
        relay = std::make_unique<vgrbl::LinkRelay>(machine->devicePath());
        ASSERT_TRUE(client.connect(relay->devicePath(), 115200));
        ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
        machine->clearRecord();
    }

    bool completes(std::chrono::milliseconds limit) {
        double seconds = 0;
        if (waitUntil([&] { return client.consumeJobCompletion(seconds); }, limit)) return true;
        testsupport::printConsoleTail(client);
        return false;
    }

    // The line a lost-answer message ("... from line N ...") starts its range at, 1-based; 0 for none.
    int lostFrom(const char* key) const {
        for (int n = 1; n <= static_cast<int>(client.programLineCount()); ++n) {
            if (logged(formatMessage(key, std::to_string(n)))) return n;
        }
        return 0;
    }

    ProgramLineState stateOf(int index) {
        return locked([&](CncController& c) { return c.programLines[index].state; });
    }

    ConsoleKind kindOf(const std::string& message) const {
        for (const ConsoleEntry& entry : client.copyConsoleEntries(0, kConsoleMaxEntries)) {
            if (entry.text.size() > 11 && entry.text.substr(11) == "<< " + message) return entry.kind;
        }
        ADD_FAILURE() << "not in the console: " << message;
        return ConsoleKind::Received;
    }

    // The machine held, then its spindle stopped, and no cycle start: the safe state of a halted job.
    void expectHeldSafely() {
        ASSERT_TRUE(waitUntil([&] { return machine->receivedRealtime().find('\x9E') != std::string::npos; }))
            << "spindle stop sent once the hold is complete";
        const std::string realtime = machine->receivedRealtime();
        EXPECT_LT(realtime.find('!'), realtime.find('\x9E')) << "feed hold first";
        EXPECT_EQ(realtime.find('~'), std::string::npos);
        EXPECT_EQ(machine->stateText(), "Hold:0");
    }

    std::unique_ptr<vgrbl::VirtualGrbl> machine;
    std::unique_ptr<vgrbl::LinkRelay> relay;
};

}  // namespace

// One "ok" lost whole or garbled to "o" near the end: where the controller shows it consumed every line
// (the program end reported, or an empty receive buffer in its reports) the job finishes and says the
// answer was lost; without that evidence it halts as a stall and holds the machine.
TEST_F(LinkFault, AnswerLostNearTheEndFinishesTheJobWhenTheControllerShowsItConsumedEverything) {
    struct Case {
        const char* name;
        std::size_t first, count;  // bytes of "ok\r\n" lost
        bool programEnd;
        bool bufferInReports;
        bool finishes;
    };
    const Case cases[] = {
        {"lost ok, program end reported", 0, 4, true, false, true},
        {"garbled to \"o\", empty buffer in reports", 1, 1, false, true, true},
        {"lost ok, no evidence", 0, 4, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vgrbl::Options options = testsupport::virtualMachine(50.0);
        if (c.bufferInReports) options.settings = {{10, 3}};
        start(options);
        const std::vector<std::string> program = spindleJob(60, c.programEnd);
        const int last = static_cast<int>(program.size()) - 1;
        load(program);
        relay->damageAnswer(last - 2, c.first, c.count);
        client.startJob();

        if (c.finishes) {
            ASSERT_TRUE(completes(8000ms));
            // The answers are matched in order: the lost one was line last - 2's (1-based), but the client
            // finds one missing only at the end. The range it names must hold the true line.
            const int from = lostFrom("log.answer_lost_finished");
            EXPECT_GE(from, 1);
            EXPECT_LE(from, last - 2) << "the range begins at or before the line whose answer was lost";
            EXPECT_EQ(kindOf(formatMessage("log.answer_lost_finished", std::to_string(from))), ConsoleKind::Error);
            EXPECT_EQ(stateOf(last), ProgramLineState::Unconfirmed) << "its answer never came";
            EXPECT_EQ(stateOf(last - 1), ProgramLineState::Processed);
            EXPECT_EQ(machine->receivedRealtime().find('!'), std::string::npos) << "no hold for a finished job";
        } else {
            ASSERT_TRUE(waitUntil([&] { return halted(); }, 8000ms));
            EXPECT_TRUE(logged(std::string(tr("log.stall_idle")) + " " +
                               formatMessage("log.stall_last_line", std::to_string(last))));
            expectHeldSafely();
            EXPECT_FALSE(client.canContinueInterruptedJob()) << "the answer is not accounted for";
        }
        EXPECT_EQ(machine->receivedLines(), program) << "every line reached the controller once";
        client.disconnect();
    }
}

// An answer lost where the next line waits for room the lost answer would have freed: the controller
// drains and idles with an empty buffer, the job halts saying so and continues from where it is.
TEST_F(LinkFault, AnswerLostMidJobLetsTheJobContinueFromWhereItIs) {
    vgrbl::Options options = testsupport::virtualMachine(50.0);
    options.settings = {{10, 3}};
    start(options);
    std::vector<std::string> program = spindleJob(20, false);
    program.push_back(testsupport::spacedOutMove("G1X3."));  // fits only with nothing in flight
    for (const std::string& line : spindleJob(10, true)) program.push_back(line);
    load(program);
    relay->damageAnswer(20, 0, 4);
    client.startJob();

    ASSERT_TRUE(waitUntil([&] { return halted(); }, 8000ms));
    EXPECT_EQ(client.jobInterruption().cause, InterruptionCause::AnswerLost);
    const int from = lostFrom("log.answer_lost_halted");
    EXPECT_GE(from, 1);
    EXPECT_LE(from, 20) << "the 20th answer was lost: the range must hold its line";
    EXPECT_EQ(stateOf(22), ProgramLineState::Unconfirmed);
    EXPECT_EQ(machine->receivedRealtime().find('!'), std::string::npos) << "an idle, drained machine needs no hold";
    ASSERT_TRUE(client.canContinueInterruptedJob());
    ASSERT_TRUE(client.continueInterruptedJob());
    ASSERT_TRUE(completes(8000ms));
    EXPECT_EQ(machine->receivedLines(), program) << "each line once, no preamble";
}

// A byte lost on the way to the controller: inside a line the controller rejects what is left of it;
// at its end the line runs into the next and the job stalls, held safely.
TEST_F(LinkFault, ByteLostOnTheWayToTheControllerHaltsAtThatLine) {
    start(testsupport::virtualMachine(50.0));
    std::vector<std::string> program = spindleJob(40, true);
    load(program);
    relay->damageLine(10, 3);  // "G1 X1 Y0.6" loses its "X": "G1 1 Y0.6"
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return halted(); }));
    EXPECT_EQ(stateOf(9), ProgramLineState::Error);
    ASSERT_GE(machine->receivedLines().size(), 10u);
    EXPECT_EQ(machine->receivedLines()[9], program[9].substr(0, 3) + program[9].substr(4));
    const std::vector<std::string> messages = testsupport::consoleMessages(client);
    const auto error = std::find_if(messages.begin(), messages.end(),
                                    [](const std::string& m) { return m.rfind("<< error:", 0) == 0; });
    ASSERT_NE(error, messages.end());
    EXPECT_EQ(kindOf(error->substr(3)), ConsoleKind::Error);
    stopAndAwaitGreeting();
    client.disconnect();

    start(testsupport::virtualMachine(50.0));
    program = spindleJob(40, false);
    program.push_back(testsupport::spacedOutMove("G1X2."));  // fits only once the line before is answered
    load(program);
    relay->damageLine(static_cast<long>(program.size()) - 1, vgrbl::LinkRelay::kLineFeed);
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return halted(); }, 8000ms));
    const int stalled = static_cast<int>(program.size()) - 2;
    EXPECT_TRUE(logged(std::string(tr("log.stall_idle")) + " " +
                       formatMessage("log.stall_last_line", std::to_string(stalled))));
    EXPECT_EQ(kindOf(std::string(tr("log.stall_idle")) + " " +
                     formatMessage("log.stall_last_line", std::to_string(stalled))),
              ConsoleKind::Error);
    EXPECT_EQ(stateOf(stalled), ProgramLineState::Unconfirmed);
    EXPECT_EQ(stateOf(stalled + 1), ProgramLineState::Pending);
    expectHeldSafely();
    EXPECT_EQ(machine->receivedLines().size(), program.size() - 2)
        << "the stalled line is no whole line at the controller, the last was never sent";
}

// A link that freezes and then delivers everything: 1.5 s passes unnoticed; 3 s halts the job, holds the
// machine and stops the spindle, and once every answer is in, the job continues from where it is: the
// controller receives each program line exactly once and no preamble.
TEST_F(LinkFault, FrozenLinkThatComesBackWithEveryAnswerContinuesWhereItStopped) {
    for (const auto freeze : {1500ms, 3000ms}) {
        SCOPED_TRACE(freeze.count());
        start(testsupport::virtualMachine(5.0));  // about 8 s of motion
        const std::vector<std::string> program = spindleJob(80, true);
        load(program);
        client.startJob();
        ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20; }));
        relay->freeze(freeze);

        if (freeze == 1500ms) {
            ASSERT_TRUE(completes(20000ms));
            EXPECT_FALSE(halted());
        } else {
            ASSERT_TRUE(waitUntil([&] { return halted(); }, 4000ms));
            const JobInterruption interruption = client.jobInterruption();
            EXPECT_EQ(interruption.cause, InterruptionCause::Stalled);
            EXPECT_GE(interruption.firstUnconfirmed, 20);
            expectHeldSafely();
            ASSERT_TRUE(waitUntil([&] { return client.canContinueInterruptedJob(); }))
                << "every answer came after all";
            for (int i = interruption.firstUnconfirmed; i <= interruption.lastUnconfirmed; ++i) {
                EXPECT_EQ(stateOf(i), ProgramLineState::Processed) << i;
            }
            ASSERT_TRUE(client.continueInterruptedJob());
            ASSERT_TRUE(completes(20000ms));
            const std::string realtime = machine->receivedRealtime();
            EXPECT_NE(realtime.find('~', realtime.find('\x9E')), std::string::npos)
                << "a cycle start restores the spindle";
        }
        EXPECT_EQ(machine->receivedLines(), program) << "each line once, no preamble";
        client.disconnect();
    }
}

// A controller that hangs while its reports go on saying Run at one position: halted within seconds.
TEST_F(LinkFault, ControllerFrozenInRunThatStillAnswersStatusQueriesHaltsTheJob) {
    start(testsupport::virtualMachine(1.0));
    load(spindleJob(200, true));
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20 && machine->stateText() == "Run"; }));
    machine->setFrozenInRun(true);
    const auto frozenAt = std::chrono::steady_clock::now();
    const std::size_t received = machine->receivedLines().size();

    ASSERT_TRUE(waitUntil([&] { return halted(); }, 6000ms));
    // The watchdog counts from the last movement it saw, which may come up to one status report (90 ms
    // apart while a job runs) before the freeze this test notes the time of.
    EXPECT_GE(std::chrono::steady_clock::now() - frozenAt, 3000ms - 100ms) << "a few seconds of evidence first";
    EXPECT_EQ(client.getStateText(), "Run");
    EXPECT_TRUE(logged(std::string(tr("log.stall_frozen")) + " " +
                       formatMessage("log.stall_last_line", std::to_string(client.jobInterruption().lastAcknowledgedLine + 1))));
    EXPECT_EQ(client.jobInterruption().cause, InterruptionCause::Stalled);
    EXPECT_FALSE(client.isControllerNotResponding()) << "it still answers";
    EXPECT_EQ(machine->receivedLines().size(), received) << "nothing reached the frozen controller";
    machine->setFrozenInRun(false);
    stopAndAwaitGreeting();
}
