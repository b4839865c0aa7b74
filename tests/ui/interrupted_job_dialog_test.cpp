// The interrupted-job dialog clicked through the Studio screen: a hang-up mid-job and the controller
// back under another device name, a controller that resets itself mid-job; the dialog's facts,
// reconnecting, and the resume that finishes the job.
#include <gtest/gtest.h>

#include <algorithm>

#include "grbl/client_test_support.h"
#include "interrupted_job_fixture.h"

namespace {

// Adds a check of what the controller received after a resume to the relay-based interrupted-job
// screen.
class InterruptedJobDialog : public uitest::InterruptedJobScreen {
protected:
    // The controller received the program from `first` on, after the preamble, to its end.
    void expectProgramFrom(int first) {
        // The last tailSize received lines must equal program lines first to the end; anything
        // received before that tail is not checked. For a 304-line program and first 100, the last
        // 204 received lines must be program[100] to program[303].
        const std::vector<std::string> lines = receivedLines();
        const std::vector<ProgramLine> program = controller.copyProgramLines();
        const std::size_t tailSize = program.size() - static_cast<std::size_t>(first);
        ASSERT_GE(lines.size(), tailSize);
        for (std::size_t i = 0; i < tailSize; ++i) {
            EXPECT_EQ(lines[lines.size() - tailSize + i], program[first + i].text) << i;
        }
    }
};

TEST_F(InterruptedJobDialog, HangUpMidJobReconnectsUnderAnotherDeviceNameAndResumesFromTheProposedLine) {
    ASSERT_TRUE(connectThroughScreen());
    // Kept because once the cable is pulled the dialog must name this first device while it waits.
    const std::string firstDevice = relay->devicePath();
    ASSERT_TRUE(startJob(300));
    pullTheCable();

    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("interrupted_close"); }, 5.0));
    const JobInterruption record = controller.jobInterruption();
    EXPECT_EQ(label("InterruptedJobCause"), tr("interrupt.cause_link_lost"));
    // The record's line indices are shown plus one; a firstUnconfirmed of 61 is displayed as 62.
    EXPECT_EQ(label("InterruptedJobUnconfirmed"),
              std::to_string(record.firstUnconfirmed + 1) + " - " + std::to_string(record.lastUnconfirmed + 1));
    EXPECT_EQ(label("InterruptedJobLastAcknowledged").rfind(std::to_string(record.lastAcknowledgedLine + 1) + ":  G1 ", 0),
              0u)
        << label("InterruptedJobLastAcknowledged");
    EXPECT_NE(label("InterruptedJobPosition").find("X "), std::string::npos);
    EXPECT_EQ(label("InterruptedJobPort"), formatMessage("interrupt.port_waiting", firstDevice));
    // With the port gone, neither reconnecting nor resuming is offered.
    EXPECT_FALSE(enabled("interrupted_reconnect")) << "the port is gone";
    EXPECT_FALSE(enabled("interrupted_resume"));
    expectLayoutFitsInEveryLanguage();

    // Registers the comeback relay's device under the same identity; the dialog has to notice it
    // and enable reconnecting within 5 seconds.
    plugBackIn();
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("interrupted_reconnect"); }, 5.0)) << label("InterruptedJobPort");
    EXPECT_EQ(label("InterruptedJobPort"), formatMessage("interrupt.port_back", comeback->devicePath()));
    bench.click("interrupted_reconnect");
    ASSERT_TRUE(bench.framesUntil(
        [&] { return testsupport::readyAfterConnecting(controller) && enabled("interrupted_resume"); }, 10.0));
    // Reconnecting keeps the same interruption record, so the dialog still shows its facts.
    EXPECT_EQ(controller.jobInterruption().number, record.number) << "the dialog still tells what happened";
    EXPECT_EQ(label("##StudioPort"), comeback->devicePath())
        << "the port list follows the port that came back";

    // The virtual controller's record is cleared before the resume, so the check at the end looks
    // at what followed it.
    grbl.clearRecord();
    bench.click("interrupted_resume");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("resume_confirm"); }));
    bench.frame();
    const RecordedItem* twice = bench.find("ResumeMayRunTwiceLine");
    ASSERT_NE(twice, nullptr) << "the lines that may run twice are shown";
    // The lines that may run twice begin at the first unconfirmed line, shown plus one and
    // followed by a colon and two spaces.
    EXPECT_EQ(twice->label.rfind(std::to_string(record.firstUnconfirmed + 1) + ":  ", 0), 0u) << twice->label;
    bench.click("resume_confirm");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 30.0));
    // The resume must send the program again from the first unconfirmed line to its end.
    expectProgramFrom(record.firstUnconfirmed);
    bench.click("job_completion_close");
}

