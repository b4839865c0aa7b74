// The console tab: the MDI line above the log, which sticks to its bottom and has a copy/clear menu.
#include <imgui.h>

#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

ImVec4 entryColour(ConsoleKind kind) {
    switch (kind) {
    case ConsoleKind::Sent: return ImVec4(0.42f, 0.46f, 0.54f, 1.0f);
    case ConsoleKind::Error: return ImVec4(0.86f, 0.16f, 0.16f, 1.0f);
    case ConsoleKind::Received: break;
    }
    return ImVec4(0.05f, 0.48f, 0.32f, 1.0f);
}

void contextMenu(StudioState& state, int lineCount) {
    if (!ImGui::BeginPopupContextWindow("StudioLogContextMenu")) return;
    const bool any = lineCount > 0;
    const bool clear = ImGui::MenuItem(tr("common.clear"), nullptr, false, any);
    recordItem(tr("common.clear"), ItemKind::Selectable);
    const bool copy = ImGui::MenuItem(tr("common.copy"), nullptr, false, any);
    recordItem(tr("common.copy"), ItemKind::Selectable);
    ImGui::Separator();
    ImGui::MenuItem(tr("toggle.auto_scroll"), nullptr, &state.consoleAutoScroll);
    recordItem(tr("toggle.auto_scroll"), ItemKind::Selectable);
    ImGui::EndPopup();
    if (copy) {
        std::string text;
        for (const std::string& line : controller.copyConsole()) {
            text += line;
            text += '\n';
        }
        ImGui::SetClipboardText(text.c_str());
    }
    if (clear) controller.clearConsole();
}

}  // namespace

void drawConsoleTab() {
    StudioState& state = studioState();
    drawMdiLine();
    ImGui::Spacing();

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.985f, 0.99f, 1.0f, 1.0f));
    ImGui::BeginChild("StudioLogScroll", ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    // Within a pixel: the scroll is held in whole pixels, its end need not be (a scale that makes lines a
    // fraction of a pixel high). A console just shown (its tab chosen) starts at its newest line.
    const bool atBottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f || ImGui::IsWindowAppearing();
    const int count = controller.consoleSize();
    ImGuiListClipper clipper;
    clipper.Begin(count);
    while (clipper.Step()) {
        const std::vector<ConsoleEntry> lines =
            controller.copyConsoleEntries(clipper.DisplayStart, clipper.DisplayEnd - clipper.DisplayStart);
        for (const ConsoleEntry& line : lines) {
            ImGui::TextColored(entryColour(line.kind), "%s", line.text.c_str());
            if (itemRecord().enabled) recordItem("StudioLogLine", ItemKind::Other, line.text.c_str());
        }
        for (int missing = static_cast<int>(lines.size()); missing < clipper.DisplayEnd - clipper.DisplayStart; ++missing) {
            ImGui::NewLine();  // the console was cleared between the count and the copy
        }
    }
    if (state.consoleAutoScroll && atBottom) ImGui::SetScrollHereY(1.0f);
    contextMenu(state, count);
    ImGui::EndChild();
    ImGui::PopStyleColor();
}
