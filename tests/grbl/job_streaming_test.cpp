// Jobs streamed end to end through the serial port to the virtual controller: completion, errors,
// alarms, stop, soft reset, pause and resume, program end, the laser-off start and a vanishing device.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"
#include "client_test_support.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::consoleHas;
using testsupport::makeProgram;
using testsupport::waitUntil;

namespace {

// Short moves, 16 or 17 bytes with their line feed, so that seven or eight are in flight at once.
std::vector<std::string> zigzag(int count) {
    std::vector<std::string> texts;
    char text[64];
    for (int i = 0; i < count; ++i) {
        // Both coordinates stay below 1, so each prints as one integer digit and three decimals,
        // which keeps every line the same length.
        std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f", (i % 97) * 0.01, (i % 89) * 0.01);
        texts.push_back(text);
    }
    // Only the first line carries a feed rate; G1 keeps it for the lines after. The vector must
    // hold at least one line, because front() needs an element.
    texts.front() += " F2000";
    return texts;
}

// Wraps the shared machine options with a time scale that speeds up machine time: at 20, a 10 mm
// move at F500 (1.2 s of machine time) takes about 60 ms. Tests that need to catch the machine
// mid-move pass small scales such as 5 or 20; the default of 1000 suits tests that look only at
// the outcome.
vgrbl::Options fastMachine(double timeScale = 1000.0) { return testsupport::virtualMachine(timeScale); }

class JobStreaming : public testsupport::ClientOnVirtualGrbl {
protected:
    bool jobRunning() {
        // Reads the flag under the controller's lock, as locked passes the lambda's result back.
        return locked([](CncController& c) { return c.jobRunning; });
    }

    bool completedOnce(double& seconds) {
        // A 50,000-line job round-trips thousands of times between two threads: beside busy cores each
        // round trip waits for its turn on a processor.
        return waitUntil([&] { return client.consumeJobCompletion(seconds); }, 120s);
    }
};

TEST_F(JobStreaming, LongProgramArrivesWholeInOrderWithoutOverflow) {
    vgrbl::VirtualGrbl machine(fastMachine());
    connectIdle(machine);
    const std::vector<std::string> program = zigzag(50000);
    load(program);
    client.startJob();
    // Asserted right after startJob, with no wait, because the start sets the flag before any line
    // is answered.
    ASSERT_TRUE(jobRunning());

    double seconds = 0;
    ASSERT_TRUE(completedOnce(seconds));
    EXPECT_GT(seconds, 0.0);
    // The completion has already been consumed, so a second call finds nothing.
    EXPECT_FALSE(client.consumeJobCompletion(seconds));

    EXPECT_EQ(machine.receivedLines(), program);
    const vgrbl::ReceiveCounters counters = machine.counters();
    EXPECT_EQ(counters.rxOverflows, 0);
    // With character counting the client sends a line only while it fits in the 127-byte buffer.
    // For example, a 23-byte first line plus six 17-byte lines fills 125 bytes; a seventh would
    // make 142. So the fill peaks no more than one line below 127.
    EXPECT_GE(counters.rxMaxFill, 127u - 17u);
    EXPECT_LE(counters.rxMaxFill, 127u);

    EXPECT_EQ(client.getLinesSent(), 50000);
    EXPECT_EQ(client.getLinesAcked(), 50000);
    // Every answered line gives back its bytes, so nothing stays counted once all 50,000 are
    // answered.
    EXPECT_EQ(client.getRxBytesInFlight(), 0);
    const std::vector<ProgramLine> lines = client.copyProgramLines();
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(),
                            [](const ProgramLine& l) { return l.state == ProgramLineState::Processed && l.response == "ok"; }));
    // The console stays within its cap even after 50,000 answers.
    EXPECT_LE(client.copyConsole().size(), kConsoleMaxEntries);
    locked([&](CncController& c) {
        // Completion clears every job flag, allLinesAcked included, so that canStartJob holds
        // again.
        EXPECT_FALSE(c.jobRunning || c.jobPaused || c.jobHalted || c.allLinesAcked);
        EXPECT_DOUBLE_EQ(c.lastJobDuration, seconds);
        return 0;
    });
    EXPECT_TRUE(client.canStartJob());
}

