// Macros on the Studio screen against the virtual controller: a macro with placeholders sends its filled
// lines one by one through the console's path, a refused macro sends nothing, the buttons wait while a job
// runs, the editor refuses bad lines and keys already in use; and the label fit of the new tab and dialogs.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine/key_chord.h"
#include "studio_fixture.h"
#include "ui/studio/hands_on_state.h"

namespace {

class StudioMacros : public uitest::StudioTest {
protected:
    // Hands-on state is shared by the screen, so each macro test starts and ends with a fresh one.
    StudioMacros() { handsOnState() = HandsOnState{}; }
    ~StudioMacros() override { handsOnState() = HandsOnState{}; }

    void useMacros(const std::vector<Macro>& macros) {
        // Sets macrosLoaded before passing the list to changeMacros, so the tab shows exactly the
        // list given here.
        handsOnState().macrosLoaded = true;
        changeMacros(macros);
    }
    bool consoleShows(const std::string& text) {
        // Matches any console entry containing the text, so an entry's prefix or trailing text
        // does not matter.
        for (const std::string& entry : controller.copyConsole()) {
            if (entry.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void openMacrosTab() {
        bench.click("studio_macros_tab");
        bench.frame();
    }
    // Clicks into the field, selects all and types the text over it.
    void replaceText(const std::string& id, const std::string& text) {
        bench.click(id);
        // Ctrl is held only around the A key, so Ctrl+A selects the field's text and the typed
        // text replaces it.
        ImGui::GetIO().KeyCtrl = true;
        bench.key(ImGuiKey_A);
        ImGui::GetIO().KeyCtrl = false;
        bench.type(text);
    }
    std::string saveAndRead() {
        // One frame after Save, the message label holds the refusal, or the editor has closed on
        // success.
        bench.click("macro_editor_save");
        bench.frame();
        return label("macro_editor_message");
    }
};

TEST_F(StudioMacros, PlaceholdersAreFilledAndEachLineGoesThroughTheConsole) {
    ASSERT_TRUE(connectThroughScreen());
    controller.sendMdi("G0 X12.5 Y-3");
    // Waits for a status report with the new work position, so the placeholders fill from X 12.5
    // and Y -3.
    ASSERT_TRUE(bench.framesUntil([&] {
        const StatusReport status = controller.statusSnapshot();
        return grbl.stateText() == "Idle" && controller.isReadyIdle() && status.workPos[0] == 12.5f &&
               status.workPos[1] == -3.0f;  // a status report with the new position
    }));
    grbl.clearRecord();
    // Macro 0 swaps work X and Y and reads machine Z. Macro 1 needs a probe result. Macro 2 has
    // Ctrl + (A + 6), that is Ctrl+G, as its key.
    useMacros({{"Swap", {"G0 X{wpos.y} Y{wpos.x}", "G91", "G0 Z{mpos.z}", "G90"}, {}},
               {"Probe", {"G0 Z{probe.z}"}, {}},
               {"Keyed", {"G4 P0.01"}, {keycode::A + 6, keymod::Ctrl}}});
    openMacrosTab();
    bench.click("studio_macro_0");
    // Four received lines for the four macro lines, and idle so every one was acknowledged before
    // the next went out.
    ASSERT_TRUE(bench.framesUntil([&] { return receivedLines().size() == 4 && controller.isReadyIdle(); }))
        << ::testing::PrintToString(receivedLines()) << " " << handsOnState().macroMessage << " " << controller.getStateText()
        << ::testing::PrintToString(controller.copyConsole());
    // Placeholders are filled with three decimals: wpos.y -3 gives X-3.000, wpos.x 12.5 gives
    // Y12.500, and mpos.z is 0.000 here.
    EXPECT_EQ(receivedLines(), (std::vector<std::string>{"G0 X-3.000 Y12.500", "G91", "G0 Z0.000", "G90"}));
    // The '>> ' echo in the console shows the line took the console's path.
    EXPECT_TRUE(consoleShows(">> G0 X-3.000 Y12.500"));

    grbl.clearRecord();
    bench.click("studio_macro_1");
    bench.frames(5);
    EXPECT_TRUE(receivedLines().empty()) << "no probe contact yet: refused, nothing sent";
    // The refusal message names the placeholder that could not be filled.
    EXPECT_NE(label("studio_macro_message").find("{probe.z}"), std::string::npos) << label("studio_macro_message");

    ImGui::GetIO().KeyCtrl = true;  // the bench's modifiers stay as set
    bench.holdKey(keycode::A + 6);
    bench.frame();
    bench.releaseKey(keycode::A + 6);
    ImGui::GetIO().KeyCtrl = false;
    ASSERT_TRUE(bench.framesUntil([&] { return !receivedLines().empty(); }));
    EXPECT_EQ(receivedLines(), std::vector<std::string>{"G4 P0.01"}) << "the macro's shortcut runs it";
}

TEST_F(StudioMacros, ButtonsWaitWhileAJobRuns) {
    ASSERT_TRUE(connectThroughScreen());
    useMacros({{"Park", {"G53 G0 Z-1"}, {}}});
    // At F100, the 50 mm move keeps the job running long enough for the checks below.
    const std::string program = "G1 X50 F100\nG1 X0\n";
    ASSERT_TRUE(openProgramFile(controller, writeProgram("long.nc", program), recentFiles()));
    openMacrosTab();
    EXPECT_TRUE(enabled("studio_macro_0"));
    // Started directly rather than by the button, so no preflight dialog comes up.
    controller.startJob();
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isRunning(); }));
    bench.frame();
    EXPECT_FALSE(enabled("studio_macro_0"));
    // A click on the disabled button must not queue the macro either.
    bench.click("studio_macro_0");
    ASSERT_TRUE(bench.framesUntil([&] { return !controller.isRunning() && controller.isReadyIdle(); }));
    bench.frames(10);
    const std::vector<std::string> lines = receivedLines();
    // The Park line must not appear even after the job ends, which shows the click was not held
    // back and sent later.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "G53 G0 Z-1"), 0);
}

TEST_F(StudioMacros, EditorSavesToTheDataFolderAndRefusesResetsLongLinesAndTakenKeys) {
    useMacros({});
    openMacrosTab();
    bench.click("studio_macro_new");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("macro_editor_save"); }));
    replaceText("##MacroName", "Park");
    replaceText("##MacroLines", "G53 G0 Z-1\n$RST=#");
    std::string message = saveAndRead();
    EXPECT_NE(message.find("$RST=#"), std::string::npos) << message;
    EXPECT_NE(message.find("2"), std::string::npos) << "names the line: " << message;
    // An 80-character second line is refused, and the message must contain 79.
    replaceText("##MacroLines", "G53 G0 Z-1\n" + std::string(80, 'X'));
    message = saveAndRead();
    EXPECT_NE(message.find("79"), std::string::npos) << message;
    // A valid text with a trailing newline. The saved macro has two lines, so nothing is kept for
    // the empty end.
    replaceText("##MacroLines", "G53 G0 Z-1\nG53 G0 X-5 Y-5\n");

    bench.click("macro_editor_change_key");
    bench.key(ImGuiKey_LeftArrow);  // taken by jogging X-
    EXPECT_EQ(label("macro_editor_key"), "Left");
    message = saveAndRead();
    // The refusal names the action that already owns the key, by its translated label.
    EXPECT_NE(message.find(tr("shortcut.jog_x_minus")), std::string::npos) << message;
    bench.click("macro_editor_change_key");
    // Z is free, so this save succeeds and closes the editor.
    bench.key(ImGuiKey_Z);
    saveAndRead();
    bench.frames(2);
    EXPECT_FALSE(bench.has("macro_editor_save")) << "saved and closed: " << label("macro_editor_message");
    // Read back from the data folder: A + 25 is Z, with no modifiers.
    EXPECT_EQ(loadMacros(macrosPath()), (std::vector<Macro>{{"Park", {"G53 G0 Z-1", "G53 G0 X-5 Y-5"}, {keycode::A + 25, 0}}}));
    EXPECT_EQ(label("studio_macro_0"), "Park");
}

