// The shortcuts dialog: every action with its key; a key is changed by pressing it, and a key another
// action already uses is refused with that action's name.
#include <imgui.h>

#include <string>

#include "app/i18n.h"
#include "ui/dialog_room.h"
#include "ui/dialogs/fitted_size.h"
#include "ui/key_capture.h"
#include "ui/studio/hands_on_state.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/widget_kit.h"

namespace {

// Working state of the open dialog. The draft starts as a copy of the live shortcuts and is handed
// back only by Save. Cancel and Escape leave the live map untouched, and the next opening resets
// everything.
struct ShortcutsDialogState {
    ShortcutMap draft;
    int capturing = -1;     // the row waiting for a key, or -1
    KeyChord refusedKey;    // the last key refused, and who has it
    KeyOwner refusedOwner;
};

// Returns an empty string unless the last key was refused. The owner is named by its translated
// action text when it is an action, and otherwise by the macro's name, appended after the
// formatted conflict message.
std::string refusalText(const ShortcutsDialogState& state) {
    if (!state.refusedOwner.taken()) return {};
    const std::string owner =
        state.refusedOwner.action ? tr(shortcutTextKey(*state.refusedOwner.action)) : state.refusedOwner.macro;
    return formatMessage("shortcut.conflict", keyChordText(state.refusedKey)) + " " + owner;
}

// A function-local static, so the draft, capture row and refusal survive from one frame to the
// next while the popup stays open.
ShortcutsDialogState& dialogState() {
    static ShortcutsDialogState state;
    return state;
}

// Called each frame while a row is capturing. A None result keeps the row waiting for a key. Any
// other result ends the capture, and Escape ends it without a change. For a real chord, keyOwner
// is asked who else holds it in the draft or the macros, with this action passed in. The draft is
// changed only when nobody else has the chord.
void takeKey(ShortcutsDialogState& state) {
    KeyChord chord;
    const KeyCapture capture = captureKey(chord);
    if (capture == KeyCapture::None) return;
    // The capturing value is a row number, and rows run from 0 to kShortcutActionCount - 1 in
    // action order, so it converts directly to the action.
    const auto action = static_cast<ShortcutAction>(state.capturing);
    state.capturing = -1;
    if (capture == KeyCapture::Escape) return;
    // The chord is stored even when it is accepted, but refusalText shows it only while
    // refusedOwner is taken.
    state.refusedKey = chord;
    state.refusedOwner = keyOwner(state.draft, handsOnState().macros, chord, action, -1);
    if (!state.refusedOwner.taken()) state.draft[action] = chord;
}

// Draws one table row in three columns: the translated action name, the current key text, and the
// Change and Clear buttons. Ids are suffixed with shortcutFileName so each row's items stay
// distinct.
void actionRow(ShortcutsDialogState& state, int row) {
    const auto action = static_cast<ShortcutAction>(row);
    const KeyChord& chord = state.draft[action];
    const std::string name = shortcutFileName(action);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(shortcutTextKey(action)));
    ImGui::TableNextColumn();
    // The capturing row shows a press-a-key prompt instead of its chord, and an unbound chord
    // shows the unbound text.
    const std::string keys = state.capturing == row ? tr("shortcut.press_key")
                             : chord.bound()        ? keyChordText(chord)
                                                    : tr("shortcut.unbound");
    ImGui::TextUnformatted(keys.c_str());
    recordItem(("shortcut_key_" + name).c_str(), ItemKind::Other, keys.c_str());
    ImGui::TableNextColumn();
    if (labelledButton("shortcut.change", ("shortcut_change_" + name).c_str(), fittedSize("shortcut.change", S(110.0f, 28.0f)),
                       FocusBlue)) {
        // Starting a capture clears any earlier refusal. Pressing Change on another row moves the
        // capture there.
        state.capturing = row;
        state.refusedOwner = KeyOwner{};
    }
    ImGui::SameLine();
    // Clear puts an empty KeyChord{} in the draft at once, with no conflict check.
    if (labelledButton("shortcut.clear", ("shortcut_clear_" + name).c_str(), fittedSize("shortcut.clear", S(90.0f, 28.0f)),
                       FocusBlue))
        state.draft[action] = KeyChord{};
}

}  // namespace

// Drawn every frame. The request flag is consumed once, so the popup opens a single time per
// request.
void drawShortcutsDialog() {
    HandsOnState& hands = handsOnState();
    ShortcutsDialogState& state = dialogState();
    const std::string title = makeLabel("shortcut.dialog_title", "ShortcutsDialog");
    if (hands.shortcutsDialogRequested) {
        hands.shortcutsDialogRequested = false;
        // The state is reset before copying so that a capture or refusal left from an earlier
        // opening is not carried over.
        state = ShortcutsDialogState{};
        state.draft = hands.shortcuts;
        ImGui::OpenPopup(title.c_str());
    }
    ImGui::SetNextWindowSize(S(760.0f, 0.0f), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    keepNextDialogInWindow();
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    // The key is taken before the table is drawn, so this frame's rows already show the result.
    if (state.capturing >= 0) takeKey(state);
    ImGui::TextWrapped("%s", tr("shortcut.dialog_notice"));
    ImGui::Spacing();
    if (ImGui::BeginTable("ShortcutsDialogTable", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        for (int row = 0; row < kShortcutActionCount; ++row) actionRow(state, row);
        ImGui::EndTable();
    }
    const std::string refusal = refusalText(state);
    if (!refusal.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
        ImGui::TextWrapped("%s", refusal.c_str());
        ImGui::PopStyleColor();
        recordItem("shortcut_message", ItemKind::Other, refusal.c_str());
    }
    ImGui::Spacing();
    // Defaults only replaces the draft and stops any capture; nothing is applied until Save.
    if (labelledButton("shortcut.defaults", "shortcut_defaults", fittedSize("shortcut.defaults", S(160.0f, 34.0f)), FocusBlue)) {
        state.draft = defaultShortcutMap();
        state.capturing = -1;
        state.refusedOwner = KeyOwner{};
    }
    ImGui::SameLine();
    // Save hands the whole draft to changeShortcutMap and closes. Cancel just closes, and the
    // draft is thrown away on the next opening.
    if (labelledButton("shortcut.save", "shortcut_save", fittedSize("shortcut.save", S(120.0f, 34.0f)), FocusBlue)) {
        changeShortcutMap(state.draft);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (labelledButton("common.cancel", "shortcut_cancel", fittedSize("common.cancel", S(120.0f, 34.0f)), FocusBlue))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
