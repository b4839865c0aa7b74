// The hover, press and pulse decoration drawn around widgets, and tooltips that show also when disabled.
#pragma once

#include <imgui.h>

// Decorates the last submitted item: a press fill and inner outline, a hover outline, and its pulse.
void drawItemFeedback(ImGuiID itemId, const ImVec4& colour);

// The same decoration for an item whose rectangle and state are given (combos, whose popup
// replaces the last item before the decoration can be drawn).
void drawFeedbackAt(ImGuiID itemId, ImVec2 min, ImVec2 max, bool active, bool hovered, const ImVec4& colour);

// Whether the last item is hovered, also while it is disabled.
bool lastItemHovered();
// Whether the last item was submitted inside a disabled block.
bool lastItemDisabled();

// A tooltip drawn at full opacity even inside a disabled block.
void showTooltip(const char* text);
