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
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

const char* stateTextOf(ProgramLineState state) {
    switch (state) {
        case ProgramLineState::Pending: return tr("table.state_pending");
        case ProgramLineState::Sent: return tr("table.state_sent");
        case ProgramLineState::Processed: return tr("table.state_processed");
        case ProgramLineState::Error: return tr("table.state_error");
    }
    return "";
}

ImVec4 stateColourOf(ProgramLineState state) {
    if (state == ProgramLineState::Processed) return AccentGreen;
    if (state == ProgramLineState::Sent) return AccentBlue;
    return AccentAmber;
}

void taskButtons(float startWidth, float pauseWidth, float stopWidth) {
    if (!ImGui::BeginTable("StudioInlineTaskButtons", 3, ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableSetupColumn("Start", ImGuiTableColumnFlags_WidthStretch, startWidth);
    ImGui::TableSetupColumn("Pause", ImGuiTableColumnFlags_WidthStretch, pauseWidth);
    ImGui::TableSetupColumn("Stop", ImGuiTableColumnFlags_WidthStretch, stopWidth);
    const ImVec2 size(-FLT_MIN, S(32.0f));

    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!controller.canStartJob());
    const std::string start = std::string(tr("workflow.start")) + "###StudioStart";
    if (feedbackButton(start.c_str(), size, AccentGreen)) startButtonAction();
    ImGui::EndDisabled();

    ImGui::TableNextColumn();
    const bool canResume = controller.canResume();
    ImGui::BeginDisabled(!controller.isRunning() && !canResume);
    if (canResume) {
        if (labelledButton("button.resume", "studio_pause_resume", size, AccentBlue)) controller.resumeJob();
    } else if (labelledButton("button.pause", "studio_pause_resume", size, AccentAmber)) {
        controller.pauseJob();
    }
    ImGui::EndDisabled();

    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!controller.isMotionActive());
    if (labelledButton("button.stop", "studio_stop", size, AccentRed)) controller.stopJob();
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
    ImGui::TableNextColumn();
    taskButtons(start, pause, stop);
    ImGui::EndTable();
}

void row(const ProgramLine& line) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::Text("%d", line.number);
    if (itemRecord().enabled) {
        const std::string id = "StudioQueueRow" + std::to_string(line.number);
        recordItem(id.c_str(), ItemKind::Other, stateTextOf(line.state));
    }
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
    if (!ImGui::BeginTable("StudioGCodeQueue", 4, flags, ImVec2(0.0f, ImGui::GetContentRegionAvail().y))) {
        state.lastSentCount = sent;
        return;
    }
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, S(44.0f));
    ImGui::TableSetupColumn(tr("table.command"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("table.state"), ImGuiTableColumnFlags_WidthFixed, S(120.0f));
    ImGui::TableSetupColumn(tr("table.response"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();

    // Follow: the row of the last sent line is centred once, when a new line was sent.
    const float rowHeight = ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
    if (state.followQueue && sent > state.lastSentCount && sent > 0) {
        const float viewHeight = ImGui::GetWindowHeight() - rowHeight;
        ImGui::SetScrollY(std::max(0.0f, static_cast<float>(sent - 1) * rowHeight - (viewHeight - rowHeight) * 0.5f));
    }
    state.lastSentCount = sent;

    ImGuiListClipper clipper;
    clipper.Begin(total, rowHeight);
    while (clipper.Step()) {
        const std::vector<ProgramLine> lines = controller.copyProgramLines(clipper.DisplayStart, clipper.DisplayEnd - clipper.DisplayStart);
        for (const ProgramLine& line : lines) row(line);
        for (int missing = static_cast<int>(lines.size()); missing < clipper.DisplayEnd - clipper.DisplayStart; ++missing) {
            ImGui::TableNextRow();  // the program shrank between the count and the copy
        }
    }
    ImGui::EndTable();
}

}  // namespace

void drawCommandQueueTab() {
    StudioState& state = studioState();
    header(state);
    queueTable(state);
}
