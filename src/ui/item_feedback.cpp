/*
 * Draws feedback around widgets: a pressed item gets a dark fill and an inset outline, a hovered
 * item a faint outline, and each live click pulse for the item a fading fill and an outline
 * outside its rectangle. drawItemFeedback reads the rectangle and state of the last submitted
 * item, so it must run right after that item is submitted. drawFeedbackAt takes them as arguments.
 * Every call also drops expired pulses from the shared pulseList, whichever item is being drawn.
 */
#include "ui/item_feedback.h"

#include <imgui_internal.h>

#include "ui/click_pulse.h"
#include "ui/item_record.h"
#include "ui/palette.h"

void drawFeedbackAt(ImGuiID itemId, ImVec2 min, ImVec2 max, bool active, bool hovered, const ImVec4& colour) {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const float rounding = ImGui::GetStyle().FrameRounding;
    if (active) {
        drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(0.0f, 0.0f, 0.0f, 0.16f)), rounding);
        drawList->AddRect(ImVec2(min.x + 1.0f, min.y + 1.0f), ImVec2(max.x - 1.0f, max.y - 1.0f),
                          ImGui::GetColorU32(withAlpha(colour, 0.8f)), rounding, 0, 1.8f);
    } else if (hovered) {
        drawList->AddRect(min, max, ImGui::GetColorU32(withAlpha(colour, 0.34f)), rounding, 0, 1.2f);
    }

    const double now = ImGui::GetTime();
    // Walks backwards so that erasing an expired pulse does not shift the entries still to be
    // visited.
    for (int i = static_cast<int>(pulseList.size()) - 1; i >= 0; --i) {
        const ClickPulse& pulse = pulseList[static_cast<std::size_t>(i)];
        const double age = now - pulse.startTime;
        if (age > kPulseSeconds) {
            pulseList.erase(pulseList.begin() + i);
            continue;
        }
        if (pulse.itemId != itemId) continue;
        // e falls linearly from 1 when the pulse starts to 0 at kPulseSeconds. Halfway, e is 0.5,
        // which gives fill alpha 0.04, outline alpha 0.375 and an outline 2 pixels outside the
        // item and 2 pixels thick.
        const float e = static_cast<float>(1.0 - age / kPulseSeconds);
        drawList->AddRectFilled(min, max, ImGui::GetColorU32(withAlpha(pulse.colour, 0.08f * e)), rounding);
        const float grow = 1.0f + 2.0f * e;
        drawList->AddRect(ImVec2(min.x - grow, min.y - grow), ImVec2(max.x + grow, max.y + grow),
                          ImGui::GetColorU32(withAlpha(pulse.colour, 0.75f * e)), rounding, 0, grow);
    }
}

void drawItemFeedback(ImGuiID itemId, const ImVec4& colour) {
    drawFeedbackAt(itemId, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemActive(), lastItemHovered(),
                   colour);
}

bool lastItemHovered() { return ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled); }

// Reads ImGui's internal data for the last item, so it is valid only until the next item is
// submitted.
bool lastItemDisabled() { return (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0; }

void showTooltip(const char* text) {
    ImGuiContext& g = *GImGui;
    ImGuiStyle& style = ImGui::GetStyle();
    const float alpha = style.Alpha;
    // Inside a disabled block the style alpha is lowered, so the backed-up alpha is used while the
    // tooltip is drawn and the dimmed value is restored afterwards for the items that follow.
    if (g.DisabledStackSize > 0) style.Alpha = g.DisabledAlphaBackup;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text);
    ImGui::EndTooltip();
    style.Alpha = alpha;
    // The text is copied into the record so tests can check which tooltips appeared this frame.
    if (itemRecord().enabled) itemRecord().tooltips.emplace_back(text);
}
