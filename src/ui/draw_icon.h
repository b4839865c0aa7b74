// Drawing the vector icons with draw-list primitives, and the colour styles they are drawn in.
#pragma once

#include <imgui.h>

#include "ui/icon_id.h"

struct IconStyle {
    ImU32 primary = 0;
    ImU32 secondary = 0;
    float stroke = 1.0f;  // pixels
};

// Draws the icon centred at the point with the given size in pixels; nothing for a size of at
// most 1 or an icon number above 40.
void drawIcon(ImDrawList* drawList, IconId icon, ImVec2 centre, float size, const IconStyle& style);

// The blue interface style; disabled wins over active, active over hovered.
IconStyle iconStyleFor(float size, bool hovered, bool active, bool disabled);
// A style in one colour (secondary parts at 55 % of its alpha).
IconStyle iconStyleFromColour(const ImVec4& colour, float size);
