// Buttons, combos and checkboxes with the kit's hover, press and click-pulse decoration.
#pragma once

#include <imgui.h>

// ImGui Button with a pulse on click and the feedback decoration in the given colour.
bool feedbackButton(const char* label, const ImVec2& size, const ImVec4& colour);
// feedbackButton labelled makeLabel(key, id).
bool labelledButton(const char* key, const char* id, const ImVec2& size, const ImVec4& colour);
// A combo over the items with the regular popup height; true when another item was chosen.
bool feedbackCombo(const char* id, int* index, const char* const items[], int count);
// A checkbox labelled makeLabel(key, id); true when the value changed.
bool feedbackCheckbox(const char* key, const char* id, bool* value);
// The same with a label built by the caller.
bool feedbackCheckbox(const char* label, bool* value);
