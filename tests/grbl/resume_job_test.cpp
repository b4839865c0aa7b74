// Resuming a job from a line end to end: after a stop, after a program error, after the device hung up
// and another was connected; what the controller receives, where it ends, and the job's counts.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"
#include "model_machine.h"
#include "resume_programs.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// A carving pass of many short moves at changing depths, lifted at the start.
std::vector<std::string> carvingJob(int count) {
    // Millimetres, absolute, lifted to Z5 over the origin, then a plunge to Z-0.5. The loop adds
    // generated moves until count is reached, so any count of 2 or less gives just these two
    // lines.
    std::vector<std::string> texts = {"G21 G90 G0 X0 Y0 Z5", "G1 Z-0.5 F3000"};
    char text[64];
    for (int i = 0; static_cast<int>(texts.size()) < count; ++i) {
        // X cycles through 97 values, Y through 89, and Z through four depths from -0.5 to -0.65.
        // For example, i = 100 gives X 0.060, Y 0.220, Z -0.50.
        std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f Z%.2f", (i % 97) * 0.02, (i % 89) * 0.02, -0.5 - (i % 4) * 0.05);
        texts.push_back(text);
    }
    return texts;
}

// Where the last absolute move of carvingJob goes.
vgrbl::Vec3 endOf(const std::vector<std::string>& job) {
    vgrbl::Vec3 end{};
    // Reads back the fixed format written by carvingJob; fields that do not match stay at 0.
    std::sscanf(job.back().c_str(), "G1 X%lf Y%lf Z%lf", &end[0], &end[1], &end[2]);
    return end;
}

void expectAt(const vgrbl::Vec3& position, const vgrbl::Vec3& expected) {
    // The controller moves in whole steps: 250 steps/mm at GRBL's defaults, one step is 0.004 mm.
    constexpr double kOneStep = 0.0041;
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(position[axis], expected[axis], kOneStep) << "axis " << axis;
}

// The expected stream: the plan's preamble, then each program line from plan.lineIndex to the end,
// once.
std::vector<std::string> preambleThenProgram(const ResumePlan& plan, const std::vector<std::string>& program) {
    std::vector<std::string> lines = plan.preamble;
    lines.insert(lines.end(), program.begin() + plan.lineIndex, program.end());
    return lines;
}

class ResumeJob : public testsupport::ClientOnVirtualGrbl {
protected:
    // Polls for the completion flag for up to 60 s; the elapsed seconds are not checked.
    bool completed() {
        double seconds = 0;
        return waitUntil([&] { return client.consumeJobCompletion(seconds); }, 60s);
    }
};

}  // namespace

