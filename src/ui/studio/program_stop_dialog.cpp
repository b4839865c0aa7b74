// The program stop window: the job holds at an M0 (or, with the optional stop on, an M1) line; it
// shows the line and its comment, which often names a tool, and Continue is the cycle start.
#include <imgui.h>

#include <cfloat>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "grbl/tool_change_words.h"
#include "machine/send_stages_setup.h"
#include "ui/studio/studio_parts.h"
#include "ui/widget_kit.h"

namespace {

// The program line the controller holds at, or -1: a running job in Hold whose oldest unanswered line
// is a program stop (GRBL answers M0 only after the cycle start).
int heldStopLine(std::string& text, int& fileLine) {
    if (!controller.isRunning() || controller.statusSnapshot().stateText.rfind("Hold", 0) != 0) return -1;
    const int index = controller.getLinesAcked();
    const std::vector<ProgramLine> lines = controller.copyProgramLines(index, 1);
    if (lines.empty()) return -1;
    const ProgramStopWord word = programStopWordOf(lines[0].text);
    if (word == ProgramStopWord::None || (word == ProgramStopWord::OptionalStop && !programStopStage().optionalStop()))
        return -1;
    text = lines[0].text;
    fileLine = lines[0].number;
    return index;
}

}  // namespace

void drawProgramStopDialog() {
    std::string text;
    int fileLine = 0;
    const int index = heldStopLine(text, fileLine);
    if (index < 0) return;
    const std::string title = makeLabel("tool_change.stop_title", "program_stop_dialog");
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + S(90.0f)),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(520.0f), 0.0f), ImVec2(S(520.0f), FLT_MAX));
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    const std::string held = formatMessage("tool_change.stop_held_at", std::to_string(fileLine));
    ImGui::TextUnformatted(held.c_str());
    recordItem("ProgramStopLineNumber", ItemKind::Other, held.c_str());
    ImGui::TextDisabled("%s", text.c_str());
    recordItem("ProgramStopLine", ItemKind::Other, text.c_str());
    const std::string comment = commentOf(text);
    if (!comment.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, AccentBlue);
        ImGui::TextWrapped("%s", comment.c_str());
        ImGui::PopStyleColor();
        recordItem("ProgramStopComment", ItemKind::Other, comment.c_str());
    }
    ImGui::Spacing();
    ImGui::TextWrapped("%s", tr("tool_change.stop_instructions"));
    ImGui::Spacing();
    if (labelledButton("tool_change.stop_continue", "program_stop_continue", S(180.0f, 36.0f), AccentGreen)) {
        controller.resumeJob();
    }
    ImGui::SameLine();
    if (labelledButton("tool_change.stop_job", "program_stop_stop", S(160.0f, 36.0f), AccentRed)) controller.stopJob();
    ImGui::End();
}
