// The command queue tab: Start, Pause/Resume and Stop, and the program's lines as a table that
// follows the last sent line. Only the rows in view are copied from the client.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "gcode/program_line.h"
#include "grbl/program_document.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

const char* stateTextOf(ProgramLineState state) {
    switch (state) {
        case ProgramLineState::Pending: return tr("table.state_pending");
        case ProgramLineState::Sent: return tr("table.state_sent");
        case ProgramLineState::Processed: return tr("table.state_processed");
        case ProgramLineState::Error: return tr("table.state_error");
        case ProgramLineState::Unconfirmed: return tr("table.state_unconfirmed");
    }
    return "";
}

ImVec4 stateColourOf(ProgramLineState state) {
    if (state == ProgramLineState::Processed) return AccentGreen;
    if (state == ProgramLineState::Sent) return AccentBlue;
    if (state == ProgramLineState::Unconfirmed) return ImVec4(0.62f, 0.30f, 0.86f, 1.0f);
    return AccentAmber;
}

void taskButtons(float startWidth, float pauseWidth, float stopWidth) {
    if (!ImGui::BeginTable("StudioInlineTaskButtons", 3, ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableSetupColumn("Start", ImGuiTableColumnFlags_WidthStretch, startWidth);
    ImGui::TableSetupColumn("Pause", ImGuiTableColumnFlags_WidthStretch, pauseWidth);
    ImGui::TableSetupColumn("Stop", ImGuiTableColumnFlags_WidthStretch, stopWidth);
    const ImVec2 size(-FLT_MIN, S(32.0f));

    ImGui::TableNextColumn();
    // Not while another file loads: the job would run the program about to be replaced.
    ImGui::BeginDisabled(!controller.canStartJob() || programLoad().busy());
    const std::string start = std::string(tr("workflow.start")) + "###StudioStart";
    if (feedbackButton(start.c_str(), size, AccentGreen)) startButtonAction();
    ImGui::EndDisabled();
    // A greyed Start says why; not while a job runs, when the reason is plain and the tooltip would
    // cover Stop.
    if (!controller.canStartJob() && controller.programLineCount() > 0 && !controller.isRunning() &&
        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        const std::string why = controller.startRefusal();
        if (!why.empty()) showTooltip(why.c_str());
    }

    ImGui::TableNextColumn();
    const bool canResume = controller.canResume();
    ImGui::BeginDisabled(!controller.isRunning() && !canResume);
    if (canResume) {
        if (labelledButton("button.resume", "studio_pause_resume", size, AccentBlue)) controller.resumeJob();
    } else if (labelledButton("button.pause", "studio_pause_resume", size, AccentAmber)) {
        controller.pauseJob();
    }
    if (lastItemHovered())
        showTooltip(withShortcutKey(tr(canResume ? "button.resume" : "button.pause"), ShortcutAction::FeedHoldResume).c_str());
    ImGui::EndDisabled();

    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!controller.isMotionActive());
    if (labelledButton("button.stop", "studio_stop", size, AccentRed)) controller.stopJob();
    if (lastItemHovered()) showTooltip(withShortcutKey(tr("button.stop"), ShortcutAction::StopJob).c_str());
    ImGui::EndDisabled();
    ImGui::EndTable();
}

void header(StudioState& state) {
    const float padding = S(24.0f);
    const float start = std::max(ImGui::CalcTextSize(tr("workflow.start")).x + padding, S(112.0f));
    const float pause =
        std::max(std::max(ImGui::CalcTextSize(tr("button.resume")).x, ImGui::CalcTextSize(tr("button.pause")).x) + padding,
                 S(72.0f));
    const float stop = std::max(ImGui::CalcTextSize(tr("button.stop")).x + padding, S(64.0f));
    if (!ImGui::BeginTable("StudioCommandHeader", 2, ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableSetupColumn("Follow", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Tasks", ImGuiTableColumnFlags_WidthFixed,
                            start + pause + stop + 6.0f * ImGui::GetStyle().CellPadding.x);
    ImGui::TableNextColumn();
    feedbackCheckbox("toggle.auto_scroll_machine", "studio_auto_scroll_machine", &state.followQueue);
    ImGui::SameLine(0.0f, S(16.0f));
    drawCheckFileButton();
    ImGui::SameLine();
    drawResumeButton();
    ImGui::SameLine(0.0f, S(16.0f));
    drawOptionalStopSwitch();
    ImGui::TableNextColumn();
    taskButtons(start, pause, stop);
    ImGui::EndTable();
}

// `index` is the line's place in the program; the "#" column shows the file's own line number.
void row(const ProgramLine& line, int index) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushID(index);
    const std::string number = std::to_string(line.number);
    ImGui::Selectable(number.c_str(), false, ImGuiSelectableFlags_SpanAllColumns);
    if (itemRecord().enabled) recordItem(("StudioQueueRow" + number).c_str(), ItemKind::Selectable, stateTextOf(line.state));
    if (ImGui::BeginPopupContextItem("StudioQueueRowMenu")) {
        if (ImGui::MenuItem(tr("resume.from_this_line"), nullptr, false, controller.canResumeFromLine())) {
            requestResumeDialog(index);
        }
        recordItem(tr("resume.from_this_line"), ItemKind::Selectable);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(line.text.c_str());
    ImGui::TableNextColumn();
    ImGui::TextColored(stateColourOf(line.state), "%s", stateTextOf(line.state));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(line.response.c_str());
}

void queueTable(StudioState& state) {
    const int total = controller.programLineCount();
    const int sent = controller.getLinesSent();
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY;
    // Square corners, white on the white card: the background is a plain rectangle, so when the queue
    // scrolls while following a job the window's painter can move its pixels instead of painting them.
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
    const bool shown = ImGui::BeginTable("StudioGCodeQueue", 4, flags, ImVec2(0.0f, ImGui::GetContentRegionAvail().y));
    ImGui::PopStyleVar();
    if (!shown) {
        state.lastSentCount = sent;
        return;
    }
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, S(44.0f));
    ImGui::TableSetupColumn(tr("table.command"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("table.state"), ImGuiTableColumnFlags_WidthFixed, S(120.0f));
    ImGui::TableSetupColumn(tr("table.response"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();

    // Follow: the row of the last sent line is centred once, when a new line was sent. The clipper is
    // told to draw that row so it can scroll to it wherever the view is.
    // A jump (a dry-run error row was chosen) goes first.
    const bool follow = state.followQueue && sent > state.lastSentCount && sent > 0 && sent <= total;
    state.lastSentCount = sent;
    int target = follow ? sent - 1 : -1;
    if (state.queueJumpLine >= 0 && state.queueJumpLine < total) target = state.queueJumpLine;
    state.queueJumpLine = -1;

    ImGuiListClipper clipper;
    clipper.Begin(total);
    if (target >= 0) clipper.ForceDisplayRangeByIndices(target, target + 1);
    while (clipper.Step()) {
        const int first = clipper.DisplayStart;
        const std::vector<ProgramLine> lines = controller.copyProgramLines(first, clipper.DisplayEnd - first);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            row(lines[i], first + static_cast<int>(i));
            if (first + static_cast<int>(i) == target) ImGui::SetScrollHereY(0.5f);
        }
        for (int missing = static_cast<int>(lines.size()); missing < clipper.DisplayEnd - first; ++missing) {
            ImGui::TableNextRow();  // the program shrank between the count and the copy
        }
    }
    ImGui::EndTable();
}

}  // namespace

void drawCommandQueueTab() {
    StudioState& state = studioState();
    header(state);
    drawOverrideRow();
    queueTable(state);
}
