// The fixed accent colours of the interface and the machine-state colour rule.
#pragma once

#include <imgui.h>

inline const ImVec4 AccentRed(1.00f, 0.22f, 0.22f, 1.0f);
inline const ImVec4 AccentBlue(0.05f, 0.42f, 0.96f, 1.0f);
inline const ImVec4 AccentAmber(1.00f, 0.62f, 0.16f, 1.0f);
inline const ImVec4 AccentGreen(0.00f, 0.68f, 0.38f, 1.0f);
inline const ImVec4 NeutralGrey(0.55f, 0.58f, 0.64f, 1.0f);
inline const ImVec4 FocusBlue(0.35f, 0.65f, 1.00f, 1.0f);

// The four accents in their stored order: red, blue, amber, green.
inline const ImVec4 kAccentColours[4] = {AccentRed, AccentBlue, AccentAmber, AccentGreen};

// The same colour with its alpha multiplied by a factor.
inline ImVec4 withAlpha(const ImVec4& colour, float factor) {
    return ImVec4(colour.x, colour.y, colour.z, colour.w * factor);
}
