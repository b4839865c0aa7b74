/*
 * Draws the white, bordered, non-scrolling child window that each card sits in. beginCard pushes
 * one colour and one style variable, and endCard pops them after EndChild.
 */
#include "ui/card.h"

#include "ui/scale.h"

bool beginCard(const char* id, const char* title, const ImVec2& size) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, S(14.0f, 12.0f));
    const bool visible = ImGui::BeginChild(id, size, true,
                                           ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                                               ImGuiWindowFlags_NoScrollWithMouse);
    // Pins the horizontal scroll at zero each time the card is drawn.
    ImGui::SetScrollX(0.0f);
    if (title != nullptr && title[0] != '\0') {
        ImGui::TextUnformatted(title);
        ImGui::Dummy(ImVec2(0.0f, S(2.0f)));
    }
    return visible;
}

void endCard() {
    ImGui::EndChild();
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(1);
}
