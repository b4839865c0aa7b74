// Scrolled windows in the kept picture: where a window's content moved with its scroll (a queue that
// follows a job scrolls every frame), its kept pixels are moved along and only what the move does not
// explain is painted again.
#pragma once

#include <imgui.h>

#include <map>
#include <string>
#include <vector>

#include "app/paint_damage.h"
#include "app/partial_paint_gui.h"

// Keeps with a copy of a drawing the scroll its window was laid out with.
void noteScroll(const ImDrawList& list, DrawingCopy& copy);

// A window whose kept pixels move: its content moved down by `dy` (up when negative), the kept pixels
// moved with it land on `to` within its scroll area `area`, and `changed` is what must still be
// painted of the window.
struct ScrollMove {
    int list = -1;  // the drawing's place in the draw data
    float dy = 0;  // how far the content moved down (interface units)
    PaintRect area;
    PaintRect to;
    DamageRegion changed;
};

// The windows of this frame whose kept pixels can move with their scroll, given the drawings as last
// painted (by name; `names` are the frame's drawings' names). A window qualifies when it scrolled
// vertically by whole pixels and, in both frames, one plain opaque fill covers where its pixels land
// (the window's or its card's background) so nothing drawn before it shows there. Its `changed` holds
// the rows that came into view and, shape by shape, whatever of all drawings after that fill the moved
// picture does not show as the new frame does (cells that changed, a menu drawn over it), and around
// the scroll area what its own drawing changed in place.
std::vector<ScrollMove> findScrollMoves(const ImDrawData& data, const std::vector<std::string>& names,
                                        const std::map<std::string, DrawingCopy>& before);
