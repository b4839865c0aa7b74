/*
 * Holds the click pulses with one entry per widget id: clicking the same widget again restarts and
 * recolours its entry instead of adding one.
 */
#include "ui/click_pulse.h"

std::vector<ClickPulse> pulseList;

void registerPulse(ImGuiID itemId, const ImVec4& colour) {
    const double now = ImGui::GetTime();
    for (ClickPulse& pulse : pulseList) {
        if (pulse.itemId == itemId) {
            pulse.startTime = now;
            pulse.colour = colour;
            return;
        }
    }
    pulseList.push_back(ClickPulse{itemId, now, colour});
}