TEST_F(StudioMacros, ShortcutsDialogRefusesATakenKeyAndSavesTheMap) {
    // The macro owns P (A + 15), so giving P to a jog action must be refused with the macro's
    // name.
    useMacros({{"Park", {"G53 G0 Z-1"}, {keycode::A + 15, 0}}});
    openMacrosTab();
    bench.click("studio_shortcuts");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("shortcut_save"); }));
    bench.click("shortcut_change_jog_z_plus");
    // Up is taken by jog Y+. The message names that action, and jog Z+ keeps Page Up.
    bench.key(ImGuiKey_UpArrow);
    EXPECT_NE(label("shortcut_message").find(tr("shortcut.jog_y_plus")), std::string::npos) << label("shortcut_message");
    EXPECT_EQ(label("shortcut_key_jog_z_plus"), "Page Up") << "refused: unchanged";
    bench.click("shortcut_change_jog_z_plus");
    bench.key(ImGuiKey_A + 0);  // A: ImGui's own "A" maps to the A key
    bench.click("shortcut_change_jog_z_minus");
    // Sets the raw key state instead of pressing it; two frames let the key capture read it.
    ImGui::GetIO().KeysDown[keycode::A + 15] = true;  // P: the macro's key
    bench.frames(2);
    EXPECT_NE(label("shortcut_message").find("Park"), std::string::npos) << label("shortcut_message");
    bench.click("shortcut_save");
    bench.frames(2);
    // Only the accepted change is saved: jog Z+ becomes A in the file, and jog Z- keeps Page Down
    // in the live map.
    EXPECT_EQ(loadShortcutMap(shortcutsPath())[ShortcutAction::JogZPlus], (KeyChord{keycode::A, 0}));
    EXPECT_EQ(handsOnState().shortcuts[ShortcutAction::JogZMinus], (KeyChord{keycode::PageDown, 0}));
}

TEST_F(StudioMacros, NewPartsFitInEveryLanguage) {
    useMacros({{"Park", {"G53 G0 Z-1"}, {}}, {"Laser focus", {"M3 S10"}, {}}});
    openMacrosTab();
    const auto check = [&](const char* situation) { uitest::expectLayoutFitsInEachLanguage(bench, situation); };
    check("macros tab");
    // Each panel or dialog is opened by setting the hands-on state directly and closed by its
    // cancel button before the next check.
    handsOnState().helpShown = true;
    check("shortcut help");
    handsOnState().helpShown = false;
    handsOnState().shortcutsDialogRequested = true;
    check("shortcuts dialog");
    bench.click("shortcut_cancel");
    // Index 0 opens the editor on an existing macro, so its fields are filled for the check.
    handsOnState().macroEditorIndex = 0;
    handsOnState().macroEditorRequested = true;
    check("macro editor");
    bench.click("macro_editor_cancel");
}

}  // namespace
