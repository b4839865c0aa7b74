// The dry run through GRBL's check mode: every error found with its line and GRBL's text, nothing
// moves, check mode is left and the connection kept; refusals, and a stop in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// 10,000 lines: rapids first (no feed set yet), then feed moves; `wrong` puts lines in at given indices.
std::vector<std::string> checkedFile(const std::vector<std::pair<int, std::string>>& wrong) {
    // The feed is first set at index 3, so any G1 placed at index 2 runs with no feed rate; this
    // is what the first planted error relies on.
    std::vector<std::string> lines = {"G21 G90", "G0 X1 Y1 Z2", "G0 X2 Y2", "G1 X0 Y0 Z-1 F1000"};
    char text[64];
    for (int i = 0; lines.size() < 10000; ++i) {
        // X cycles 0–8.8 and Y 0–9.6 in steps of 0.1, using periods 89 and 97 so that the points
        // keep changing.
        std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f", (i % 89) * 0.1, (i % 97) * 0.1);
        lines.push_back(text);
    }
    // Each `wrong` entry replaces the line at its zero-based index, so the file stays exactly
    // 10,000 lines.
    for (const auto& [index, line] : wrong) lines[index] = line;
    return lines;
}

class DryRun : public testsupport::ClientOnVirtualGrbl {
protected:
    // Sixty seconds is enough for the check to finish; the wait ends as soon as the dry run is no
    // longer active.
    bool finished() {
        return waitUntil([&] { return !client.isDryRunActive(); }, 60s);
    }
};

}  // namespace

TEST_F(DryRun, TenThousandLinesReportExactlyTheWrongOnesAndNothingMoves) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(50.0));
    connectIdle(machine);
    // Moving off zero first lets the position comparison after the check expose any motion.
    client.sendMdi("G0 X3 Y4");
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle() && machine.stateText() == "Idle"; }));
    const vgrbl::Vec3 before = machine.machinePosition();
    const std::vector<std::string> program =
        checkedFile({{2, "G1 X1 Y1"}, {4999, "G5 X1"}, {7999, "G1 X1 Q5"}});  // no feed yet; G5; a Q word
    load(program);
    // Clearing the record here means receivedLines holds only what the dry run sent.
    machine.clearRecord();

    ASSERT_TRUE(client.canDryRun());
    ASSERT_TRUE(client.startDryRun());
    ASSERT_TRUE(finished());
    const DryRunRecord result = client.dryRunSnapshot();
    EXPECT_EQ(result.status, DryRunStatus::Completed) << result.failure;
    EXPECT_EQ(result.lineCount, 10000);
    EXPECT_EQ(result.linesChecked, 10000);
    ASSERT_EQ(result.errors.size(), 3u);
    // Error line indices are zero-based and match the indices given to checkedFile.
    const int lines[] = {2, 4999, 7999};
    const int codes[] = {22, 20, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(result.errors[i].lineIndex, lines[i]);
        EXPECT_EQ(result.errors[i].code, codes[i]);
        EXPECT_EQ(result.errors[i].answer, "error:" + std::to_string(codes[i]));
        EXPECT_EQ(result.errors[i].text, tr(("grbl_error." + std::to_string(codes[i])).c_str()));
    }
    EXPECT_EQ(result.errors[0].text, "Feed rate has not yet been set or is undefined.");
    EXPECT_TRUE(logged(formatMessage("dry_run.errors_found", "3")));

    // The controller must receive "$C" to enter check mode, every program line in order and
    // unchanged, and "$C" again to leave it; anything extra fails the comparison.
    std::vector<std::string> expected = {"$C"};
    expected.insert(expected.end(), program.begin(), program.end());
    expected.push_back("$C");
    EXPECT_EQ(machine.receivedLines(), expected);
    EXPECT_EQ(machine.machinePosition(), before) << "no motion";
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(waitUntil([&] { return machine.stateText() == "Idle" && client.isReadyIdle(); })) << "out of check mode";
    EXPECT_TRUE(logged("[MSG:Disabled]\nok"));
    locked([](CncController& c) {
        EXPECT_EQ(c.programLines[2].state, ProgramLineState::Pending) << "the job's marks are left alone";
        return 0;
    });

    client.clearDryRun();
    EXPECT_EQ(client.dryRunSnapshot().status, DryRunStatus::None);
}