TEST_F(JobStreaming, CompletionWaitsForAnIdleReport) {
    // At scale 5 the two-second move lasts about 0.4 s, long enough to see every line answered
    // while the machine still reports Run.
    vgrbl::VirtualGrbl machine(fastMachine(5.0));
    connectIdle(machine);
    load({"G1 X0.1 F600", "G1 X20"});  // the last move takes about two seconds of machine time
    client.startJob();
    // Every line is answered while the machine still reports Run: the job is not complete yet.
    ASSERT_TRUE(waitUntil([&] {
        return locked([](CncController& c) { return c.allLinesAcked && c.baseState() == "Run"; });
    }));
    locked([](CncController& c) {
        EXPECT_TRUE(c.jobRunning);
        EXPECT_FALSE(c.jobCompleted);
        return 0;
    });
    double seconds = 0;
    ASSERT_TRUE(completedOnce(seconds));
    EXPECT_EQ(client.getStateText(), "Idle");
    EXPECT_FALSE(jobRunning());
}

TEST_F(JobStreaming, ProgramLineErrorHaltsTheJobUntilStop) {
    vgrbl::VirtualGrbl machine(fastMachine(50.0));
    connectIdle(machine);
    load(zigzag(200));
    machine.failLine(42, 20);
    client.startJob();
    const std::string stopped = "<< Stream stopped on GRBL error at file line 42: error:20";
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, stopped); }));
    // '!' is GRBL's feed hold byte, sent at once after the error so that the queued moves stop.
    EXPECT_TRUE(waitUntil([&] { return machine.receivedRealtime().find('!') != std::string::npos; }));
    locked([](CncController& c) {
        EXPECT_TRUE(c.jobHalted);
        EXPECT_FALSE(c.jobRunning);
        EXPECT_FALSE(c.jobPaused);
        EXPECT_EQ(c.programLines[41].state, ProgramLineState::Error);
        EXPECT_EQ(c.programLines[41].response, "error:20");
        EXPECT_EQ(c.programLines[40].state, ProgramLineState::Processed);
        return 0;
    });
    // The feed hold brings the machine to rest; nothing new is sent meanwhile.
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Hold:0"; }));
    const std::size_t sent = machine.receivedLines().size();
    // The client's count of sent lines matches what the machine received, so no line is lost or
    // counted twice while halted.
    EXPECT_EQ(static_cast<int>(sent), client.getLinesSent());
    EXPECT_LT(sent, 200u);

    client.startJob();
    // A halted job cannot be started again until it is stopped.
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_stream_error")));
    EXPECT_FALSE(jobRunning());

    client.stopJob();
    // stopJob sends Ctrl+X (0x18), the GRBL soft reset that clears the halt and the queues.
    EXPECT_TRUE(waitUntil([&] { return machine.receivedRealtime().find('\x18') != std::string::npos; }));
    locked([](CncController& c) {
        EXPECT_FALSE(c.jobHalted || c.jobRunning || c.jobPaused);
        EXPECT_TRUE(c.pipelineClearUnlocked());
        return 0;
    });
    // Held at rest: the reset raises no alarm and the machine is idle again.
    ASSERT_TRUE(waitUntil([&] { return client.canStartJob(); }));
    client.startJob();
    EXPECT_TRUE(jobRunning());
}

