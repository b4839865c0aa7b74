// The tool change window: the tool to put in, the line, what to do, and Continue. It is not modal:
// jogging, zeroing, probing and MDI stay usable while it is open.
#include <imgui.h>

#include <cfloat>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "machine/probe_settings.h"
#include "machine/send_stages_setup.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// The operator's confirmation for a change whose tool the program never named, per change line.
struct ToolChangeDialogState {
    int lineIndex = -1;
    bool unknownConfirmed = false;
};

ToolChangeDialogState& dialogState() {
    static ToolChangeDialogState state;
    return state;
}

std::string toolName(const OperatorPrompt& prompt) {
    return prompt.tool >= 0 ? "T" + std::to_string(prompt.tool) : std::string(tr("tool_change.unknown_tool_name"));
}

const char* instructionKey(const ToolChangeSettings& settings) {
    switch (settings.strategy) {
    case ToolChangeStrategy::ManualRezero: return "tool_change.instructions_rezero";
    case ToolChangeStrategy::FixedSensor: return "tool_change.instructions_sensor";
    default: return "tool_change.instructions_manual";
    }
}

}  // namespace

void drawToolChangeDialog() {
    toolChangeStage().setPlateThickness(probeSettings().plateThickness);
    StudioState& studio = studioState();
    // The job's line goes out only after the tool change, its new Z zero answered: once the controller has
    // confirmed the line, Z was probed. A missed touch ends the job before the line.
    if (studio.rezeroLine >= 0) {
        if (controller.getLinesAcked() > studio.rezeroLine) {
            markProbed(studio.marks, "Z");
            studio.rezeroLine = -1;
        } else if (!controller.interludeActive() && !controller.isRunning() && !controller.canResume()) {
            studio.rezeroLine = -1;
        }
    }
    const std::optional<OperatorPrompt> prompt = controller.operatorPrompt();
    if (!prompt) return;
    ToolChangeDialogState& d = dialogState();
    if (d.lineIndex != prompt->lineIndex) d = ToolChangeDialogState{prompt->lineIndex, false};

    const std::string title = makeLabel("tool_change.dialog_title", "tool_change_dialog");
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + S(90.0f)),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(560.0f), 0.0f), ImVec2(S(560.0f), FLT_MAX));
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);

    const std::string put = formatMessage("tool_change.put_in", toolName(*prompt));
    ImGui::PushStyleColor(ImGuiCol_Text, AccentBlue);
    ImGui::TextUnformatted(put.c_str());
    ImGui::PopStyleColor();
    recordItem("ToolChangeTool", ItemKind::Other, put.c_str());
    if (!prompt->toolComment.empty()) {
        ImGui::TextWrapped("%s", prompt->toolComment.c_str());
        recordItem("ToolChangeComment", ItemKind::Other, prompt->toolComment.c_str());
    }
    const std::string line = formatMessage("tool_change.line", std::to_string(prompt->fileLine)) + "  " +
                             prompt->lineText;
    ImGui::TextDisabled("%s", line.c_str());
    recordItem("ToolChangeLine", ItemKind::Other, line.c_str());
    ImGui::Spacing();
    ImGui::TextWrapped("%s", tr(instructionKey(toolChangeStage().settings())));

    const bool unknown = prompt->tool < 0;
    if (unknown) {
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
        ImGui::TextWrapped("%s", tr("tool_change.unknown_tool"));
        ImGui::PopStyleColor();
        recordItem("ToolChangeUnknown", ItemKind::Other, tr("tool_change.unknown_tool"));
        feedbackCheckbox("tool_change.confirm_unknown", "tool_change_confirm_unknown", &d.unknownConfirmed);
    }
    ImGui::Spacing();
    ImGui::BeginDisabled(!controller.isReadyIdle() || (unknown && !d.unknownConfirmed));
    if (labelledButton("tool_change.continue", "tool_change_continue", S(180.0f, 36.0f), AccentGreen)) {
        if (controller.continueInterlude() && prompt->rezeroAfter) studio.rezeroLine = prompt->lineIndex;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (labelledButton("tool_change.stop_job", "tool_change_stop", S(160.0f, 36.0f), AccentRed)) controller.stopJob();
    ImGui::End();
}