TEST_F(InterruptedJobDialog, ControllerResetMidJobShowsWhatHappenedAndResumes) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(startJob(300));
    grbl.resetBoard();

    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("interrupted_close"); }, 5.0));
    EXPECT_EQ(label("InterruptedJobCause"), tr("interrupt.cause_reset"));
    // The link survives a reset, so there is no port line and neither reconnect nor continue is
    // offered; the detail starts with the controller's greeting text.
    EXPECT_EQ(label("InterruptedJobDetail").rfind("Grbl 1.1h", 0), 0u);
    EXPECT_FALSE(bench.has("InterruptedJobPort")) << "the link is still there";
    EXPECT_FALSE(enabled("interrupted_reconnect"));
    EXPECT_FALSE(enabled("interrupted_continue"));
    // Read before resuming: it is the line the resume is expected to start from.
    const int proposed = controller.jobInterruption().firstUnconfirmed;
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("interrupted_resume"); }, 5.0));
    grbl.clearRecord();
    bench.click("interrupted_resume");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("resume_confirm"); }));
    bench.frame();
    bench.click("resume_confirm");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 30.0));
    expectProgramFrom(proposed);
    bench.click("job_completion_close");
}

// After a reset a controller with homing enabled starts locked: reconnecting shows its alarm and the
// advice to home or unlock, and the resume waits for it.
class InterruptedJobWithHoming : public uitest::InterruptedJobScreen {
protected:
    // Grbl setting $22 set to 1 enables homing, so the virtual controller starts in Alarm after a
    // reset or a new connection.
    static vgrbl::Options homingMachine() {
        vgrbl::Options options = uitest::studioMachine(20.0);
        options.settings = {{22, 1}};
        return options;
    }
    InterruptedJobWithHoming() : InterruptedJobScreen(homingMachine()) {}
};

// The first connection lands in Alarm and is unlocked by hand before the job starts; after the
// cable is pulled and the controller is reconnected it is in Alarm again, and the dialog must show
// the advice and keep resume disabled.
TEST_F(InterruptedJobWithHoming, ReconnectingShowsTheAlarmAndTheAdviceToHomeOrUnlock) {
    bench.click("studio_connect");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getStateText() == "Alarm"; }, 10.0));
    controller.unlock();
    ASSERT_TRUE(bench.framesUntil([&] { return testsupport::readyAfterConnecting(controller); }, 10.0));
    ASSERT_TRUE(startJob(300));
    pullTheCable();
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("interrupted_close"); }, 5.0));
    // No advice while the link is down; it appears only after the reconnect.
    EXPECT_FALSE(bench.has("InterruptedJobAlarmAdvice"));
    plugBackIn();
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("interrupted_reconnect"); }, 5.0));
    bench.click("interrupted_reconnect");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("InterruptedJobAlarmAdvice"); }, 10.0));
    EXPECT_EQ(controller.getStateText(), "Alarm");
    EXPECT_FALSE(enabled("interrupted_resume")) << "not before homing or an unlock";
    expectLayoutFitsInEveryLanguage();
    bench.click("interrupted_close");
}

}  // namespace