TEST_F(JobStreaming, AlarmDuringAJobHaltsAndPausesIt) {
    vgrbl::VirtualGrbl machine(fastMachine(20.0));
    connectIdle(machine);
    load(zigzag(3000));
    client.startJob();
    // Waiting for more than 20 answers puts the alarm in the middle of a running job.
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20; }));
    machine.raiseAlarm(1);
    ASSERT_TRUE(waitUntil([&] { return locked([](CncController& c) { return c.jobHalted; }); }));
    const int sent = client.getLinesSent();
    locked([](CncController& c) {
        EXPECT_FALSE(c.jobRunning);
        EXPECT_TRUE(c.jobPaused);
        EXPECT_EQ(c.baseState(), "Alarm");
        return 0;
    });
    EXPECT_TRUE(consoleHas(client, "<< ALARM:1"));
    client.startJob();
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_stream_error")));
    // The machine may hold lines beyond the answered ones, but after the alarm the client sends no
    // more.
    ASSERT_TRUE(machine.counters().linesReceived >= sent);
    EXPECT_EQ(client.getLinesSent(), sent);

    // A limit alarm needs a reset: stop ends the job and the controller greets again.
    client.stopJob();
    // After the reset the controller greets again with its unlock message, which ends the job on
    // the client's side.
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< [MSG:'$H'|'$X' to unlock]"); }));
    locked([](CncController& c) {
        EXPECT_FALSE(c.jobRunning || c.jobPaused || c.jobHalted || c.allLinesAcked || c.programEndSent);
        EXPECT_TRUE(c.inFlight.empty());
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Alarm"; }));
    // In Alarm only homing or unlocking is offered; jogging and starting a job are refused.
    EXPECT_TRUE(client.isReadyForHomeOrUnlock());
    EXPECT_FALSE(client.isReadyForJog());
    EXPECT_FALSE(client.canStartJob());
}

TEST_F(JobStreaming, AlarmWhileIdleStillAllowsHomeAndUnlock) {
    vgrbl::VirtualGrbl machine(fastMachine());
    connectIdle(machine);
    load(zigzag(10));
    // The alarm comes with a program loaded but no job started.
    machine.raiseAlarm(9);
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Alarm"; }));
    EXPECT_TRUE(client.isReadyForHomeOrUnlock());
    EXPECT_FALSE(client.isReadyForJog());
    EXPECT_FALSE(client.isReadyForMdi());
    EXPECT_FALSE(client.canStartJob());
    EXPECT_TRUE(client.isMotionActive());  // the alarm halted a job that may be stopped
}

TEST_F(JobStreaming, SoftResetDuringAJobStopsSendingAndClearsTheJob) {
    vgrbl::VirtualGrbl machine(fastMachine(20.0));
    connectIdle(machine);
    std::vector<std::string> program;
    // Alternating 10 mm moves at F500 keep the machine moving for the whole time the reset is
    // tried.
    for (int i = 0; i < 100; ++i) program.push_back(i % 2 ? "G1 X0" : "G1 X10 F500");  // 60 ms each
    load(program);
    client.startJob();
    // Waiting for Run makes the reset land during motion, which is why ALARM:3 follows.
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 2 && client.getStateText() == "Run"; }));
    client.softReset();
    // The count is taken right after the reset. It must not change afterwards, which shows that
    // sending stopped at once.
    const int sent = client.getLinesSent();
    EXPECT_TRUE(consoleHas(client, ">> Ctrl+X"));
    // Reset while moving: ALARM:3, then the welcome line, which clears the halt the alarm set.
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< ALARM:3"); }));
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< [MSG:'$H'|'$X' to unlock]"); }));
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Alarm"; }));
    locked([](CncController& c) {
        EXPECT_FALSE(c.jobRunning || c.jobPaused || c.jobHalted || c.allLinesAcked || c.programEndSent);
        EXPECT_TRUE(c.pipelineClearUnlocked());
        return 0;
    });
    EXPECT_EQ(client.getLinesSent(), sent);
    EXPECT_EQ(static_cast<int>(machine.receivedLines().size()), sent);
    EXPECT_TRUE(client.isReadyForHomeOrUnlock());
}

TEST_F(JobStreaming, ProgramEndStopsTheSendingOfLaterLines) {
    vgrbl::VirtualGrbl machine(fastMachine());
    connectIdle(machine);
    // M30 is the program end: the job completes there and the two moves after it stay pending.
    load({"G1 X1 F1000", "G1 Y1", "M30", "G1 X5", "G1 Y5"});
    client.startJob();
    double seconds = 0;
    ASSERT_TRUE(completedOnce(seconds));
    EXPECT_EQ(machine.receivedLines(), std::vector<std::string>({"G1 X1 F1000", "G1 Y1", "M30"}));
    const std::vector<ProgramLine> lines = client.copyProgramLines();
    EXPECT_EQ(lines[2].state, ProgramLineState::Processed);
    EXPECT_EQ(lines[3].state, ProgramLineState::Pending);
    // Only the three lines up to and including M30 count as sent.
    EXPECT_EQ(client.getLinesSent(), 3);
}

TEST_F(JobStreaming, PauseHoldsAtOnceAndResumeContinuesFromTheNextLine) {
    vgrbl::VirtualGrbl machine(fastMachine(20.0));
    connectIdle(machine);
    const std::vector<std::string> program = zigzag(400);
    load(program);
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 30; }));
    client.pauseJob();
    // pauseJob sets Hold at once, before the machine's report confirms it.
    EXPECT_EQ(client.getStateText(), "Hold");
    EXPECT_TRUE(waitUntil([&] { return machine.receivedRealtime().find('!') != std::string::npos; }));
    // The controller takes a resume only once the hold is complete (Hold:0), as GRBL does.
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Hold:0"; }));
    // Lines sent while held are counted so that resuming can be shown to send more.
    const int sentWhilePaused = client.getLinesSent();
    EXPECT_TRUE(client.canResume());
    EXPECT_FALSE(client.canStartJob());

    client.resumeJob();
    // resumeJob likewise shows Run at once, and the '~' cycle start follows on the wire.
    EXPECT_EQ(client.getStateText(), "Run");
    EXPECT_TRUE(waitUntil([&] { return machine.receivedRealtime().find('~') != std::string::npos; }));
    double seconds = 0;
    ASSERT_TRUE(completedOnce(seconds));
    EXPECT_GT(client.getLinesSent(), sentWhilePaused);
    // Pausing and resuming neither repeats nor skips a line.
    EXPECT_EQ(machine.receivedLines(), program);
}

