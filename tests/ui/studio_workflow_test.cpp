// The path a new user takes through the Studio screen, clicked through the real drawing code against
// the virtual controller: connect, open a file, zero, probe, frame, run a job, jog, laser, MDI.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui_preferences.h"
#include "studio_fixture.h"

namespace {

// Helpers that read the screen and the virtual controller for the workflow tests.
class StudioWorkflow : public uitest::StudioTest {
protected:
    // The step badges are numbered as the tests use them: 1 connect, 2 file, 3 XY origin, 4 Z
    // origin, 5 frame. A step counts as done only when its badge reads exactly "done".
    bool badgeDone(int step) { return label("##WorkflowBadge" + std::to_string(step)) == "done"; }
    // Searches every console entry for the text as a substring.
    bool consoleContains(const std::string& text) {
        for (const std::string& entry : controller.copyConsole()) {
            if (entry.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Matches a whole line exactly as the virtual controller received it, so "$J=G91 X0.1 F300"
    // does not match a longer command.
    bool received(const std::string& line) {
        const std::vector<std::string> lines = receivedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // A job of G1 moves at F6000, with X cycling 0 to 9 and Y cycling 0 to 6; the line count
    // equals the argument.
    std::string job(int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += "G1 X" + std::to_string(i % 10) + " Y" + std::to_string(i % 7) + " F6000\n";
        return text;
    }
    // The file card's Open button, the in-app browser: type the folder, pick the file, Open.
    void openThroughBrowser(const std::string& path) {
        const std::filesystem::path file(path);
        bench.click("studio_open_gcode");
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has("file_browser_accept"); }));
        bench.frames(2);
        bench.click("##FileBrowserPath");
        bench.type(file.parent_path().string() + "/");
        bench.key(ImGuiKey_Enter);
        bench.frames(2);
        bench.click("entry:" + file.filename().string());
        bench.click("file_browser_accept");
        ASSERT_TRUE(bench.framesUntil([&] { return !currentProgramPath.empty(); }));
        bench.frame();
    }
    // The path is remembered first so the recent files menu lists it. The menu item is clicked by
    // its label, and the helper waits until the program is current and its load has finished.
    void openThroughRecentFiles(const std::string& path) {
        recentFiles().remember(path);
        bench.click("studio_recent_files");
        bench.frame();
        bench.clickLabel(path);
        ASSERT_TRUE(bench.framesUntil([&] { return currentProgramPath == path && !programLoad().busy(); }));
        bench.frame();
    }
};

// Before connecting, step 1 is not done and the status line says disconnected.
TEST_F(StudioWorkflow, ConnectShowsPortStateAndPositionsThenDisconnectClearsTheOriginSteps) {
    EXPECT_FALSE(badgeDone(1));
    EXPECT_NE(label("StudioStatusLine").find(tr("common.disconnected")), std::string::npos);
    bench.click("##StudioPort");
    bench.frame();
    const std::string named = "Virtual GRBL controller (" + grbl.devicePath() + ")";
    ASSERT_NE(bench.findLabel(named), nullptr) << "the port list shows the virtual controller";
    bench.clickLabel(named);
    bench.frame();
    // The list shows a descriptive name, but the chosen field holds only the device path.
    EXPECT_EQ(label("##StudioPort"), grbl.devicePath()) << "the narrow field shows the path";

    ASSERT_TRUE(connectThroughScreen());
    bench.frames(2);
    const std::string status = label("StudioStatusLine");
    // Once connected, the status line carries the port, the Idle state and the position.
    EXPECT_NE(status.find(grbl.devicePath() + " \xC2\xB7 Idle"), std::string::npos) << status;
    EXPECT_NE(status.find("X 0.000"), std::string::npos) << status;
    EXPECT_TRUE(badgeDone(1));
    // While connected, the port cannot be changed and the diagnose button is not shown.
    EXPECT_FALSE(enabled("##StudioPort"));
    EXPECT_TRUE(bench.has("studio_disconnect"));
    EXPECT_FALSE(bench.has("studio_diagnose"));

    clickEnabled("studio_zero_x");
    clickEnabled("studio_zero_y");
    clickEnabled("studio_zero_z");
    bench.frame();
    // Zeroing X, Y and Z by hand completes both origin steps.
    EXPECT_TRUE(badgeDone(3));
    EXPECT_TRUE(badgeDone(4));
    bench.click("studio_disconnect");
    bench.frame();
    EXPECT_FALSE(badgeDone(3)) << "disconnecting clears the XY and Z steps at once";
    EXPECT_FALSE(badgeDone(4));
    ASSERT_TRUE(connectThroughScreen());
    bench.frames(2);
    EXPECT_FALSE(badgeDone(3)) << "reconnecting does not restore them";
}

// notes.txt puts a non-program file in the same folder; the browser is still expected to open
// square.nc by name.
TEST_F(StudioWorkflow, ZeroTilesProbeAndFrameMarkTheirSteps) {
    ASSERT_TRUE(connectThroughScreen());
    writeProgram("notes.txt", "not a program\n");
    const std::string square = writeProgram("square.nc", "G0 X0 Y0\nG1 X20 Y0 F3000\nG1 X20 Y10\nG1 X0 Y10\nG1 X0 Y0\n");
    openThroughBrowser(square);
    EXPECT_EQ(currentProgramPath, square);
    EXPECT_EQ(label("StudioFileName"), "square.nc");
    // A file of a few dozen bytes shows as 0.00 MB.
    EXPECT_EQ(label("StudioFileSize"), "0.00 MB");
    // Browsing through folders must not change the process's working directory.
    EXPECT_EQ(std::filesystem::current_path(), work) << "the working directory never changes";
    EXPECT_TRUE(badgeDone(2));
    // Five lines, none sent yet: the progress reads "0.0% (0 / 5)".
    EXPECT_EQ(label("##StudioProgress"), "0.0% (0 / 5)");
    EXPECT_EQ(label("StudioQueueRow1"), tr("table.state_pending"));

    grbl.clearRecord();
    clickEnabled("workflow_zero_x");
    clickEnabled("workflow_zero_y");
    // G10 P0 L20 sets the current coordinate system so the present position becomes zero on that
    // axis.
    ASSERT_TRUE(bench.framesUntil([&] { return received("G10 P0 L20 X0") && received("G10 P0 L20 Y0"); }));
    EXPECT_TRUE(badgeDone(3));
    EXPECT_EQ(label("StudioPreparationXY"), tr("preparation.complete"));

    clickEnabled("standard_probe_zero_z");
    ASSERT_TRUE(bench.framesUntil([&] { return received("G10 P0 L20 Z0"); }));
    EXPECT_TRUE(badgeDone(4)) << "a Z zero by hand completes step 4";
    // Step 4 is done after a hand Z zero, but Z preparation stays incomplete until the probe has
    // been run.
    EXPECT_EQ(label("StudioPreparationZ"), tr("preparation.incomplete")) << "but only the probe counts as prepared";

    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle(); }));
    clickEnabled("standard_z_probe");
    bench.frame();
    // Right after the click the dialog shows either Stop (still probing) or Done (already
    // finished); both mean it opened.
    ASSERT_TRUE(bench.has("probe_stop") || bench.has("probe_done")) << "the probe dialog shows the progress";
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("probe_done"); }, 10.0));
    bench.frame();  // the card is drawn before the dialog: it shows the result from the next frame
    EXPECT_EQ(label("StudioPreparationZ"), tr("preparation.complete"));
    const std::vector<std::string> sent = receivedLines();
    // Exactly two G38.2 probe moves are sent.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& line) { return line.rfind("G38.2", 0) == 0; }), 2)
        << "the fast and the slow touch";
    bench.click("probe_done");
    bench.frame();
    EXPECT_FALSE(bench.has("probe_done"));

    // Framing is started once the controller allows it. Step 5 follows, and the preparation count
    // then begins "3 / 3".
    ASSERT_TRUE(bench.framesUntil([&] { return controller.canFrame(); }));
    clickEnabled("studio_frame");
    ASSERT_TRUE(bench.framesUntil([&] { return badgeDone(5); }, 10.0));
    EXPECT_EQ(label("StudioPreparationCount").rfind("3 / 3", 0), 0u);
}

