// Only what the controller can take goes out, only what it really said comes in: lines compacted and
// refused by their file line when they cannot fit, a dry run that cannot wait for ever, greetings only
// at a line's start, reports that cannot be right dropped, and error:7 at boot explained.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"
#include "grbl/controller_line.h"
#include "support/scoped_env.h"

using namespace std::chrono_literals;
using testsupport::consoleMessages;
using testsupport::waitUntil;

namespace {

// A pcb2gcode-style line: a move and a long trailing comment, 146 bytes with its line end.
const std::string kLongCommentLine =
    "G01 X12.3456 Y7.8901 F200 ( pcb2gcode: mill the board outline, pass 1 of 2, keep the tool down "
    "and the feed low where the copper is thick )";

// 300 lines of glued CAM output with the long comment line every 25 lines.
std::vector<std::string> millingProgram() {
    std::vector<std::string> lines = {"G21G90", "G0X0Y0", "M3S1000"};
    char text[64];
    for (int i = 0; lines.size() < 300; ++i) {
        if (i % 25 == 0) {
            lines.push_back(kLongCommentLine);
            continue;
        }
        std::snprintf(text, sizeof text, "G1X%.2fY%.2fF600", (i % 40) * 0.25, (i % 13) * 0.5);
        lines.push_back(text);
    }
    return lines;
}

vgrbl::Options networkBoard(vgrbl::Firmware firmware) {
    vgrbl::Options options = testsupport::virtualMachine(1e4);
    options.tcpPort = 0;
    options.firmware = firmware;
    return options;
}

class StrictLink : public testsupport::ClientOnVirtualGrbl {
protected:
    void TearDown() override {
        if (HasFailure()) testsupport::printConsoleTail(client, 40);
    }

    int consoleCount(const std::string& part) {
        int count = 0;
        for (const std::string& message : consoleMessages(client)) count += message.find(part) != std::string::npos;
        return count;
    }

    bool completes() {
        double seconds = 0;
        return waitUntil([&] { return client.consumeJobCompletion(seconds); }, 120s);
    }

    bool dryRunEnds() { return waitUntil([&] { return !client.isDryRunActive(); }, 120s); }
};

}  // namespace

// Over a network link nothing paces the bytes: a line past the 128-byte window would lose its tail.
// Comments go before sending (grblHAL keeps its "(MSG, ...)"), so the job and the dry run both finish.
TEST_F(StrictLink, ALongCommentLineStreamsWholeOverANetworkLinkAndPassesTheDryRun) {
    const struct {
        vgrbl::Firmware firmware;
        std::string extra;     // a line added to the program
        std::string extraSent; // as it reaches the controller
    } cases[] = {
        {vgrbl::Firmware::Grbl, "G0 Z5 (MSG, change to the 1 mm end mill) ; then go on", "G0 Z5"},
        {vgrbl::Firmware::GrblHal, "G0 Z5 (MSG, change to the 1 mm end mill) ; then go on",
         "G0 Z5 (MSG, change to the 1 mm end mill)"},
    };
    for (const auto& c : cases) {
        vgrbl::VirtualGrbl machine(networkBoard(c.firmware));
        connectIdle(machine);
        std::vector<std::string> program = millingProgram();
        program.push_back(c.extra);
        load(program);
        std::vector<std::string> expected;
        for (const std::string& line : program) {
            if (line == kLongCommentLine) expected.push_back("G01 X12.3456 Y7.8901 F200");
            else if (line == c.extra) expected.push_back(c.extraSent);
            else expected.push_back(line);
        }

        client.startJob();
        ASSERT_TRUE(completes());
        EXPECT_EQ(machine.receivedLines(), expected);
        EXPECT_EQ(machine.counters().rxOverflows, 0u);
        EXPECT_EQ(consoleCount("probably lost"), 0);

        machine.clearRecord();
        ASSERT_TRUE(client.startDryRun());
        ASSERT_TRUE(dryRunEnds());
        const DryRunRecord result = client.dryRunSnapshot();
        EXPECT_EQ(result.status, DryRunStatus::Completed) << result.failure;
        EXPECT_TRUE(result.errors.empty());
        EXPECT_EQ(machine.counters().rxOverflows, 0u);
        ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
        client.disconnect();
    }
}