TEST_F(JobStreaming, ALaserThatIsOnDelaysTheStartUntilItIsOff) {
    vgrbl::VirtualGrbl machine(fastMachine());
    connectIdle(machine);
    locked([](CncController& c) {
        // M4 S10 turns the laser on through an exclusive command, outside any job.
        c.queueExclusive("M4 S10\n");
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return client.isLaserOn(); }));
    load({"G1 X1 F1000", "G1 Y1"});
    machine.setAnswerDelay(300ms);  // the answer to M5 cannot come before the checks below
    client.startJob();
    EXPECT_FALSE(jobRunning());
    // The start is deferred: the client sends M5 and keeps this flag until the answer arrives.
    EXPECT_TRUE(locked([](CncController& c) { return c.startAfterLaserOff; }));
    machine.setAnswerDelay(0ms);
    double seconds = 0;
    ASSERT_TRUE(completedOnce(seconds));
    // M5 goes out before the first program line, so the program never starts with the laser on.
    EXPECT_EQ(machine.receivedLines(), std::vector<std::string>({"M4 S10", "M5", "G1 X1 F1000", "G1 Y1"}));
    EXPECT_FALSE(client.isLaserOn());
}

TEST_F(JobStreaming, ARejectedLaserOffDropsTheStart) {
    vgrbl::VirtualGrbl machine(fastMachine());
    connectIdle(machine);
    locked([](CncController& c) {
        c.queueExclusive("M4 S10\n");
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return client.isLaserOn(); }));
    load({"G1 X1 F1000"});
    // The controller answers the M5 with error:20.
    machine.failLine(1, 20);
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< " + formatMessage("log.blocking_command_failed", "error:20")); }));
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
    EXPECT_FALSE(jobRunning());
    // The rejected M5 leaves the laser on, so the deferred start is dropped and the flag below is
    // cleared.
    EXPECT_TRUE(client.isLaserOn());
    EXPECT_EQ(machine.receivedLines(), std::vector<std::string>({"M4 S10", "M5"}));
    EXPECT_FALSE(locked([](CncController& c) { return c.startAfterLaserOff; }));
}

// A line longer than the receive buffer would lose its tail: its comment goes before sending, and a
// line whose words alone are too long is refused before anything is sent, named by its line.
TEST_F(JobStreaming, AnOverlongLineIsCompactedOrRefusedBeforeStart) {
    vgrbl::Options options = fastMachine();
    options.baudPacing = true;  // GRBL takes the bytes in as a serial line delivers them
    vgrbl::VirtualGrbl machine(options);
    connectIdle(machine);
    // The comment pushes the line past the 127-byte buffer; stripping it leaves "G1 X2", which
    // fits.
    const std::string commented = "G1 X2 (" + std::string(140, 'c') + ")";
    // Its 147 characters are all words, so nothing can be stripped and the start is refused.
    const std::string overlong = "G1 X3 Y" + std::string(140, '1');
    load({"G1 X1 F1000", commented, "G1 X2.5", overlong, "G1 X4"});
    client.startJob();
    const std::string refused = "<< " + formatMessage("log.start_line_does_not_fit", "4");
    const std::vector<std::string> messages = testsupport::consoleMessages(client);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.rfind(refused, 0) == 0; }));
    // The refusal comes before anything is sent, so none of the fitting lines reach the machine.
    EXPECT_EQ(client.getLinesSent(), 0);

    load({"G1 X1 F1000", commented, "G1 X2.5", "G1 X4"});
    client.startJob();
    double seconds = 0;
    ASSERT_TRUE(completedOnce(seconds));
    EXPECT_EQ(machine.receivedLines(), (std::vector<std::string>{"G1 X1 F1000", "G1 X2", "G1 X2.5", "G1 X4"}));
    EXPECT_EQ(machine.counters().rxOverflows, 0);
}

