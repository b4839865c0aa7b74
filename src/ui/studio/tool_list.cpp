// The file card's tool part: the optional stop switch, the way to the tool change settings, and the
// tools the loaded program uses with their comments and the line where each starts.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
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
    // Starts at all ones, so the first call rebuilds the list unless the controller's generation
    // has that same value.
    std::uint64_t generation = ~std::uint64_t(0);
    std::vector<ProgramTool> tools;
};

ToolListState& listState() {
    static ToolListState state;
    return state;
}

// Rebuilds only when the program generation changes. It fetches the tool descriptions first, then
// builds the list from the program lines inside the controller's readProgramLines callback. The
// returned reference points into static state and stays valid until the next rebuild.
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

}  // namespace

// Returns the text unchanged when it fits. Otherwise it returns the longest prefix that fits in
// width minus the ellipsis width, followed by the ellipsis. Cuts land only on UTF-8 character
// starts or the text's end, and if nothing fits the result is the ellipsis alone.
std::string fittedText(const std::string& text, float width) {
    if (ImGui::CalcTextSize(text.c_str()).x <= width) return text;
    const char* const ellipsis = "\xE2\x80\xA6";
    const float room = width - ImGui::CalcTextSize(ellipsis).x;
    std::size_t end = 0;
    for (std::size_t next = 0; next <= text.size(); ++next) {
        // Bytes of the form 10xxxxxx continue a character, so cutting before one would split a
        // multibyte character.
        if (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) continue;  // inside a character
        if (ImGui::CalcTextSize(text.c_str(), text.c_str() + next).x > room) break;
        end = next;
    }
    return text.substr(0, end) + ellipsis;
}

namespace {

void toolRow(const ProgramTool& tool, int row) {
    // A negative tool number is listed as T?.
    const std::string name = tool.tool >= 0 ? "T" + std::to_string(tool.tool) : std::string("T?");
    std::string text = name + " \xC2\xB7 " + formatMessage("tool_change.list_line", std::to_string(tool.fileLine));
    if (!tool.comment.empty()) text += " \xC2\xB7 " + tool.comment;
    const std::string shown = fittedText(text, ImGui::GetContentRegionAvail().x);
    ImGui::TextUnformatted(shown.c_str());
    // The row ID string is built only while recording is on.
    if (itemRecord().enabled) {
        const std::string id = "StudioToolRow" + std::to_string(row);
        recordItem(id.c_str(), ItemKind::Other, shown.c_str());
    }
    // The full text appears as a tooltip only when the row was cut.
    if (shown != text && lastItemHovered()) showTooltip(text.c_str());
}

}  // namespace

// Shares the cached list, so counting after a load costs one rebuild at most.
std::size_t programToolChangeCount() { return currentTools().size(); }

const std::vector<ProgramTool>& programToolList() { return currentTools(); }

void drawOptionalStopSwitch() {
    bool optional = programStopStage().optionalStop();
    if (feedbackCheckbox("tool_change.optional_stop", "studio_optional_stop", &optional)) {
        programStopStage().setOptionalStop(optional);
    }
    if (lastItemHovered()) showTooltip(tr("tool_change.optional_stop_tooltip"));
}

void drawToolRow() {
    const std::vector<ProgramTool>& tools = currentTools();
    const std::string label = formatMessage("tool_change.list_button", std::to_string(tools.size())) + "###studio_tool_list";
    if (feedbackButton(label.c_str(), ImVec2(-FLT_MIN, 0.0f), FocusBlue)) ImGui::OpenPopup("StudioToolListPopup");
    if (!ImGui::BeginPopup("StudioToolListPopup")) return;
    if (tools.empty()) {
        ImGui::TextDisabled("%s", tr("tool_change.list_empty"));
        recordItem("StudioToolListEmpty", ItemKind::Other, tr("tool_change.list_empty"));
    } else {
        // The child window is tall enough for up to 12 rows. The clipper draws only the rows in
        // view.
        const float rows = static_cast<float>(std::min<std::size_t>(tools.size(), 12));
        ImGui::BeginChild("StudioToolList", ImVec2(S(460.0f), rows * ImGui::GetTextLineHeightWithSpacing() + S(8.0f)));
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(tools.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) toolRow(tools[i], i);
        }
        ImGui::EndChild();
    }
    ImGui::Separator();
    if (labelledButton("tool_change.settings_button", "studio_tool_change_settings", ImVec2(S(460.0f), 0.0f), FocusBlue)) {
        // The list popup closes before the settings modal is requested, and that modal opens on
        // its own draw call.
        ImGui::CloseCurrentPopup();
        requestToolChangeSettingsDialog();
    }
    ImGui::EndPopup();
}
