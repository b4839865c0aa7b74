// The keyboard on the Studio screen against the virtual controller: held and tapped jog keys give exactly
// the jog lines and cancel bytes the controller receives; focus loss, a dialog and a key map change stop a
// held jog; keys typed into a text field move nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/ui_preferences.h"
#include "machine/key_chord.h"
#include "studio_fixture.h"
#include "ui/studio/hands_on_state.h"

namespace {

// The realtime byte the screen sends to cancel a jog; the tests count it in the realtime record.
constexpr char kJogCancel = '\x85';
// Letter key codes run on from keycode::A, so H is A + 7 and X is A + 23.
constexpr int keyH = keycode::A + ('H' - 'A');
constexpr int keyX = keycode::A + ('X' - 'A');

class StudioKeyboard : public uitest::StudioTest {
protected:
    // Hands-on state is shared by the whole screen, so each test starts and ends with a fresh one.
    // Without this, a held key, a changed shortcut or an injected gamepad would carry into the
    // next test.
    StudioKeyboard() { handsOnState() = HandsOnState{}; }
    ~StudioKeyboard() override { handsOnState() = HandsOnState{}; }

    // Counts every cancel byte in the realtime record. Callers therefore pass the running total
    // they expect, not just the number of new cancels.
    long cancels() const {
        const std::string bytes = grbl.receivedRealtime();
        return std::count(bytes.begin(), bytes.end(), kJogCancel);
    }
    bool cancelArrives(long count = 1) {
        // Waits without running frames, so the cancel must already have been sent by the frames
        // that ran, as a release frame has to do.
        return testsupport::waitUntil([&] { return cancels() >= count; });
    }
    // Holds the key until the long jog line has reached the controller.
    bool holdUntilJogLine(int key, const std::string& line) {
        bench.holdKey(key);
        // The whole record must equal this one line, so it fails if anything else was sent since
        // the last clear.
        return bench.framesUntil([&] { return receivedLines() == std::vector<std::string>{line}; });
    }
};

TEST_F(StudioKeyboard, HeldKeyJogsLongAndItsReleaseCancelsAtOnceWhileATapIsOneStep) {
    ASSERT_TRUE(connectThroughScreen());
    // A held arrow sends one long jog of 10000 at speed 1000 instead of repeated steps.
    ASSERT_TRUE(holdUntilJogLine(keycode::Right, "$J=G91 X10000 F1000"));
    EXPECT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Jog"; }));
    EXPECT_EQ(cancels(), 0);
    bench.releaseKey(keycode::Right);
    bench.frame();
    EXPECT_TRUE(cancelArrives()) << "the release frame sends the cancel";
    // Waits for Idle and ready-for-jog so the next key press is not refused while the cancel is
    // still settling.
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Idle" && controller.isReadyForJog(); }));

    grbl.clearRecord();
    bench.holdKey(keycode::PageDown);
    // Three frames down counts as a tap. It sends one step of the 1 mm step size, and on release,
    // unlike a held jog, no cancel.
    bench.frames(3);
    bench.releaseKey(keycode::PageDown);
    ASSERT_TRUE(bench.framesUntil([&] { return !receivedLines().empty(); }));
    EXPECT_EQ(receivedLines(), std::vector<std::string>{"$J=G91 Z-1 F1000"}) << "a tap is one step";
    // Thirty more frames must bring no repeated step and no late cancel.
    bench.frames(30);
    EXPECT_EQ(receivedLines().size(), 1u);
    EXPECT_EQ(cancels(), 0) << "a step is not cancelled";
}

TEST_F(StudioKeyboard, TwoKeysMakeADiagonalAndPresetKeysChangeTheJog) {
    ASSERT_TRUE(connectThroughScreen());
    bench.key(ImGuiKey_PageDown);  // a one-frame press of a jog key is a tap...
    // Waits until the step is acknowledged so the clear below drops nothing still in flight.
    ASSERT_TRUE(bench.framesUntil([&] { return receivedLines().size() == 1 && controller.isReadyForJog(); }));
    grbl.clearRecord();
    // ...and the preset keys: one step larger (5 mm), one speed slower (500 mm/min)
    bench.holdKey(keycode::RightBracket);
    // Each preset key is held for exactly one frame, so each counts as one press. The labels then
    // read the new step and speed.
    bench.frame();
    bench.releaseKey(keycode::RightBracket);
    bench.holdKey(keycode::Comma);
    bench.frame();
    bench.releaseKey(keycode::Comma);
    bench.frame();
    EXPECT_EQ(label("##StudioJogStep"), "5");
    EXPECT_EQ(label("##StudioJogSpeed"), "500");

    bench.holdKey(keycode::Left);
    bench.holdKey(keycode::Up);
    // Both keys go down and up in the same frames, so they make one diagonal step with the 5 mm
    // step and 500 speed on a single line.
    bench.frames(3);
    bench.releaseKey(keycode::Left);
    bench.releaseKey(keycode::Up);
    ASSERT_TRUE(bench.framesUntil([&] { return !receivedLines().empty() && controller.isReadyForJog(); }));
    EXPECT_EQ(receivedLines(), std::vector<std::string>{"$J=G91 X-5 Y5 F500"});

    grbl.clearRecord();
    bench.holdKey(keycode::Left);
    bench.holdKey(keycode::Up);
    ASSERT_TRUE(bench.framesUntil([&] { return !receivedLines().empty(); }));
    // Held together, they send one long diagonal at the new speed.
    EXPECT_EQ(receivedLines(), std::vector<std::string>{"$J=G91 X-10000 Y10000 F500"});
    bench.releaseKey(keycode::Up);  // one key let go: the jog stops, then goes on along X alone
    bench.frame();
    EXPECT_TRUE(cancelArrives());
    // After the cancel, the key still held sends a second long jog along X alone.
    ASSERT_TRUE(bench.framesUntil([&] { return receivedLines().size() == 2; }));
    EXPECT_EQ(receivedLines().back(), "$J=G91 X-10000 F500");
    bench.releaseKey(keycode::Left);
    bench.frame();
    // The running total is now 2: one cancel for the diagonal and one for the X jog.
    EXPECT_TRUE(cancelArrives(2));
}

TEST_F(StudioKeyboard, FocusLossDialogAndKeyMapChangeEachCancelAHeldJog) {
    ASSERT_TRUE(connectThroughScreen());
    // Each part ends by waiting until the controller is idle and ready, so the next held key is
    // accepted.
    const auto idleAgain = [&] { return bench.framesUntil([&] { return grbl.stateText() == "Idle" && controller.isReadyForJog(); }); };

    ASSERT_TRUE(holdUntilJogLine(keycode::Up, "$J=G91 Y10000 F1000"));
    // Window focus is read from the hands-on state, so the test sets the flag instead of moving
    // real focus.
    handsOnState().windowFocused = false;
    bench.frame();
    EXPECT_TRUE(cancelArrives()) << "focus loss";
    handsOnState().windowFocused = true;
    ASSERT_TRUE(idleAgain());
    bench.frames(30);
    EXPECT_EQ(receivedLines().size(), 1u) << "the key still down after focus returns starts nothing";
    bench.releaseKey(keycode::Up);
    // Releasing while focused lets the next part's press count as a new one.
    bench.frame();

    grbl.clearRecord();
    ASSERT_TRUE(holdUntilJogLine(keycode::Up, "$J=G91 Y10000 F1000"));
    // Asking for the shortcuts dialog opens it in the next frame, and that frame must cancel the
    // held jog.
    handsOnState().shortcutsDialogRequested = true;
    bench.frame();
    EXPECT_TRUE(cancelArrives()) << "a dialog opened in the frame";
    bench.releaseKey(keycode::Up);
    // The dialog is closed so it does not capture the next held key.
    bench.click("shortcut_cancel");
    ASSERT_TRUE(idleAgain());
    bench.frames(2);

    grbl.clearRecord();
    ASSERT_TRUE(holdUntilJogLine(keycode::Down, "$J=G91 Y-10000 F1000"));
    ShortcutMap changed = handsOnState().shortcuts;
    // Only the feed-hold key is changed and the held jog key keeps its binding, yet the map change
    // alone must cancel the jog.
    changed[ShortcutAction::FeedHoldResume] = {keycode::A + 6, 0};  // G
    changeShortcutMap(changed);
    bench.frame();
    EXPECT_TRUE(cancelArrives()) << "a key map change";
    bench.releaseKey(keycode::Down);
}

TEST_F(StudioKeyboard, KeysTypedIntoTheMdiFieldMoveNothing) {
    ASSERT_TRUE(connectThroughScreen());
    bench.click("studio_console_tab");
    bench.frame();
    bench.click("##MDI");
    bench.type("G0 X1");
    // Jog keys and the Space, H, X and End action keys are each held for 40 frames while the MDI
    // field has focus. None of them may send a line or a cancel.
    for (int key : {keycode::Left, keycode::Right, keycode::PageUp, keycode::Space, keyH, keyX, keycode::End}) {
        bench.holdKey(key);
        bench.frames(40);
        bench.releaseKey(key);
        bench.frame();
    }
    bench.frames(10);
    EXPECT_TRUE(receivedLines().empty()) << ::testing::PrintToString(receivedLines());
    EXPECT_EQ(cancels(), 0);
}

// The buttons name their keys, the Keys button shows the list, and home, unlock, feed hold, resume and
// stop each act by key.
TEST_F(StudioKeyboard, ButtonsNameTheirKeysAndHomeUnlockHoldResumeAndStopActByKey) {
    ASSERT_TRUE(connectThroughScreen());
    // Hovers for two frames so the tooltip is drawn, then looks for the exact text among all
    // tooltips of that frame.
    const auto tipShown = [&](const std::string& id, const std::string& tip) {
        bench.hover(id);
        bench.frames(2);
        const std::vector<std::string>& tips = bench.tooltips();
        return std::find(tips.begin(), tips.end(), tip) != tips.end();
    };
    EXPECT_TRUE(tipShown("studio_home", "Home (H)"));
    EXPECT_TRUE(tipShown("studio_unlock", "Unlock (X)"));
    EXPECT_TRUE(tipShown("studio_stop", "Stop (End)"));
    EXPECT_TRUE(tipShown("studio_pause_resume", "Pause (Space)"));

    EXPECT_EQ(label("studio_shortcut_list"), "Keys (F1)");
    bench.click("studio_shortcut_list");
    bench.frames(2);
    // Each help row's label is the key bound to that action.
    for (const auto& [row, key] : {std::pair<const char*, const char*>{"shortcut_help_stop_job", "End"},
                                   {"shortcut_help_home", "H"}, {"shortcut_help_unlock", "X"},
                                   {"shortcut_help_feed_hold_resume", "Space"}})
        EXPECT_EQ(label(row), key) << row;
    bench.click("studio_shortcut_list");
    bench.frames(2);
    EXPECT_FALSE(bench.has("shortcut_help_home")) << "the same button hides the list";

    // A tap is one frame down and one frame up.
    const auto tap = [&](int key) {
        bench.holdKey(key);
        bench.frame();
        bench.releaseKey(key);
        bench.frame();
    };
    // Looks for the line anywhere in the record, since other lines may be sent around it.
    const auto receivedLine = [&](const std::string& line) {
        return bench.framesUntil([&] {
            const std::vector<std::string> lines = receivedLines();
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    };
    // Unlock comes first. The test then waits until home or unlock is allowed again before
    // pressing H.
    tap(keyX);
    EXPECT_TRUE(receivedLine("$X"));
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyForHomeOrUnlock(); }));
    tap(keyH);
    EXPECT_TRUE(receivedLine("$H"));
    // Homing gets a 20-second wait.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle(); }, 20.0));

