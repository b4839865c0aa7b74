// The short ring that plays around a widget after it was clicked.
#pragma once

#include <imgui.h>

#include <vector>

constexpr double kPulseSeconds = 0.42;

struct ClickPulse {
    ImGuiID itemId = 0;
    double startTime = 0.0;  // ImGui time of the click
    ImVec4 colour;
};

// One entry per clicked widget, in insertion order; UI thread only.
extern std::vector<ClickPulse> pulseList;

// Restarts the pulse of this item, or appends a new one at the current ImGui time.
void registerPulse(ImGuiID itemId, const ImVec4& colour);
