// Overrides, the dry run and resuming from a line, clicked through the Studio screen against the
// virtual controller.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui_preferences.h"
#include "studio_fixture.h"

namespace {

class StudioJobTools : public uitest::StudioTest {
protected:
    explicit StudioJobTools(vgrbl::Options options = uitest::studioMachine()) : StudioTest(std::move(options)) {
        // The preflight warning is switched off so Start begins the job at once. The preference is
        // global, so the destructor sets it back to true for the tests that follow.
        uiPreferences().preflightWarning = false;
    }
    ~StudioJobTools() override { uiPreferences().preflightWarning = true; }

    // Writes the text to a file of that name and opens it as the loaded program. Two frames let
    // the screen pick up the new program before the test clicks anything.
    void load(const std::string& name, const std::string& text) {
        ASSERT_TRUE(openProgramFile(controller, writeProgram(name, text), recentFiles()));
        bench.frames(2);
    }
    static std::string moves(int count) {
        std::string text = "G90 G21\n";
        for (int i = 0; i < count; ++i) text += "G1 X" + std::to_string(i % 20) + " Y" + std::to_string(i % 13) + " F600\n";
        return text;
    }
};

TEST_F(StudioJobTools, FeedOverrideStepsGoOutInOrderAndTheScreenShowsTheReportedValue) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("studio_feed_plus10"); }));
    EXPECT_EQ(label("studio_feed_reset"), "100%");
    load("slow.nc", moves(200));
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isRunning(); }));
    // Marks where the realtime record stood, so the comparison sees just the bytes the four clicks
    // send.
    const std::size_t before = grbl.receivedRealtime().size();
    for (const char* id : {"studio_feed_plus10", "studio_feed_plus10", "studio_feed_plus10", "studio_feed_minus1"}) {
        bench.click(id);
    }
    // 100 + 10 + 10 + 10 - 1 gives 129. The label only reaches it once the controller reports that
    // value.
    ASSERT_TRUE(bench.framesUntil([&] { return label("studio_feed_reset") == "129%"; }))
        << "the value shown is the controller's report";
    std::string sent = grbl.receivedRealtime().substr(before);
    // Status queries ('?') are interleaved with the override bytes and are dropped first. What is
    // left must be one byte per click, in click order.
    sent.erase(std::remove(sent.begin(), sent.end(), '?'), sent.end());
    EXPECT_EQ(sent, std::string("\x91\x91\x91\x94"));

    bench.click("studio_rapid_50");
    bench.click("studio_spindle_minus10");
    ASSERT_TRUE(bench.framesUntil([&] { return label("studio_spindle_reset") == "90%"; }));
    bench.click("studio_feed_reset");
    ASSERT_TRUE(bench.framesUntil([&] { return label("studio_feed_reset") == "100%"; }));
    // No label is checked for the rapid override. By now the reports that moved the spindle and
    // feed labels have arrived, so the snapshot already carries the 50.
    EXPECT_EQ(controller.statusSnapshot().rapidOverride, 50);
    bench.click("studio_stop");
}

// The same fixture on a machine without variable spindle. Feed and rapid overrides stay usable and
// only the spindle buttons are disabled.
class StudioWithoutVariableSpindle : public StudioJobTools {
protected:
    // Static so the options can be built before the base fixture is constructed.
    static vgrbl::Options options() {
        vgrbl::Options o = uitest::studioMachine();
        o.variableSpindle = false;
        return o;
    }
    StudioWithoutVariableSpindle() : StudioJobTools(options()) {}
};

TEST_F(StudioWithoutVariableSpindle, TheSpindleOverrideIsDisabledWithItsReason) {
    EXPECT_FALSE(enabled("studio_feed_plus10")) << "unknown before connecting";
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("studio_feed_plus10"); }));
    EXPECT_FALSE(enabled("studio_spindle_plus10"));
    EXPECT_TRUE(enabled("studio_rapid_25"));
}

TEST_F(StudioJobTools, CheckFileReportsTheWrongLinesAndJumpsToThem) {
    ASSERT_TRUE(connectThroughScreen());
    std::string text = moves(300);
    text += "G5 X1\nG1 X2\n";  // G5 is not GRBL's; the next line is fine
    load("faulty.nc", text);
    clickEnabled("studio_check_file");
    // The dry run gets up to 15 seconds of frames. The close button shows the result dialog is
    // open, and one more frame lays out its contents.
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("dry_run_close"); }, 15.0));
    bench.frame();
    EXPECT_EQ(label("DryRunSummary"), formatMessage("dry_run.errors_found", "1"));
    ASSERT_TRUE(bench.has("DryRunError302"));
    bench.click("DryRunError302");
    bench.frames(2);
    EXPECT_TRUE(bench.has("StudioQueueRow302")) << "the queue shows the wrong line";
    bench.click("dry_run_close");
    // Closing the dialog must take the controller out of check mode back to Idle while staying
    // connected.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle(); }, 10.0));
    EXPECT_EQ(controller.getStateText(), "Idle") << "out of check mode";
    EXPECT_TRUE(controller.isConnected());

    load("clean.nc", moves(50));
    clickEnabled("studio_check_file");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("dry_run_close"); }, 15.0));
    bench.frame();
    // moves(50) has 51 lines, all counted as checked.
    EXPECT_EQ(label("DryRunSummary"), formatMessage("dry_run.no_errors", "51"));
    bench.click("dry_run_close");
}

TEST_F(StudioJobTools, AStoppedJobResumesFromTheProposedLineAfterTheOperatorConfirms) {
    ASSERT_TRUE(connectThroughScreen());
    load("resume.nc", moves(400));
    EXPECT_FALSE(enabled("studio_resume_from")) << "nothing to resume before a run";
    bench.click("StudioStart");
    // Stopping after more than 150 acknowledged lines leaves the resume point well inside the
    // 401-line program.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getLinesAcked() > 150; }, 10.0));
    bench.click("studio_stop");
    // Stopping mid-job leaves this controller in Alarm. Unlock returns it to idle before a resume
    // is offered.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getStateText() == "Alarm"; }, 10.0));
    clickEnabled("studio_unlock");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle(); }, 10.0));

    const int proposed = controller.proposedResumeLine();
    ASSERT_GT(proposed, 100);
    clickEnabled("studio_resume_from");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("resume_confirm"); }));
    bench.frame();
    EXPECT_EQ(label("##ResumeLine"), "") << "an input: its value is in the dialog state";
    EXPECT_TRUE(bench.has("ResumePreambleLine"));
    // The record is cleared so that any line sent while the dialog is open would show up.
    grbl.clearRecord();
    bench.frames(5);
    EXPECT_TRUE(receivedLines().empty()) << "nothing is sent before the confirmation";
    bench.click("resume_confirm");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 20.0));
    const std::vector<std::string> lines = receivedLines();
    const std::vector<ProgramLine> program = controller.copyProgramLines();
    // The received lines may begin with a preamble, so only the tail is compared. With 401 program
    // lines and proposed = 160, the last 241 received lines must equal program[160] to
    // program[400].
    ASSERT_GE(lines.size(), program.size() - static_cast<std::size_t>(proposed));
    const std::vector<std::string> tail(lines.end() - static_cast<long>(program.size() - proposed), lines.end());
    for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(tail[i], program[proposed + i].text) << i;
}

}  // namespace