TEST_F(StudioWorkflow, StartWithChecksMissingAsksFirstThenRunsPausesResumesAndCompletes) {
    ASSERT_TRUE(connectThroughScreen());
    const int lines = 300;
    openThroughRecentFiles(writeProgram("job.nc", job(lines)));
    grbl.clearRecord();

    // The reminder lists exactly the three missing checks, and nothing is sent until the operator
    // continues.
    bench.click("StudioStart");
    bench.frame();
    ASSERT_TRUE(bench.has("preflight_continue")) << "the reminder opens when checks are missing";
    EXPECT_TRUE(bench.has("preflight.xy_origin_missing"));
    EXPECT_TRUE(bench.has("preflight.z_probe_missing"));
    EXPECT_TRUE(bench.has("preflight.frame_missing"));
    EXPECT_TRUE(receivedLines().empty()) << "nothing is sent before the operator continues";
    bench.click("preflight_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getLinesSent() > 20; }));

    bench.click("studio_pause_resume");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getStateText() == "Hold:0"; }));
    bench.frame();
    // While held, the pause button turns into Resume.
    EXPECT_EQ(label("studio_pause_resume"), tr("button.resume"));
    const int sentWhilePaused = controller.getLinesSent();
    bench.click("studio_pause_resume");
    // Resuming must send at least six more lines than had gone out while paused.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getLinesSent() > sentWhilePaused + 5; }));

    // The queue follows the last sent line: its row is in view while the job streams.
    ASSERT_TRUE(bench.framesUntil([&] {
        const int sent = controller.getLinesSent();
        // The bounds 100 < sent < 300 keep the check within the stream, while lines are still
        // going out.
        return sent > 100 && sent < lines && bench.has("StudioQueueRow" + std::to_string(sent));
    }));

    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 20.0));
    EXPECT_EQ(label("JobCompletionFile"), "job.nc");
    // The duration label is always eight characters here.
    EXPECT_EQ(label("JobCompletionDuration").size(), 8u);
    // All 300 lines reached the controller.
    EXPECT_EQ(static_cast<int>(receivedLines().size()), lines);
    bench.click("job_completion_close");
    bench.frame();
    EXPECT_FALSE(bench.has("job_completion_close"));
    // After completion the bar counts every line: "100.0% (300 / 300)".
    EXPECT_EQ(label("##StudioProgress"), "100.0% (300 / 300)");
}

