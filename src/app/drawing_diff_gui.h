// What differs between two frames' drawings, shape by shape: a triangle, or a strip between two
// vertical edges (a table's border, a row's background) compared where it spans its full width. Used
// to paint again only what changed, and to move a scrolled window's pixels instead of painting them.
#pragma once

#include <vector>

#include "app/paint_damage.h"
#include "app/partial_paint_gui.h"

// Adds to `region` the parts of `a` that lie outside `b`.
void addOutside(const PaintRect& a, const PaintRect& b, DamageRegion& region);

// Adds to `changed` what differs inside `area` between the earlier frame's drawings, moved down by dy,
// and the later frame's (each in drawing order): the shapes of either that the other does not draw,
// and where a shape of both is clipped differently. With `behindCover`, only what is drawn after a
// plain opaque fill of one colour covering `area` in both frames counts (nothing beneath it shows).
// False when the frames cannot be compared so: no such fill, a drawing there holds a callback (it
// draws what no triangle says), or the shapes both draw are drawn in another order (where they
// overlap, that would show).
bool drawingDifference(const std::vector<DrawingView>& before, const std::vector<DrawingView>& now, float dy,
                       const PaintRect& area, bool behindCover, DamageRegion& changed);
