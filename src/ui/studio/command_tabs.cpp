// The centre column's splitter and the tab card holding the command queue, the console and the macros.
#include <imgui.h>

#include <cfloat>

#include "app/i18n.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

void drawCentreSplitter(const StudioMetrics& metrics) {
    // A full-width strip as tall as the gap between the two panes serves as the drag handle.
    ImGui::InvisibleButton("##StudioCenterSplitter", ImVec2(-FLT_MIN, metrics.gap));
    recordItem("##StudioCenterSplitter", ItemKind::Other);
    const bool active = ImGui::IsItemActive();
    const bool hovered = ImGui::IsItemHovered();
    if (active) {
        // Only vertical mouse movement while the handle is held changes the split.
        // draggedSplitRatio turns the delta, at the current scale, into the ratio stored in the
        // shared studio state.
        const float deltaY = ImGui::GetIO().MouseDelta.y;
        if (deltaY != 0.0f) studioState().centreSplitRatio = draggedSplitRatio(metrics, deltaY, uiScale);
    }
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // A line through the middle of the strip draws the handle; it turns blue while hovered or
    // dragged.
    const float y = (min.y + max.y) * 0.5f;
    const ImVec4 colour = hovered || active ? AccentBlue : ImVec4(0.80f, 0.84f, 0.91f, 1.0f);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), ImGui::GetColorU32(colour), S(2.0f));
    if (hovered || active) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
}

void drawCommandTabs(float height) {
    // The colour and padding are popped after EndChild, in reverse order of the pushes.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, S(14.0f, 12.0f));
    // The card itself does not scroll; the command queue table has its own vertical scrolling.
    ImGui::BeginChild("StudioCommandTabs", ImVec2(0.0f, height), true,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (ImGui::BeginTabBar("StudioCommandTabBar")) {
        const std::string queueLabel = makeLabel("panel.command_table", "studio_command_table_tab");
        const bool queueOpen = ImGui::BeginTabItem(queueLabel.c_str());
        // Each tab is recorded whether or not it is open, so tests can find all three tabs.
        recordItem(queueLabel.c_str(), ItemKind::Tab);
        if (queueOpen) {
            drawCommandQueueTab();
            ImGui::EndTabItem();
        }
        const std::string consoleLabel = makeLabel("panel.console", "studio_console_tab");
        StudioState& state = studioState();
        // A console request selects that tab for one frame only. The flag is cleared straight away
        // so the user can switch to another tab afterwards.
        const bool consoleOpen = ImGui::BeginTabItem(consoleLabel.c_str(), nullptr,
                                                     state.consoleTabRequested ? ImGuiTabItemFlags_SetSelected : 0);
        state.consoleTabRequested = false;
        recordItem(consoleLabel.c_str(), ItemKind::Tab);
        if (consoleOpen) {
            drawConsoleTab();
            ImGui::EndTabItem();
        }
        const std::string macroLabel = makeLabel("macro.tab", "studio_macros_tab");
        const bool macrosOpen = ImGui::BeginTabItem(macroLabel.c_str());
        recordItem(macroLabel.c_str(), ItemKind::Tab);
        if (macrosOpen) {
            drawMacroTab();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}
