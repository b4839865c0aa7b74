// The macro editor: a name, G-code lines with placeholders, an optional shortcut. Saving refuses a
// macro that checkMacro refuses (with the line and the reason) and a shortcut already in use.
#include <imgui.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "app/i18n.h"
#include "ui/dialog_room.h"
#include "ui/dialogs/fitted_size.h"
#include "ui/key_capture.h"
#include "ui/studio/hands_on_state.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/widget_kit.h"

namespace {

// Holds the editor's buffers while the popup lives. startEditing resets all of it for each new
// request, so a refusal from an earlier save does not carry over.
struct MacroEditorState {
    int index = -1;  // the macro edited, -1 for a new one
    // The fixed sizes limit the input: the name keeps at most 63 bytes and the lines at most 4095,
    // and longer macro text is cut when it is loaded.
    char name[64] = "";
    char lines[4096] = "";
    KeyChord shortcut;
    bool capturing = false;
    // Why the last save was refused, kept as keys so the text follows the language.
    MacroProblem problem;
    // An unbound takenKey means there is no shortcut conflict to report.
    KeyChord takenKey;
    std::optional<ShortcutAction> takenByAction;
    std::string takenByMacro;
};

std::string refusalText(const MacroEditorState& state) {
    if (state.problem) {
        std::string text = formatMessage(state.problem.key.c_str(), state.problem.detail);
        if (state.problem.line >= 0) text = formatMessage("macro.line_number", std::to_string(state.problem.line + 1)) + " " + text;
        return text;
    }
    if (!state.takenKey.bound()) return {};
    const std::string owner = state.takenByAction ? tr(shortcutTextKey(*state.takenByAction)) : state.takenByMacro;
    return formatMessage("shortcut.conflict", keyChordText(state.takenKey)) + " " + owner;
}

MacroEditorState& editorState() {
    static MacroEditorState state;
    return state;
}

// strncpy leaves a text that fills the buffer without a terminator, so the last byte is set by
// hand. size must be at least 1.
void copyInto(char* buffer, std::size_t size, const std::string& text) {
    std::strncpy(buffer, text.c_str(), size - 1);
    buffer[size - 1] = '\0';
}

// An index outside the macro list, such as -1, opens an empty editor for a new macro.
void startEditing(MacroEditorState& state, const HandsOnState& hands) {
    state = MacroEditorState{};
    state.index = hands.macroEditorIndex;
    if (state.index < 0 || state.index >= static_cast<int>(hands.macros.size())) {
        state.index = -1;
        return;
    }
    const Macro& macro = hands.macros[static_cast<std::size_t>(state.index)];
    copyInto(state.name, sizeof state.name, macro.name);
    std::string text;
    // Each line gets a trailing newline, so the lines "G0" and "G1" load as "G0\nG1\n", which
    // editedMacro splits back into the same two lines.
    for (const std::string& line : macro.lines) text += line + "\n";
    copyInto(state.lines, sizeof state.lines, text);
    state.shortcut = macro.shortcut;
}

Macro editedMacro(const MacroEditorState& state) {
    Macro macro;
    macro.name = state.name;
    std::istringstream in(state.lines);
    // Strips a trailing carriage return, so lines pasted with CRLF endings match lines typed by
    // hand.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        macro.lines.push_back(line);
    }
    while (!macro.lines.empty() && macro.lines.back().find_first_not_of(" \t") == std::string::npos) macro.lines.pop_back();
    macro.shortcut = state.shortcut;
    return macro;
}

// True when saved; otherwise the message says why not.
bool save(MacroEditorState& state) {
    HandsOnState& hands = handsOnState();
    const Macro macro = editedMacro(state);
    state.problem = checkMacro(macro);
    state.takenKey = KeyChord{};
    if (state.problem) return false;
    const KeyOwner owner = keyOwner(hands.shortcuts, hands.macros, macro.shortcut, std::nullopt, state.index);
    if (owner.taken()) {
        state.takenKey = macro.shortcut;
        state.takenByAction = owner.action;
        state.takenByMacro = owner.macro;
        return false;
    }
    // Works on a copy and hands the whole new list to changeMacros; a new macro is appended at the
    // end.
    std::vector<Macro> macros = hands.macros;
    if (state.index >= 0) macros[static_cast<std::size_t>(state.index)] = macro;
    else macros.push_back(macro);
    changeMacros(macros);
    return true;
}