TEST_F(JobStreaming, StartRefusalsComeInOrder) {
    // This start happens before any connection, which gives the first refusal in the order.
    client.startJob();
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_not_connected")));
    vgrbl::VirtualGrbl machine(fastMachine());
    connectIdle(machine);
    client.startJob();
    // Connected but with no program loaded.
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_no_gcode")));
    load({"G1 X1 F100"});
    locked([](CncController& c) {
        PendingCommand unanswered;
        unanswered.byteCount = 3;
        unanswered.text = "$G\n";
        // A fake unanswered "$G" holding 3 bytes makes the controller look as if it is waiting for
        // a response.
        c.inFlight.push_back(unanswered);
        c.rxBytesInFlight = 3;
        return 0;
    });
    client.startJob();
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_waiting_response")));
    locked([](CncController& c) {
        // Clearing the queues removes the fake command, so the next refusal comes from the jog
        // state instead.
        c.clearQueues();
        // 1000 mm at 50 mm/min is 20 minutes of machine time, about 1.2 s at scale 1000.
        c.streamQueue.push_back("$J=G91 X1000 F50\n");  // over a second of jogging: long enough to be seen on a busy machine
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] {
        return locked([](CncController& c) { return c.pipelineClearUnlocked() && c.stateText == "Jog"; });
    }));
    client.startJob();
    EXPECT_TRUE(consoleHas(client, "<< " + formatMessage("log.start_not_idle", "Jog")));
    // The start is allowed only once the jog has ended and the machine is idle.
    ASSERT_TRUE(waitUntil([&] { return client.canStartJob(); }));
    client.startJob();
    // The second start finds the first job running.
    client.startJob();
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_already_running")));
    client.pauseJob();
    // Once paused, the job refuses a start with its own message.
    client.startJob();
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_paused")));
}

TEST_F(JobStreaming, RemainingTimeFollowsTheAnsweredLines) {
    vgrbl::VirtualGrbl machine(fastMachine());
    connectIdle(machine);
    // With no program loaded, nothing remains.
    EXPECT_EQ(client.remainingSeconds(), 0.0);
    locked([](CncController& c) {
        c.programLines = makeProgram({"G1 X1 F1000", "G1 X2", "G1 X3"});
        c.programLines[0].cumulativeSeconds = 1.0;
        c.programLines[1].cumulativeSeconds = 2.5;
        c.programLines[2].cumulativeSeconds = 4.0;
        c.estimatedTotalSeconds = 4.0;
        return 0;
    });
    // Before any line is answered, the estimate is the whole total of 4.0 s.
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), 4.0);
    client.startJob();
    double seconds = 0;
    ASSERT_TRUE(completedOnce(seconds));
    // Completion brings the estimate down to zero.
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), 0.0);
    locked([](CncController& c) {
        c.linesAcked = 1;
        return 0;
    });
    // With one line answered, the remaining time is the total minus that line's cumulative time:
    // 4.0 − 1.0 = 3.0.
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), 3.0);
}

}  // namespace

// While a job streams, position is asked for often enough to change ten times a second; a held job is
// asked at the idle pace. Rates are counted over a second or more, so a slow cycle on a busy machine
// does not decide them.
TEST(StatusPolling, FasterWhileAJobMovesThanWhileItIsHeld) {
    // Scale 1 runs the machine in real time, so the rates measured are real rates.
    vgrbl::VirtualGrbl machine(fastMachine(1.0));
    // The test builds its own controller with the default worker timing, outside the fixture, and
    // so takes stateMutex itself below.
    CncController client{WorkerTiming{}};
    ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
    ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
    std::vector<std::string> texts;
    // Each 10 mm move at F100 lasts six seconds, so the job is still moving through the whole
    // first measurement.
    for (int i = 0; i < 400; ++i) texts.push_back(i % 2 ? "G1 X0" : "G1 X10 F100");
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.programLines = makeProgram(texts);
    }
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.statusSnapshot().stateText == "Run"; }));

    const auto queriesPerSecond = [&] {
        // Clearing the record lets the count start from this point, not from the connection.
        machine.clearRecord();
        const auto start = std::chrono::steady_clock::now();
        // The predicate waits on time alone, so this holds for at least 1.5 s. The 3 s limit only
        // bounds a stalled wait.
        waitUntil([&] { return std::chrono::steady_clock::now() - start >= 1500ms; }, 3s);
        const std::string bytes = machine.receivedRealtime();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // '?' is GRBL's status query byte. Dividing by the real elapsed time keeps a long wait
        // from raising the rate.
        return double(std::count(bytes.begin(), bytes.end(), '?')) / seconds;
    };
    const double moving = queriesPerSecond();
    client.pauseJob();
    ASSERT_TRUE(waitUntil([&] { return client.statusSnapshot().stateText == "Hold:0"; }));
    const double held = queriesPerSecond();
    // At least 8 a second while moving, against the target of ten, leaves room for slow cycles.
    EXPECT_GE(moving, 8.0) << "status queries a second while the job moves";
    EXPECT_LE(held, 6.0) << "status queries a second while the job is held";
    client.stopJob();
    client.disconnect();
}
