// The list of keyboard shortcuts over the Studio screen, switched on and off with its key (F1).
#include <imgui.h>

#include <string>

#include "app/i18n.h"
#include "ui/studio/hands_on_state.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/dialogs/fitted_size.h"
#include "ui/widget_kit.h"

void drawShortcutHelp() {
    HandsOnState& state = handsOnState();
    // Nothing is drawn while hidden; the list button and the close buttons toggle this flag.
    if (!state.helpShown) return;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    // Re-centred on every frame, not only when it first appears.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.94f);
    const std::string title = makeLabel("shortcut.help_title", "ShortcutHelp");
    // Passing helpShown gives the window a close button that clears it. ImGui requires End even
    // when Begin returns false.
    if (!ImGui::Begin(title.c_str(), &state.helpShown, flags)) {
        ImGui::End();
        return;
    }
    if (ImGui::BeginTable("ShortcutHelpTable", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        // One row per shortcut action in enum order; an action without a bound chord shows the
        // unbound text instead of keys.
        for (int i = 0; i < kShortcutActionCount; ++i) {
            const auto action = static_cast<ShortcutAction>(i);
            const KeyChord& chord = state.shortcuts[action];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(tr(shortcutTextKey(action)));
            ImGui::TableNextColumn();
            const std::string keys = chord.bound() ? keyChordText(chord) : tr("shortcut.unbound");
            ImGui::TextUnformatted(keys.c_str());
            // Each row is recorded under an id built from the action's file name.
            recordItem((std::string("shortcut_help_") + shortcutFileName(action)).c_str(), ItemKind::Other, keys.c_str());
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    // Editing hides this list and asks for the shortcut dialog through the shared state.
    if (labelledButton("shortcut.edit", "shortcut_help_edit", fittedSize("shortcut.edit", S(160.0f, 32.0f)), FocusBlue)) {
        state.helpShown = false;
        state.shortcutsDialogRequested = true;
    }
    ImGui::SameLine();
    if (labelledButton("common.close", "shortcut_help_close", fittedSize("common.close", S(120.0f, 32.0f)), FocusBlue))
        state.helpShown = false;
    ImGui::End();
}

void drawShortcutListButton(float titleWidth) {
    HandsOnState& state = handsOnState();
    // The cursor is saved and put back at the end, so placing the button on the title line leaves
    // the card's layout where it was.
    const ImVec2 back = ImGui::GetCursorPos();
    std::string text = withShortcutKey(tr("shortcut.list_button"), ShortcutAction::ShowHelp);
    // Where the title leaves too little room (a long title, a small screen), the key alone.
    const float room = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x - titleWidth - S(8.0f);
    const KeyChord& key = state.shortcuts[ShortcutAction::ShowHelp];
    if (ImGui::CalcTextSize(text.c_str()).x + S(16.0f) > room && key.bound()) text = keyChordText(key);
    // The part after ### fixes the ID, so the button keeps its identity when its text switches
    // between the full label and the key alone.
    const std::string label = text + "###studio_shortcut_list";
    // On the card's title line, at its right end, no taller than the title.
    const ImVec2 size(ImGui::CalcTextSize(text.c_str()).x + S(16.0f), ImGui::GetTextLineHeight() + S(4.0f));
    // Right-aligned in the content region and lifted 2 units above its top edge, onto the title
    // line.
    ImGui::SetCursorPos(ImVec2(ImGui::GetWindowContentRegionMax().x - size.x, ImGui::GetWindowContentRegionMin().y - S(2.0f)));
    // No vertical frame padding keeps the button at the text line height plus 4 units.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(S(8.0f), 0.0f));
    if (feedbackButton(label.c_str(), size, FocusBlue)) state.helpShown = !state.helpShown;
    ImGui::PopStyleVar();
    if (lastItemHovered()) showTooltip(tr("shortcut.help_title"));
    ImGui::SetCursorPos(back);
}