TEST_F(ResumeJob, TwentyThousandLineJobStoppedNearTwelveThousandEndsLikeAnUninterruptedRun) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(1000.0));
    connectIdle(machine);
    const std::vector<std::string> program = carvingJob(20000);
    load(program);
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() >= 12000; }, 60s));
    stopAndAwaitGreeting();
    // A reset while moving locks the controller: unlock, then it is idle with the program still loaded.
    ASSERT_TRUE(waitUntil([&] { return client.isReadyForHomeOrUnlock(); }));
    if (client.getStateText() == "Alarm") client.unlock();
    ASSERT_TRUE(waitUntil([&] { return client.canResumeFromLine(); }));

    // The proposal is a zero-based index: the line before it is Processed and it is not.
    const int proposed = client.proposedResumeLine();
    EXPECT_GE(proposed, 12000);
    EXPECT_LT(proposed, 13000) << "near where it was stopped";
    locked([&](CncController& c) {
        EXPECT_EQ(c.programLines[proposed - 1].state, ProgramLineState::Processed);
        EXPECT_NE(c.programLines[proposed].state, ProgramLineState::Processed);
        return 0;
    });
    const ResumePlan plan = client.planResumeFrom(proposed, ResumeOptions());
    ASSERT_TRUE(plan.valid);
    machine.clearRecord();
    ASSERT_TRUE(client.resumeFromLine(proposed, ResumeOptions()));
    // The log names the line one-based, so index 12000 shows as 12001.
    EXPECT_TRUE(logged(formatMessage("log.resume_started", std::to_string(proposed + 1))));
    // Right after the resume starts, both counts already include the skipped lines before
    // proposed.
    EXPECT_GE(client.getLinesSent(), proposed) << "counts are positions in the program";
    EXPECT_GE(client.getLinesAcked(), proposed);
    EXPECT_EQ(client.resumeProgress().firstLine, proposed);
    EXPECT_EQ(client.resumeProgress().preambleLines, static_cast<int>(plan.preamble.size()));

    ASSERT_TRUE(completed());
    EXPECT_EQ(machine.receivedLines(), preambleThenProgram(plan, program)) << "the preamble, then each line once";
    expectAt(machine.machinePosition(), endOf(program));
    // Both end at the program's 20000 lines; preamble lines are counted separately.
    EXPECT_EQ(client.getLinesSent(), 20000);
    EXPECT_EQ(client.getLinesAcked(), 20000);
    EXPECT_EQ(client.resumeProgress().preambleLinesAcked, static_cast<int>(plan.preamble.size()));
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), 0.0);
    locked([&](CncController& c) {
        EXPECT_EQ(c.programLines[0].state, ProgramLineState::Processed) << "earlier lines keep their marks";
        EXPECT_EQ(c.programLines[19999].state, ProgramLineState::Processed);
        return 0;
    });

    client.startJob();  // a normal start counts from the top again
    EXPECT_EQ(client.resumeProgress().firstLine, 0);
    EXPECT_EQ(client.resumeProgress().preambleLines, 0);
    client.stopJob();
}

TEST_F(ResumeJob, AfterTheDeviceHangsUpANewControllerContinuesTheLoadedProgram) {
    const std::vector<std::string> program = carvingJob(3000);
    {
        vgrbl::VirtualGrbl first(testsupport::virtualMachine(200.0));
        connectIdle(first);
        load(program);
        client.startJob();
        ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() >= 1000; }, 30s));
        first.hangUp();
        ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
        // A hang-up during the job halts it; the program stays loaded for the next controller.
        EXPECT_TRUE(halted());
    }
    vgrbl::VirtualGrbl second(testsupport::virtualMachine(1000.0));
    connectIdle(second);  // its greeting clears the halt; the program stays loaded
    ASSERT_TRUE(client.canResumeFromLine());
    const int proposed = client.proposedResumeLine();
    EXPECT_GE(proposed, 1000);
    const ResumePlan plan = client.planResumeFrom(proposed, ResumeOptions());
    ASSERT_TRUE(client.resumeFromLine(proposed, ResumeOptions()));
    ASSERT_TRUE(completed());
    EXPECT_EQ(second.receivedLines(), preambleThenProgram(plan, program));
    expectAt(second.machinePosition(), endOf(program));
}