// Turning the preflight reminder off lets Start stream at once. Stop must then put GRBL's soft
// reset byte 0x18 on the realtime channel.
TEST_F(StudioWorkflow, StopMidJobAndSoftResetLeaveNoJob) {
    ASSERT_TRUE(connectThroughScreen());
    uiPreferences().preflightWarning = false;
    openThroughRecentFiles(writeProgram("long.nc", job(3000)));
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getLinesSent() > 50; }));
    EXPECT_TRUE(enabled("studio_stop"));
    bench.click("studio_stop");
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.receivedRealtime().find('\x18') != std::string::npos; }));
    // A reset while moving loses the position: GRBL locks in ALARM:3 until unlocked.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getStateText() == "Alarm"; }, 10.0));
    EXPECT_FALSE(controller.isRunning());
    // After an unlock the machine is idle again, Start is enabled and Stop is disabled.
    clickEnabled("studio_unlock");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle(); }, 10.0));
    bench.frame();
    EXPECT_TRUE(enabled("StudioStart"));
    EXPECT_FALSE(enabled("studio_stop"));

    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isRunning(); }));
    bench.click("studio_reset");
    // After a soft reset during a run, either Alarm or idle is accepted, as long as no job is
    // running.
    ASSERT_TRUE(bench.framesUntil([&] {
        return !controller.isRunning() && (controller.getStateText() == "Alarm" || controller.isReadyIdle());
    }, 10.0));
    uiPreferences().preflightWarning = true;
}

