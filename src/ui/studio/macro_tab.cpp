// The macros tab of the command card: one button per macro (disabled while a job runs or the machine is
// not ready), its edit button, a new-macro button, the shortcuts button and the last refusal.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/i18n.h"
#include "ui/dialogs/fitted_size.h"
#include "ui/studio/hands_on_state.h"
#include "ui/studio/macro_runner.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/widget_kit.h"

namespace {

// The "###" suffix ties the button's identity to its index, so renamed or duplicate macro names do
// not clash.
void macroButton(HandsOnState& state, int index, bool enabled, float width) {
    const Macro& macro = state.macros[static_cast<std::size_t>(index)];
    const std::string id = "studio_macro_" + std::to_string(index);
    const std::string label = macro.name + "###" + id;
    ImGui::BeginDisabled(!enabled);
    const bool clicked = feedbackButton(label.c_str(), ImVec2(width, S(40.0f)), FocusBlue);
    ImGui::EndDisabled();
    if (clicked && enabled) runMacro(index);
    // Checked after EndDisabled, which adds no item, so the hover still refers to the macro
    // button. AllowWhenDisabled shows the shortcut on a disabled button too.
    if (macro.shortcut.bound() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        showTooltip(keyChordText(macro.shortcut).c_str());
    ImGui::SameLine(0.0f, S(2.0f));
    const std::string edit = "studio_macro_edit_" + std::to_string(index);
    // The edit button only records which macro to edit and raises a request flag.
    if (labelledButton("macro.edit", edit.c_str(), fittedSize("macro.edit", S(70.0f, 40.0f)), FocusBlue)) {
        state.macroEditorIndex = index;
        state.macroEditorRequested = true;
    }
}

}  // namespace

void drawMacroTab() {
    HandsOnState& state = handsOnState();
    const bool enabled = canRunMacro();
    const float buttonWidth = S(190.0f);
    // One grid cell holds the macro button, the 2-pixel gap, the edit button and the item spacing.
    // With 600 available and a 290 cell, two macros share a row, and at least one column is always
    // used.
    const float cell = buttonWidth + S(2.0f) + fittedSize("macro.edit", S(70.0f, 40.0f)).x + ImGui::GetStyle().ItemSpacing.x;
    const int columns = std::max(1, static_cast<int>(ImGui::GetContentRegionAvail().x / cell));
    if (state.macros.empty()) ImGui::TextDisabled("%s", tr("macro.none"));
    for (int i = 0; i < static_cast<int>(state.macros.size()); ++i) {
        // Every macro after the first in each row goes on the same line; index 2 of a two-column
        // grid starts a new row.
        if (i % columns != 0) ImGui::SameLine();
        macroButton(state, i, enabled, buttonWidth);
    }
    ImGui::Spacing();
    if (labelledButton("macro.new", "studio_macro_new", fittedSize("macro.new", S(160.0f, 32.0f)), FocusBlue)) {
        // -1 asks the editor for a new macro instead of an existing one.
        state.macroEditorIndex = -1;
        state.macroEditorRequested = true;
    }
    ImGui::SameLine();
    if (labelledButton("shortcut.edit", "studio_shortcuts", fittedSize("shortcut.edit", S(160.0f, 32.0f)), FocusBlue))
        state.shortcutsDialogRequested = true;
    // The hint appears only when there are macros to disable. It shows "running" while a macro
    // name is set and the general disabled text otherwise.
    if (!enabled && !state.macros.empty()) {
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("%s", tr(state.runningMacro.empty() ? "macro.disabled" : "macro.running"));
    }
    // The message stays until the next accepted runMacro clears it or a new stop replaces it.
    if (!state.macroMessage.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
        ImGui::TextWrapped("%s", state.macroMessage.c_str());
        ImGui::PopStyleColor();
        recordItem("studio_macro_message", ItemKind::Other, state.macroMessage.c_str());
    }
}
