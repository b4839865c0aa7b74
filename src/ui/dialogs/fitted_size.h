// Button sizes that keep their given width as the least and grow to fit the label in the current font.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/i18n.h"

// The size for a button labelled tr(key): `least`, widened where the text and the frame padding need more.
inline ImVec2 fittedSize(const char* key, ImVec2 least) {
    const float needed = ImGui::CalcTextSize(tr(key)).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    return ImVec2(std::max(least.x, std::ceil(needed)), least.y);
}
