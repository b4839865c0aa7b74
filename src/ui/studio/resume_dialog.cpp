// Resume from a line: the line to continue at, a safe height, the preamble that restores the state in
// force there and the warnings, and nothing is sent until the operator confirms.
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "app/ui_preferences.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// The dialog's choices and the plan made from them (made again only when they change).
struct ResumeDialogState {
    // Clamped to at least 1 before each plan is made.
    int lineNumber = 1;  // the file's line number, as the queue shows it
    bool useSafeHeight = false;
    float safeHeight = 5.0f;
    // The inputs the current plan was made from; replanIfChanged compares them with the live
    // choices. Because lineNumber is always at least 1 when compared, the 0 here cannot match, so
    // the first draw after a reset always plans.
    int plannedNumber = 0;
    bool plannedUseSafe = false;
    float plannedHeight = 0.0f;
    ResumePlan plan;
    std::vector<std::string> mayRunTwice;  // "number:  text" of the plan's lines that may run twice
};

// A single function-local state outlives frames; requestResumeDialog resets it each time the
// dialog is asked for.
ResumeDialogState& dialogState() {
    static ResumeDialogState state;
    return state;
}

// safeZ is set only while the safe height box is ticked. A plunge feed of 0 counts as none and
// leaves the option unset; the spin-up wait is always passed.
ResumeOptions optionsOf(const ResumeDialogState& d) {
    ResumeOptions options;
    if (d.useSafeHeight) options.safeZ = d.safeHeight;
    options.spinUpSeconds = uiPreferences().resumeSpinUpSeconds;
    if (uiPreferences().resumePlungeFeed > 0) options.plungeFeed = uiPreferences().resumePlungeFeed;
    return options;
}