    ASSERT_TRUE(openPanelProgram());
    // Switched off so Start runs without the preflight warning, and set back to true at the end of
    // the test.
    uiPreferences().preflightWarning = false;
    clickEnabled("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Run"; }));
    tap(keycode::Space);
    EXPECT_TRUE(bench.framesUntil([&] { return grbl.stateText().rfind("Hold", 0) == 0; })) << "Space holds";
    // The second Space has to act as resume, so the test waits until the hold is complete (Hold:0)
    // and canResume holds before tapping.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.canResume() && grbl.stateText() == "Hold:0"; }));
    tap(keycode::Space);
    EXPECT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Run"; })) << "and Space resumes";
    tap(keycode::End);
    // End must both end the job and take the controller out of Run.
    EXPECT_TRUE(bench.framesUntil([&] { return !controller.isRunning() && grbl.stateText() != "Run"; })) << "End stops";
    uiPreferences().preflightWarning = true;
}

}  // namespace

namespace {

// A router that homes and keeps soft limits: a held key's long jog must end inside the travel, or the
// controller refuses the whole jog.
class StudioKeyboardSoftLimits : public uitest::StudioTest {
protected:
    // Starts from the studio machine and replaces its settings with the two entries, both set to
    // 1.
    static vgrbl::Options softLimitedRouter() {
        vgrbl::Options options = uitest::studioMachine();
        options.settings = {{22, 1}, {20, 1}};
        return options;
    }
    // Same fresh hands-on state as StudioKeyboard, for the same reason.
    StudioKeyboardSoftLimits() : StudioTest(softLimitedRouter()) { handsOnState() = HandsOnState{}; }
    ~StudioKeyboardSoftLimits() override { handsOnState() = HandsOnState{}; }
};

TEST_F(StudioKeyboardSoftLimits, HeldKeyJogsToJustInsideTheTravel) {
    bench.click("studio_connect");
    // Connects by the button instead of connectThroughScreen and stops at the point where home or
    // unlock is allowed, since homing comes next.
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.clientConnected() && controller.isReadyForHomeOrUnlock(); }));
    bench.click("studio_home");
    ASSERT_TRUE(bench.framesUntil([&] {
        // A status report after homing, with the position the controller has.
        const float reportedX = controller.statusSnapshot().machinePos[0];
        // Waits until soft limits are on in the motion settings and the reported X matches the
        // simulator's to 0.001. This way the controller works out the jog length from the same
        // position the test reads.
        return grbl.stateText() == "Idle" && controller.isReadyIdle() && controller.getMotionSettings().softLimits &&
               std::fabs(reportedX - grbl.machinePosition()[0]) < 0.001;
    }));
    grbl.clearRecord();
    // The expected length comes from setting 130. With startX = -5 and travel = 300 it is 294.99,
    // which ends at -299.99, 0.01 inside the travel.
    const double travel = grbl.setting(130);
    const double startX = grbl.machinePosition()[0];
    bench.holdKey(keycode::Left);
    ASSERT_TRUE(bench.framesUntil([&] { return !receivedLines().empty(); }));
    const std::string line = receivedLines().front();
    ASSERT_EQ(line.rfind("$J=G91 X-", 0), 0u) << line;
    // Skips the nine characters of "$J=G91 X-", so stod reads the length without its sign.
    const double distance = std::stod(line.substr(9));
    EXPECT_NEAR(distance, startX + travel - 0.01, 0.002) << line;
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Jog"; })) << "accepted, not error:15";
    bench.releaseKey(keycode::Left);
    bench.frame();
    // The cancel byte can land after the frame, so this waits on the realtime record itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return grbl.receivedRealtime().find('\x85') != std::string::npos; }));
    EXPECT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Idle"; }));
}

