// Pictures of the keyboard and macro parts through the real OpenGL back end under Xvfb, in each language:
// the shortcut list over the Studio screen, the shortcuts dialog with a refused key, and the macro editor.
#include <gtest/gtest.h>

#include "gl_screen.h"
#include "machine/key_chord.h"
#include "studio_fixture.h"
#include "ui/studio/hands_on_state.h"

namespace {

using uitest::GlScreen;

class GlHandsOnScreens : public uitest::StudioTest {
protected:
    GlHandsOnScreens() { handsOnState() = HandsOnState{}; }
    ~GlHandsOnScreens() override { handsOnState() = HandsOnState{}; }

    GlScreen screen;
};

TEST_F(GlHandsOnScreens, ShortcutHelpDialogAndMacroEditorInEachLanguage) {
    ASSERT_TRUE(screen.ok());
    handsOnState().macrosLoaded = true;
    changeMacros({{"Park", {"G53 G0 Z-1", "G53 G0 X-5 Y-5"}, {keycode::A + 15, keymod::Ctrl}},
                  {"Laser focus", {"M3 S10", "G1 F100", "M5"}, {}},
                  {"Probe corner", {"G38.2 Z-20 F100", "G10 L20 P0 Z{probe.z}"}, {}}});
    bench.click("studio_macros_tab");
    handsOnState().helpShown = true;
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "shortcut_help"));
    handsOnState().helpShown = false;

    handsOnState().shortcutsDialogRequested = true;
    bench.frames(2);
    bench.click("shortcut_change_jog_z_plus");
    bench.key(ImGuiKey_UpArrow);  // refused: Y+ has it
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "shortcuts_dialog"));
    bench.click("shortcut_cancel");

    handsOnState().macroEditorIndex = 2;
    handsOnState().macroEditorRequested = true;
    bench.frames(2);
    bench.click("macro_editor_save");  // accepted; open it again with a refused line
    handsOnState().macroEditorRequested = true;
    bench.frames(2);
    bench.click("##MacroLines");
    ImGui::GetIO().KeyCtrl = true;
    bench.key(ImGuiKey_End);
    ImGui::GetIO().KeyCtrl = false;
    bench.type("\nG0 Z{probe.w}");
    bench.click("macro_editor_save");
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "macro_editor"));
    bench.click("macro_editor_cancel");
}

}  // namespace