void shortcutRow(MacroEditorState& state) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("macro.shortcut"));
    ImGui::SameLine();
    // While capturing, captureKey is polled each frame. Any result other than None ends the
    // capture, and only a Chord replaces the shortcut.
    if (state.capturing) {
        KeyChord chord;
        const KeyCapture capture = captureKey(chord);
        if (capture != KeyCapture::None) state.capturing = false;
        if (capture == KeyCapture::Chord) state.shortcut = chord;
    }
    const std::string keys = state.capturing ? tr("shortcut.press_key")
                             : state.shortcut.bound() ? keyChordText(state.shortcut)
                                                      : tr("shortcut.unbound");
    ImGui::TextUnformatted(keys.c_str());
    recordItem("macro_editor_key", ItemKind::Other, keys.c_str());
    ImGui::SameLine();
    if (labelledButton("shortcut.change", "macro_editor_change_key", fittedSize("shortcut.change", S(110.0f, 28.0f)), FocusBlue))
        state.capturing = true;
    ImGui::SameLine();
    if (labelledButton("shortcut.clear", "macro_editor_clear_key", fittedSize("shortcut.clear", S(90.0f, 28.0f)), FocusBlue))
        state.shortcut = KeyChord{};
}

}  // namespace

void drawMacroEditorDialog() {
    HandsOnState& hands = handsOnState();
    MacroEditorState& state = editorState();
    const std::string title = makeLabel("macro.editor_title", "MacroEditorDialog");
    // The request flag is taken here, so the editor is reset and opened once per request.
    if (hands.macroEditorRequested) {
        hands.macroEditorRequested = false;
        startEditing(state, hands);
        ImGui::OpenPopup(title.c_str());
    }
    ImGui::SetNextWindowSize(S(720.0f, 0.0f), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    keepNextDialogInWindow();
    // With no close box (nullptr), the popup closes only through Save, Delete or Cancel.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted(tr("macro.name"));
    ImGui::SetNextItemWidth(S(680.0f));
    ImGui::InputText("##MacroName", state.name, sizeof state.name);
    recordItem("##MacroName", ItemKind::Input, state.name);
    ImGui::TextUnformatted(tr("macro.lines"));
    ImGui::InputTextMultiline("##MacroLines", state.lines, sizeof state.lines, S(680.0f, 180.0f));
    recordItem("##MacroLines", ItemKind::Input, state.lines);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(680.0f));
    ImGui::TextDisabled("%s", tr("macro.placeholders"));
    ImGui::PopTextWrapPos();
    shortcutRow(state);
    const std::string refusal = refusalText(state);
    if (!refusal.empty()) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(680.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
        ImGui::TextWrapped("%s", refusal.c_str());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        recordItem("macro_editor_message", ItemKind::Other, refusal.c_str());
    }
    ImGui::Spacing();
    // save runs only when the button was pressed, because && stops early. A refused save keeps the
    // popup open and shows the refusal.
    if (labelledButton("shortcut.save", "macro_editor_save", fittedSize("shortcut.save", S(120.0f, 34.0f)), FocusBlue) &&
        save(state))
        ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    // Delete is offered only for an existing macro. It removes the entry at state.index at once,
    // with no confirmation.
    if (state.index >= 0 &&
        labelledButton("macro.delete", "macro_editor_delete", fittedSize("macro.delete", S(120.0f, 34.0f)), FocusBlue)) {
        std::vector<Macro> macros = hands.macros;
        macros.erase(macros.begin() + state.index);
        changeMacros(macros);
        ImGui::CloseCurrentPopup();
    }
    // SameLine runs only when Delete was drawn, so for a new macro Cancel follows Save directly.
    if (state.index >= 0) ImGui::SameLine();
    if (labelledButton("common.cancel", "macro_editor_cancel", fittedSize("common.cancel", S(120.0f, 34.0f)), FocusBlue))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