TEST_F(StudioWorkflow, ALoadShowsItsProgressAndCancelKeepsTheProgramInUse) {
    ASSERT_TRUE(connectThroughScreen());
    uiPreferences().preflightWarning = false;
    const std::string panel = writeProgram("panel.nc", job(400));
    openThroughRecentFiles(panel);
    // An arc-heavy file of a million lines takes the worker a few seconds to split and estimate.
    std::string text = "G21 G90 G17\nG1 F900\n";
    // Reserving 30 << 20 bytes (about 31.5 MB) covers a million lines of at most 16 bytes each.
    text.reserve(30u << 20);
    // Every sixth line (i = 0, 6, 12, …) is a G1. The rest alternate by parity: odd i gives G2,
    // even i gives G3. So i = 1..5 gives G2, G3, G2, G3, G2.
    for (int i = 0; i < 1000000; ++i) text += i % 6 ? (i % 2 ? "G2 X10 Y0 I5 J0\n" : "G3 X0 Y0 I-5 J0\n") : "G1 X0 Y0\n";
    const std::string large = writeProgram("large.nc", text);
    recentFiles().remember(large);
    bench.click("studio_recent_files");
    bench.frame();
    bench.clickLabel(large);

    // While the large file loads, the previous program stays loaded and shown: the open button is
    // gone, Start is disabled and 400 lines remain.
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("StudioFileLoadProgress"); }));
    EXPECT_EQ(label("StudioFileLoadProgress").rfind("Loading large.nc ", 0), 0u) << label("StudioFileLoadProgress");
    EXPECT_FALSE(bench.has("studio_open_gcode")) << "no second load while one runs";
    EXPECT_FALSE(enabled("StudioStart")) << "no job on the program about to be replaced";
    EXPECT_EQ(label("StudioFileName"), "panel.nc");
    EXPECT_EQ(controller.programLineCount(), 400);
    EXPECT_TRUE(enabled("studio_cancel_load"));
    expectLayoutFitsInEachLanguage(bench, "loading a file");

    // Cancelling waits up to 20 s for the open button to return and leaves panel.nc in use and
    // startable.
    bench.click("studio_cancel_load");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("studio_open_gcode"); }, 20.0));
    EXPECT_FALSE(bench.has("StudioFileLoadProgress"));
    EXPECT_EQ(label("StudioFileName"), "panel.nc");
    EXPECT_EQ(controller.programLineCount(), 400);
    EXPECT_EQ(currentProgramPath, panel);
    EXPECT_TRUE(enabled("StudioStart"));

    // The next load runs to its end and replaces the program.
    openThroughRecentFiles(writeProgram("next.nc", job(500)));
    EXPECT_EQ(label("StudioFileName"), "next.nc");
    EXPECT_EQ(controller.programLineCount(), 500);
    uiPreferences().preflightWarning = true;
}

