// The file card's tool part: the optional stop switch, the way to the tool change settings, and the
// tools the loaded program uses with their comments and the line where each starts.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "grbl/program_tools.h"
#include "machine/send_stages_setup.h"
#include "ui/studio/studio_parts.h"
#include "ui/widget_kit.h"

namespace {

// The tools of the program seen last, found again only when another program is loaded.
struct ToolListState {
    std::uint64_t generation = ~std::uint64_t(0);
    std::vector<ProgramTool> tools;
};

ToolListState& listState() {
    static ToolListState state;
    return state;
}

const std::vector<ProgramTool>& currentTools() {
    ToolListState& s = listState();
    const std::uint64_t generation = controller.getProgramGeneration();
    if (generation != s.generation) {
        const std::map<int, std::string> descriptions = controller.getToolDescriptions();
        controller.readProgramLines([&](const std::vector<ProgramLine>& lines) { s.tools = programTools(lines, descriptions); });
        s.generation = generation;
    }
    return s.tools;
}

void toolRow(const ProgramTool& tool, int row) {
    const std::string name = tool.tool >= 0 ? "T" + std::to_string(tool.tool) : std::string("T?");
    const std::string line = formatMessage("file.tool_line", std::to_string(tool.firstLine + 1));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(name.c_str());
    ImGui::TableNextColumn();
    ImGui::TextDisabled("%s", line.c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(tool.comment.c_str());
    if (itemRecord().enabled) {
        const std::string id = "StudioToolRow" + std::to_string(row);
        recordItem(id.c_str(), ItemKind::Other, (name + " " + line + " " + tool.comment).c_str());
    }
}

}  // namespace

void drawToolSettingsRow() {
    bool optional = programStopStage().optionalStop();
    if (feedbackCheckbox("tool_change.optional_stop", "studio_optional_stop", &optional)) {
        programStopStage().setOptionalStop(optional);
    }
    if (lastItemHovered()) showTooltip(tr("tool_change.optional_stop_tooltip"));
    ImGui::SameLine();
    const float width = ImGui::CalcTextSize(tr("tool_change.settings_button")).x + S(24.0f);
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    if (labelledButton("tool_change.settings_button", "studio_tool_change_settings", ImVec2(width, 0.0f), FocusBlue)) {
        requestToolChangeSettingsDialog();
    }
}

void drawToolList(float height) {
    const std::vector<ProgramTool>& tools = currentTools();
    if (tools.empty()) {
        ImGui::TextDisabled("%s", tr("file.no_tools"));
        recordItem("StudioToolListEmpty", ItemKind::Other, tr("file.no_tools"));
        return;
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("StudioToolList", 3, flags, ImVec2(0.0f, height))) return;
    ImGui::TableSetupColumn("Tool", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Line", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Comment", ImGuiTableColumnFlags_WidthStretch);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(tools.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) toolRow(tools[i], i);
    }
    ImGui::EndTable();
}
