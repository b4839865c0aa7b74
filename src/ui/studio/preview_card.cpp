// The toolpath preview card's frame with the placeholder shown while no toolpath is drawn.
#include <imgui.h>

#include "app/i18n.h"
#include "ui/studio/studio_parts.h"
#include "ui/widget_kit.h"

void drawPreviewCard(float height) {
    beginCard("StudioPreview", "", ImVec2(0.0f, height));
    const char* text = tr("label.no_toolpath");
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 size = ImGui::CalcTextSize(text);
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + (avail.x - size.x) * 0.5f, ImGui::GetCursorPosY() + (avail.y - size.y) * 0.5f));
    ImGui::TextDisabled("%s", text);
    endCard();
}