// A 0.1 step at speed 300 must send "$J=G91 X0.1 F300" and return to jog-ready.
TEST_F(StudioWorkflow, JogPadStepsAndContinuousJogAndTheLaserAsksOnce) {
    ASSERT_TRUE(connectThroughScreen());
    grbl.clearRecord();
    bench.pickCombo("##StudioJogStep", "0.1");
    bench.pickCombo("##StudioJogSpeed", "300");
    clickEnabled("##StudioJogXPlus");
    ASSERT_TRUE(bench.framesUntil([&] { return received("$J=G91 X0.1 F300"); }));
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyForJog(); }));

    // In continuous mode, holding Z+ sends a long relative jog (Z10000). Releasing it must send
    // GRBL's jog cancel byte 0x85, and the machine then returns to Idle.
    bench.pickCombo("##StudioJogStep", tr("combo.continuous"));
    grbl.clearRecord();
    bench.hover("##StudioJogZPlus");
    bench.press();
    ASSERT_TRUE(bench.framesUntil([&] { return received("$J=G91 Z10000 F300"); }));
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Jog"; }));
    bench.release();
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.receivedRealtime().find('\x85') != std::string::npos; }));
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Idle" && controller.isReadyForLaser(); }));

    grbl.clearRecord();
    // The first laser start asks for confirmation, and cancelling sends nothing. Confirming sends
    // "M4 S10" and turns the laser on.
    clickEnabled("studio_laser_toggle");
    bench.frame();
    ASSERT_TRUE(bench.has("laser_cancel")) << "the first laser start asks for confirmation";
    bench.click("laser_cancel");
    bench.frames(2);
    EXPECT_TRUE(receivedLines().empty()) << "cancelling sends nothing";
    clickEnabled("studio_laser_toggle");
    bench.frame();
    ASSERT_TRUE(bench.has("laser_confirm")) << "asked again after a cancel";
    bench.click("laser_confirm");
    ASSERT_TRUE(bench.framesUntil([&] { return received("M4 S10") && controller.isLaserOn(); }));
    bench.frame();
    clickEnabled("studio_laser_toggle");
    ASSERT_TRUE(bench.framesUntil([&] { return !controller.isLaserOn(); }));
    bench.frame();
    // Once confirmed, a later toggle turns the laser on without asking again.
    clickEnabled("studio_laser_toggle");
    bench.frame();
    EXPECT_FALSE(bench.has("laser_confirm")) << "confirmed once per run";
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isLaserOn(); }));
}

TEST_F(StudioWorkflow, MdiSendsRecallsAndTheConsoleCopiesAndClears) {
    ASSERT_TRUE(connectThroughScreen());
    bench.click("studio_console_tab");
    bench.frame();
    // The typed text shows in the field before Enter sends it. The wait ends when the "$$" reply,
    // which lists "$110=", reaches the console.
    bench.click("##MDI");
    bench.type("$$");
    EXPECT_EQ(label("##MDI"), "$$");
    bench.key(ImGuiKey_Enter);
    bench.framesUntil([&] { return received("$$") && consoleContains("$110="); });
    ASSERT_TRUE(bench.framesUntil([&] { return received("$$") && consoleContains("$110="); }));
    bench.frame();
    EXPECT_EQ(label("##MDI"), "") << "the input is emptied after sending";

    // Arrow up puts the last sent command back in the emptied field.
    bench.key(ImGuiKey_UpArrow);
    bench.frame();
    EXPECT_EQ(label("##MDI"), "$$") << "arrow up recalls the last command";

    bench.click("##MDI_Drop");
    bench.frame();
    ASSERT_NE(bench.findLabel("$$"), nullptr) << "the history popup lists it";

    bench.key(ImGuiKey_Escape);
    // Right-clicks the centre of the first console line to open its context menu.
    const auto rightClickLog = [&] {
        const RecordedItem* log = bench.find("StudioLogLine");
        ASSERT_NE(log, nullptr);
        bench.rightClickAt(uitest::centreOf(*log));
        bench.frame();
    };
    rightClickLog();
    bench.clickLabel(tr("common.copy"));
    // An empty clipboard may come back as null, which is treated as an empty string.
    const std::string copied = ImGui::GetClipboardText() != nullptr ? ImGui::GetClipboardText() : "";
    // Sent commands appear in the copied console text as ">> " followed by the command.
    EXPECT_NE(copied.find(">> $$\n"), std::string::npos);
    rightClickLog();
    bench.clickLabel(tr("common.clear"));
    // Clear empties the controller's console store itself, not only the view.
    EXPECT_EQ(controller.consoleSize(), 0);
}

}  // namespace
