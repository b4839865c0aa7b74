/*
 * Wraps ImGui buttons, combos and checkboxes with the kit's feedback. Each widget is drawn,
 * recorded with recordItem, and given a click pulse when it was pressed or changed. The hover and
 * press decoration is then drawn for the same ImGui id. The key/id overloads build their label
 * with makeLabel and forward to the plain versions.
 */
#include "ui/feedback_widgets.h"

#include <imgui_internal.h>

#include <string>

#include "ui/click_pulse.h"
#include "ui/item_feedback.h"
#include "ui/item_record.h"
#include "ui/make_label.h"
#include "ui/palette.h"

bool feedbackButton(const char* label, const ImVec2& size, const ImVec4& colour) {
    const bool clicked = ImGui::Button(label, size);
    // Recording and GetItemID come straight after Button, while the button is still ImGui's last
    // item.
    recordItem(label, ItemKind::Button);
    const ImGuiID id = ImGui::GetItemID();
    if (clicked) registerPulse(id, colour);
    drawItemFeedback(id, colour);
    return clicked;
}

bool labelledButton(const char* key, const char* id, const ImVec2& size, const ImVec4& colour) {
    return feedbackButton(makeLabel(key, id).c_str(), size, colour);
}

bool feedbackCombo(const char* id, int* index, const char* const items[], int count) {
    // The combo's frame, taken before the popup (if open) becomes the last item.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The frame is the full item width by one frame height, the same box BeginCombo draws.
    const ImVec2 max(min.x + ImGui::CalcItemWidth(), min.y + ImGui::GetFrameHeight());
    // Computed before BeginCombo with the same id string and ID stack, so it matches the id the
    // combo uses.
    const ImGuiID itemId = ImGui::GetID(id);
    // An index outside 0..count-1 shows an empty preview instead of reading past the array.
    const char* preview = *index >= 0 && *index < count ? items[*index] : "";

    const int before = *index;
    const bool open = ImGui::BeginCombo(id, preview);
    // Only a closed combo is recorded as a combo. While it is open, each item is recorded instead.
    if (!open) recordItem(id, ItemKind::Combo, preview);
    if (open) {
        for (int i = 0; i < count; ++i) {
            // Each item gets its own ID scope so that items with the same text do not collide.
            ImGui::PushID(i);
            const bool selected = i == *index;
            if (ImGui::Selectable(items[i], selected)) *index = i;
            recordItem(items[i], ItemKind::ComboItem);
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    const ImGuiContext& g = *GImGui;
    const bool changed = *index != before;
    // A pulse fires when the choice changed, or on the left click that makes the combo active,
    // which opens it.
    if (changed || (g.ActiveId == itemId && ImGui::IsMouseClicked(ImGuiMouseButton_Left))) {
        registerPulse(itemId, FocusBlue);
    }
    drawFeedbackAt(itemId, min, max, g.ActiveId == itemId, g.HoveredId == itemId, FocusBlue);
    return changed;
}

bool feedbackCheckbox(const char* label, bool* value) {
    const bool changed = ImGui::Checkbox(label, value);
    recordItem(label, ItemKind::Checkbox);
    const ImGuiID id = ImGui::GetItemID();
    if (changed) registerPulse(id, FocusBlue);
    drawItemFeedback(id, FocusBlue);
    return changed;
}

bool feedbackCheckbox(const char* key, const char* id, bool* value) {
    return feedbackCheckbox(makeLabel(key, id).c_str(), value);
}