// A line whose words alone overflow GRBL's 80-byte line buffer: named by its line in the file, refused
// before Start, listed (not sent) by the dry run, which checks the rest; MDI refuses such a line too.
TEST_F(StrictLink, ALineTooLongForTheControllerIsRefusedByItsFileLine) {
    testsupport::TempDir temp;
    const std::string path = temp.file("long.nc");
    // 80 characters without blanks and the comment; GRBL keeps 79.
    const std::string tooLong = "G1 X1.000000000000 Y2.000000000000 Z-0.100000000000 F100.0000000000 S10000.00000000 M3 (deep)";
    std::ofstream(path, std::ios::binary) << "%\n(header)\n\nG21 G90\r\nG1 X1 Y1 F500\n" << tooLong << "\nM30\n";
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(1e3));
    connectIdle(machine);
    ASSERT_TRUE(client.loadProgram(path));
    const std::string problem = lineRoomProblem(lineForController(tooLong, ControllerLineRoom()), ControllerLineRoom());
    ASSERT_FALSE(problem.empty());

    client.startJob();
    EXPECT_TRUE(logged(formatMessage("log.start_line_does_not_fit", "6") + " " + problem));
    EXPECT_EQ(client.getLinesSent(), 0);

    ASSERT_TRUE(client.startDryRun());
    ASSERT_TRUE(dryRunEnds());
    const DryRunRecord result = client.dryRunSnapshot();
    EXPECT_EQ(result.status, DryRunStatus::Completed) << result.failure;
    EXPECT_EQ(result.linesChecked, 4);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].lineIndex, 2);
    EXPECT_EQ(result.errors[0].code, 11);
    EXPECT_EQ(result.errors[0].text, problem);
    EXPECT_EQ(machine.receivedLines(), (std::vector<std::string>{"$C", "G21 G90", "G1 X1 Y1 F500", "M30", "$C"}));

    ASSERT_TRUE(waitUntil([&] { return testsupport::greetedSinceReset(client) || client.isReadyIdle(); }));
    ASSERT_TRUE(waitUntil([&] { return client.isReadyForMdi(); }));
    machine.clearRecord();
    client.sendMdi(tooLong);
    EXPECT_TRUE(logged(formatMessage("log.line_not_sent", problem)));
    client.sendMdi("G0 X1 (to the corner)");
    const auto sent = [&](const std::string& line) {
        const std::vector<std::string> received = machine.receivedLines();
        return std::find(received.begin(), received.end(), line) != received.end();
    };
    EXPECT_TRUE(waitUntil([&] { return sent("G0 X1"); }));
    EXPECT_FALSE(sent(tooLong));
}

// Lines beyond the longest a program keeps are cut at load, named, and stop the program from starting.
TEST_F(StrictLink, ALineCutAtLoadIsNamedAndTheProgramCannotStart) {
    testsupport::TempDir temp;
    const std::string path = temp.file("huge.nc");
    std::ofstream(path, std::ios::binary) << "G21\n\nG1 X1 F100 (" << std::string(3 << 20, 'x') << ")\nM30\n";
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(1e3));
    connectIdle(machine);
    ASSERT_TRUE(client.loadProgram(path));
    EXPECT_TRUE(logged(formatMessage("log.line_cut_at_load", "3")));
    const std::vector<ProgramLine> lines = client.copyProgramLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text.size(), kMaxProgramLineBytes);
    EXPECT_EQ(lines[1].state, ProgramLineState::Error);
    client.startJob();
    EXPECT_TRUE(logged(formatMessage("log.start_line_cut", "3")));
    EXPECT_EQ(client.getLinesSent(), 0);
}