// The spin-up wait and the plunge feed for programs without one: settings kept between runs. Returns
// true when one changed, so that the preamble is made again.
bool approachSettings() {
    UiPreferences& preferences = uiPreferences();
    // Float copies for the input widgets; the preferences themselves hold doubles, written back
    // below.
    float spinUp = static_cast<float>(preferences.resumeSpinUpSeconds);
    float plunge = static_cast<float>(preferences.resumePlungeFeed);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("halt.spin_up_seconds"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(S(90.0f));
    bool changed = ImGui::InputFloat("##ResumeSpinUp", &spinUp, 0.0f, 0.0f, "%.1f");
    recordItem("##ResumeSpinUp", ItemKind::Input);
    // On a line of its own: beside the spin-up wait it runs past the dialog's edge in longer languages.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("halt.plunge_feed"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(S(90.0f));
    changed |= ImGui::InputFloat("##ResumePlungeFeed", &plunge, 0.0f, 0.0f, "%.0f");
    recordItem("##ResumePlungeFeed", ItemKind::Input);
    // Nothing is clamped or saved on a frame without an edit.
    if (!changed) return false;
    // Clamped only after an edit: 200 seconds is saved as 120, a negative plunge feed as 0, which
    // optionsOf then treats as no plunge feed.
    preferences.resumeSpinUpSeconds = std::clamp(static_cast<double>(spinUp), 0.0, 120.0);
    preferences.resumePlungeFeed = std::clamp(static_cast<double>(plunge), 0.0, 100000.0);
    saveUiPreferences();
    return true;
}

// A new plan is made when a setting changed, the current plan is not valid, or any of the three
// choices differs from the values the plan was made from.
void replanIfChanged(ResumeDialogState& d, bool settingsChanged) {
    if (!settingsChanged && d.plan.valid && d.plannedNumber == d.lineNumber && d.plannedUseSafe == d.useSafeHeight &&
        d.plannedHeight == d.safeHeight) {
        return;
    }
    // The file line number shown to the operator is mapped to a program index before planning.
    d.plan = controller.planResumeFrom(controller.programIndexOfFileLine(d.lineNumber), optionsOf(d));
    d.mayRunTwice.clear();
    if (!d.plan.mayRunTwice.empty()) {
        // mayRunTwice holds program indices; the span from the front index to the back index is
        // copied, e.g. 40 and 43 copy four lines. Only lines still Unconfirmed are listed, so
        // confirmed lines inside the span drop out.
        const int first = d.plan.mayRunTwice.front();
        const std::vector<ProgramLine> lines = controller.copyProgramLines(first, d.plan.mayRunTwice.back() - first + 1);
        for (const ProgramLine& line : lines) {
            if (line.state == ProgramLineState::Unconfirmed) {
                d.mayRunTwice.push_back(std::to_string(line.number) + ":  " + line.text);
            }
        }
    }
    // Remembered so the following frames skip planning until a choice changes.
    d.plannedNumber = d.lineNumber;
    d.plannedUseSafe = d.useSafeHeight;
    d.plannedHeight = d.safeHeight;
}

// The lines sent and never confirmed from the resumed line on, which the controller may already hold.
void mayRunTwiceList(const ResumeDialogState& d) {
    if (d.mayRunTwice.empty()) return;
    ImGui::TextUnformatted(tr("resume.may_run_twice_lines"));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1.0f, 0.97f, 0.92f, 1.0f));
    // The box is sized for at most six rows; with ten lines it stays six rows high and the rest
    // scroll inside it.
    const float rows = static_cast<float>(std::min<std::size_t>(d.mayRunTwice.size(), 6));
    ImGui::BeginChild("ResumeMayRunTwice", ImVec2(0.0f, rows * ImGui::GetTextLineHeightWithSpacing() + S(10.0f)), true);
    for (const std::string& line : d.mayRunTwice) {
        ImGui::TextUnformatted(line.c_str());
        recordItem("ResumeMayRunTwiceLine", ItemKind::Other, line.c_str());
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace

void requestResumeDialog(int lineIndex) {
    loadUiPreferences();
    ResumeDialogState& d = dialogState();
    // Every choice goes back to its default on each request, then the program index is turned into
    // its file line number; with no line at that index the number falls back to index + 1, and a
    // negative index counts as 0.
    d = ResumeDialogState{};
    const std::vector<ProgramLine> lines = controller.copyProgramLines(std::max(lineIndex, 0), 1);
    d.lineNumber = lines.empty() ? std::max(lineIndex, 0) + 1 : lines.front().number;
    studioState().resumeDialogRequested = true;
}

void drawResumeButton() {
    const int proposed = controller.proposedResumeLine();
    // Disabled unless the controller allows resuming and proposes a line above 0.
    ImGui::BeginDisabled(!controller.canResumeFromLine() || proposed <= 0);
    if (labelledButton("button.resume_from", "studio_resume_from", ImVec2(S(150.0f), S(32.0f)), FocusBlue)) {
        requestResumeDialog(proposed);
    }
    ImGui::EndDisabled();
}

void drawResumeDialog() {
    const std::string title = makeLabel("resume.title", "ResumeFromLine");
    StudioState& state = studioState();
    // The request flag is turned into OpenPopup here, under the same title BeginPopupModal uses
    // below, and cleared so the popup is opened once.
    if (state.resumeDialogRequested) {
        ImGui::OpenPopup(title.c_str());
        state.resumeDialogRequested = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(640.0f), 0.0f), ImVec2(S(640.0f), FLT_MAX));
    // Everything below runs only while the modal is open.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ResumeDialogState& d = dialogState();
    const int count = controller.programLineCount();
    const std::vector<ProgramLine> last = controller.copyProgramLines(std::max(count - 1, 0), 1);

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("resume.line"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(S(140.0f));
    ImGui::InputInt("##ResumeLine", &d.lineNumber);
    recordItem("##ResumeLine", ItemKind::Input);
    // The range runs from 1 to the file line number of the program's last line: with a last line
    // of 250, typing 300 gives 250. With an empty program the upper end is held at 1.
    d.lineNumber = std::clamp(d.lineNumber, 1, std::max(last.empty() ? count : last.front().number, 1));
    feedbackCheckbox("resume.use_safe_height", "resume_use_safe_height", &d.useSafeHeight);
    if (d.useSafeHeight) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(S(120.0f));
        ImGui::InputFloat("##ResumeSafeHeight", &d.safeHeight, 0.0f, 0.0f, "%.2f");
        recordItem("##ResumeSafeHeight", ItemKind::Input);
    }
    // Must run before replanIfChanged so a changed setting goes into this frame's plan.
    const bool settingsChanged = approachSettings();
    replanIfChanged(d, settingsChanged);

    ImGui::Separator();
    ImGui::TextUnformatted(tr("resume.preamble"));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.985f, 0.99f, 1.0f, 1.0f));
    ImGui::BeginChild("ResumePreamble", ImVec2(0.0f, S(170.0f)), true);
    for (const std::string& line : d.plan.preamble) {
        ImGui::TextUnformatted(line.c_str());
        recordItem("ResumePreambleLine", ItemKind::Other, line.c_str());
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(610.0f));
    for (const std::string& warning : d.plan.warnings) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The warning icon is drawn straight into the window, and the cursor is then moved 24
        // units right so the text starts past it.
        drawIcon(ImGui::GetWindowDrawList(), IconId::Warn, ImVec2(at.x + S(9.0f), at.y + ImGui::GetFontSize() * 0.5f), S(18.0f),
                 iconStyleFromColour(AccentAmber, S(18.0f)));
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + S(24.0f));
        ImGui::TextWrapped("%s", warning.c_str());
        recordItem("ResumeWarning", ItemKind::Other, "");
    }
    ImGui::PopTextWrapPos();
    mayRunTwiceList(d);
    ImGui::Spacing();
    if (labelledButton("common.cancel", "resume_cancel", S(140.0f, 36.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    // The same line mapping and options as the plan are used when confirming, so what is sent
    // matches the preamble shown.
    ImGui::BeginDisabled(!d.plan.valid || !controller.canResumeFromLine());
    if (labelledButton("resume.confirm", "resume_confirm", S(180.0f, 36.0f), AccentGreen)) {
        controller.resumeFromLine(controller.programIndexOfFileLine(d.lineNumber), optionsOf(d));
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    ImGui::EndPopup();
}