// Injected pad states, no device: full right gives short jogs; letting go cancels and the machine stops
// within one short move of where it was at the release.
TEST_F(StudioKeyboard, GamepadSticksJogInShortMovesThatStopOnRelease) {
    // The lambda captures pad by reference, so every later change to pad is seen at the next poll.
    GamepadState pad;
    pad.connected = true;
    pad.name = "Bench pad";
    handsOnState().gamepadSource = [&] { return pad; };
    ASSERT_TRUE(connectThroughScreen());
    bench.frame();
    EXPECT_EQ(label("studio_gamepad"), formatMessage("gamepad.connected", "Bench pad"));

    pad.axes[0] = 1.0f;  // full right at 1000 mm/min: 0.1 s moves of 1.66667 mm
    // At least four lines show the stick keeps jogging, and every one must be the same short move:
    // 1000 mm/min for 0.1 s is 1.66667 mm.
    ASSERT_TRUE(bench.framesUntil([&] { return receivedLines().size() >= 4; }));
    for (const std::string& line : receivedLines()) EXPECT_EQ(line, "$J=G91 X1.66667 F1000");
    pad.axes[0] = 0.05f;  // back inside the dead zone
    // The position when the stick returns. After the cancel, the machine may go on at most one
    // short move past it, with 0.001 slack.
    const double atRelease = grbl.machinePosition()[0];
    bench.frame();
    ASSERT_TRUE(cancelArrives());
    ASSERT_TRUE(bench.framesUntil([&] { return grbl.stateText() == "Idle"; }));
    EXPECT_LE(grbl.machinePosition()[0] - atRelease, 1.66667 + 1e-3);

    pad.connected = false;  // unplugged
    bench.frame();
    EXPECT_FALSE(bench.has("studio_gamepad"));
}

}  // namespace