// In check mode every line is answered at once: a line whose end was lost on the link ends the dry run
// with a message naming the line it waited on, instead of "Running" for ever.
TEST(StrictLinkDryRun, ALostLineEndEndsTheRunNamingTheLineItWaitedOn) {
    WorkerTiming timing = testsupport::fastTiming();
    timing.dryRunAnswerWait = 1500ms;
    CncController client(timing);
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(1e3));
    ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
    ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
    std::vector<std::string> program;
    for (int i = 0; i < 50; ++i) program.push_back("G0 X" + std::to_string(i));
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.programLines = testsupport::makeProgram(program);
    }
    machine.dropLineByte(11);  // "$C" is the first line: the tenth program line loses its line feed
    ASSERT_TRUE(client.startDryRun());
    ASSERT_TRUE(waitUntil([&] { return !client.isDryRunActive(); }, 60s));
    const DryRunRecord result = client.dryRunSnapshot();
    EXPECT_EQ(result.status, DryRunStatus::Failed);
    // Two lines ran into one, so the client still waits for the last line's answer.
    EXPECT_EQ(result.failure, formatMessage("dry_run.no_answer", formatMessage("dry_run.file_line", "50")));
}

// Only a line that begins with a firmware's greeting is a reset; messages that merely name one are not.
TEST_F(StrictLink, MessagesThatNameAFirmwareDoNotResetAJob) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(200.0));
    connectIdle(machine);
    load(millingProgram());
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20; }));
    machine.say("[MSG:Switch to the Grbl bit]\r\n[VER:1.1h.20190830:My Grbl router]\r\nGrbl is ready\r\n");
    ASSERT_TRUE(completes());
    EXPECT_EQ(client.jobInterruption().cause, InterruptionCause::None);
    EXPECT_EQ(consoleCount("[MSG:Switch to the Grbl bit]"), 1);
    EXPECT_EQ(consoleCount(formatMessage("log.response_without_command", "")), 0);
    EXPECT_EQ(client.getLinesAcked(), 300);
}

// Reports a noisy link or a hostile peer sends never reach the screen; the noise, and text cut at the
// longest line, are each said once per connection.
TEST_F(StrictLink, ReportsThatCannotBeRightAreDroppedAndSaidOncePerConnection) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(50.0));
    connectIdle(machine);
    const std::string noiseNote =
        formatMessage("log.status_noise", locked([](CncController& c) { return c.linkDescription; }));
    const char* const hostile[] = {
        "<Idle|MPos:inf,0.000,0.000|FS:0,0>\r\n", "<Idle|WPos:-nan,0.000,0.000>\r\n",
        "<Idle|MPos:1e308,0,0>\r\n",               "<Idle|MPos:0x1p3,0,0>\r\n",
        "<Run|Ov:-1,100,100>\r\n",                 "<Run|Ov:2147483647,100,100>\r\n",
        "<\x93\xfe|\x01\x02>\r\n",                 "<Idle|MPos:0.000,0.000,0.000|F",
    };
    for (int connection = 0; connection < 2; ++connection) {
        for (const char* report : hostile) {
            machine.say(report);
            machine.say(std::string(5000, 'A') + "\r\n");
            const std::uint64_t taken = locked([](CncController& c) { return c.statusReportsTaken; });
            ASSERT_TRUE(waitUntil([&] { return locked([](CncController& c) { return c.statusReportsTaken; }) > taken + 1; }));
            const StatusReport shown = client.statusSnapshot();
            for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(std::isfinite(shown.workPos[axis])) << report;
            EXPECT_EQ(shown.stateText, "Idle") << report;
            EXPECT_EQ(shown.feedOverride, 100) << report;
        }
        EXPECT_EQ(consoleCount(noiseNote), connection + 1);
        EXPECT_EQ(consoleCount("4096"), connection + 1);
        client.disconnect();
        connectIdle(machine);
    }
}

// GRBL 1.1h with a blank settings memory says error:7, restores and lists its defaults, then greets.
TEST_F(StrictLink, ErrorSevenAtBootIsExplainedAsSettingsRestoredToDefaults) {
    vgrbl::Options options = testsupport::virtualMachine(50.0);
    options.blankSettingsMemory = true;
    vgrbl::VirtualGrbl machine(options);
    connectIdle(machine);
    EXPECT_TRUE(logged(tr("log.settings_restored_defaults")));
    EXPECT_EQ(consoleCount("partial line"), 0);
    EXPECT_EQ(consoleCount(formatMessage("log.response_without_command", "")), 0);
}