TEST_F(DryRun, CleanFileReportsNoErrors) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(50.0));
    connectIdle(machine);
    load(checkedFile({}));
    ASSERT_TRUE(client.startDryRun());
    ASSERT_TRUE(finished());
    const DryRunRecord result = client.dryRunSnapshot();
    EXPECT_EQ(result.status, DryRunStatus::Completed);
    EXPECT_TRUE(result.errors.empty());
    // The elapsed time is recorded even when no error is found.
    EXPECT_GT(result.seconds, 0.0);
    EXPECT_TRUE(logged(formatMessage("dry_run.no_errors", "10000")));
    // The no-errors message fills its single %s with the line count, giving "No errors in 10000
    // lines".
    EXPECT_EQ(tr("dry_run.no_errors"), std::string("No errors in %s lines"));
}

TEST_F(DryRun, OnlyWhenIdleWithoutAJobAndEverythingElseWaitsWhileItRuns) {
    vgrbl::Options options = testsupport::virtualMachine(50.0);
    // The slowed link keeps the dry run in progress long enough for the checks made while it is
    // still running.
    options.baudPacing = true;  // about a second per thousand lines
    vgrbl::VirtualGrbl machine(options);
    // Before connecting, the request is refused and the skip is logged.
    EXPECT_FALSE(client.startDryRun());
    EXPECT_TRUE(logged(tr("log.dry_run_skipped")));
    connectIdle(machine);
    EXPECT_FALSE(client.canDryRun()) << "no program";
    load(checkedFile({}));
    client.startJob();
    // Once a job has started streaming, a dry run is refused.
    EXPECT_FALSE(client.startDryRun()) << "a job is loaded into the stream";
    stopAndAwaitGreeting();
    if (client.getStateText() == "Alarm") client.unlock();  // reset while the first move ran
    ASSERT_TRUE(waitUntil([&] { return client.canDryRun(); }));

    machine.clearRecord();
    ASSERT_TRUE(client.startDryRun());
    // More than 200 lines checked means the dry run is well under way, not just starting or
    // finishing.
    ASSERT_TRUE(waitUntil([&] { return client.dryRunSnapshot().linesChecked > 200; }));
    EXPECT_EQ(machine.stateText(), "Check");
    // While the check runs, every readiness and permission query reports false, and only Stop
    // remains available.
    EXPECT_FALSE(client.isReadyIdle() || client.canStartJob() || client.isReadyForMdi() || client.isReadyForJog() ||
                 client.canLoadProgram() || client.canDryRun() || client.canResumeFromLine());
    EXPECT_TRUE(client.isMotionActive()) << "Stop is the way out";
    client.startJob();
    EXPECT_TRUE(logged(tr("log.start_waiting_response")));

    // Stopping resets the controller, so the record ends as Failed with the stopped-by-reset text
    // rather than as Completed.
    client.stopJob();
    const DryRunRecord result = client.dryRunSnapshot();
    EXPECT_EQ(result.status, DryRunStatus::Failed);
    EXPECT_EQ(result.failure, tr("dry_run.stopped_reset"));
    EXPECT_TRUE(waitUntil([&] { return machine.stateText() == "Idle" && client.isReadyIdle(); }));
    const std::vector<vgrbl::ReceivedItem> items = machine.received();
    // 0x18 is the reset byte, the same one the console shows as "Ctrl+X".
    const auto reset = std::find_if(items.begin(), items.end(), [](const vgrbl::ReceivedItem& i) { return i.text == "\x18"; });
    ASSERT_NE(reset, items.end());
    // From the reset onward only realtime bytes may reach the controller; any line sent after it
    // would fail here.
    EXPECT_TRUE(std::none_of(reset, items.end(), [](const vgrbl::ReceivedItem& i) { return !i.realtime; }))
        << "no line is sent once the controller is out of check mode";
}