TEST_F(ResumeJob, EachTableProgramHaltedByAnErrorEndsInTheStateAndPlaceOfAnUninterruptedRun) {
    for (const testsupport::ResumeProgram& program : testsupport::kResumePrograms) {
        SCOPED_TRACE(program.name);
        testsupport::ModelMachine reference(program.laserMode);
        // The reference runs every line uninterrupted; its modes and work position are what the
        // resumed run must reach.
        for (const std::string& line : program.lines) ASSERT_TRUE(reference.send(line));

        vgrbl::Options options = testsupport::virtualMachine(200.0);
        // Setting 32 is switched on for programs that expect laser mode, matching the reference
        // model.
        if (program.laserMode) options.settings = {{32, 1}};
        vgrbl::VirtualGrbl machine(options);
        connectIdle(machine);
        load(program.lines);
        // The second argument is the error number answered, as error:3 in the preamble test shows.
        // The fifth line is index 4 below.
        machine.failLine(5, 20);  // line 5 is refused: the job halts there
        client.startJob();
        ASSERT_TRUE(waitUntil([&] { return halted(); }));
        ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Hold:0"; }));
        // From the confirmed hold at once (the resume empties the controller with a soft reset first), or
        // after the operator's Stop: every other program takes each way.
        EXPECT_TRUE(client.canResumeFromLine()) << "an error halt resumes from a line once the hold is confirmed";
        // Programs at odd positions in the table take the Stop path; the others resume straight
        // from the hold.
        if ((&program - testsupport::kResumePrograms) % 2 == 1) {
            stopAndAwaitGreeting();
            ASSERT_TRUE(waitUntil([&] { return client.canResumeFromLine(); }));
        }
        ASSERT_EQ(client.proposedResumeLine(), 4) << "the refused line";

        ASSERT_TRUE(client.resumeFromLine(4, ResumeOptions()));
        ASSERT_TRUE(completed());
        EXPECT_EQ(machine.modes(), reference.modes());
        // Work position is the machine position minus the work offset, which is what the model
        // reports.
        expectAt(vgrbl::operator-(machine.machinePosition(), machine.workOffset()), reference.workPosition());
        client.disconnect();
    }
}

TEST_F(ResumeJob, RefusalsAndAPreambleErrorHaltTheJobBeforeAnyProgramLine) {
    vgrbl::VirtualGrbl machine(testsupport::virtualMachine(50.0));
    // Not connected: the resume is refused and logged before any program is needed.
    EXPECT_FALSE(client.resumeFromLine(0, ResumeOptions()));
    EXPECT_TRUE(logged(tr("log.resume_not_ready")));
    connectIdle(machine);
    EXPECT_FALSE(client.canResumeFromLine()) << "no program";
    EXPECT_EQ(client.proposedResumeLine(), -1);
    const std::vector<std::string> program = carvingJob(40);
    load(program);
    EXPECT_EQ(client.proposedResumeLine(), 0) << "nothing has run";
    // 40 is one past the last index of the 40-line program; the log shows it one-based as 41.
    EXPECT_FALSE(client.resumeFromLine(40, ResumeOptions()));
    EXPECT_TRUE(logged(formatMessage("log.resume_no_line", "41")));

    client.laserControl(true, 10);
    ASSERT_TRUE(waitUntil([&] { return client.isLaserOn() && client.isReadyIdle(); }));
    EXPECT_FALSE(client.canResumeFromLine()) << "the laser test is on";
    client.laserControl(false, 10);
    ASSERT_TRUE(waitUntil([&] { return client.canResumeFromLine(); }));

    machine.clearRecord();
    machine.failLine(2, 3);  // the second preamble line is refused
    const ResumePlan plan = client.planResumeFrom(20, ResumeOptions());
    ASSERT_TRUE(client.resumeFromLine(20, ResumeOptions()));
    ASSERT_TRUE(waitUntil([&] { return halted(); }));
    EXPECT_TRUE(logged(formatMessage("log.resume_preamble_error", "error:3")));
    EXPECT_TRUE(waitUntil([&] { return machine.receivedRealtime().find('!') != std::string::npos; })) << "feed hold";
    EXPECT_TRUE(waitUntil([&] { return machine.receivedLines().size() == plan.preamble.size(); }));
    // For 200 ms nothing more may arrive after the preamble; a true result here would mean a
    // program line followed.
    EXPECT_FALSE(waitUntil([&] { return machine.receivedLines().size() > plan.preamble.size(); }, 200ms))
        << "no program line follows a preamble that was not accepted whole";
    EXPECT_EQ(machine.receivedLines(), plan.preamble);
    // Sent stays at the resume position 20: no program line was counted.
    EXPECT_EQ(client.getLinesSent(), 20);
}
