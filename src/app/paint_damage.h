// Which part of the window must be painted again: the rectangles of the windows whose drawing changed
// since the last painted frame, where they were and where they are now.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PaintRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(const PaintRect& other);
    bool operator==(const PaintRect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

bool overlap(const PaintRect& a, const PaintRect& b);
// The parts of `a` outside `b`: up to four rectangles, none when `b` holds all of it.
std::vector<PaintRect> partsOutside(const PaintRect& a, const PaintRect& b);

// A few rectangles of whole pixels to paint again, never overlapping. Rectangles that lie so close
// that painting their bounding box costs little more than painting both are joined; far apart ones
// stay apart (a changing 3D view at the top and the command queue at the bottom of a column are two
// rectangles, not the column), and a thin one crossing a wide one is cut around it.
class DamageRegion {
public:
    static constexpr std::size_t kMostRects = 12;

    void add(const PaintRect& rect);
    const std::vector<PaintRect>& rects() const { return rects_; }
    bool empty() const { return rects_.empty(); }
    PaintRect bounds() const;
    float area() const;  // of the rectangles, which never overlap after joining

private:
    void insertApart(const PaintRect& rect);  // the parts of it no rectangle holds yet
    void reduce();  // to at most kMostRects
    std::vector<PaintRect> rects_;
};

// An image on the screen: the texture coordinates (u0, v0) drawn at the screen point (x0, y0) and
// (u1, v1) at (x1, y1), linearly between; either axis may run backwards (a picture stored upside down).
struct ImagePlacement {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Where a part of the texture (a box in its coordinates) shows on the screen, grown by `pad` pixels
// (filtering blends neighbouring texels into a screen pixel) and kept within the image. Empty for an
// image of no size.
PaintRect screenBoxOf(const PaintRect& part, const ImagePlacement& image, float pad);

// One window's drawing in a frame: its name, a hash of what it draws (with its place in the drawing
// order), and the rectangle it can touch. When the drawing was compared with the last frame's in
// detail, `changed` holds what differs (`compared`), and only that is painted again.
struct DrawnWindow {
    std::string name;
    unsigned long long hash = 0;
    PaintRect rect;
    bool compared = false;
    DamageRegion changed;
};

class PaintDamage {
public:
    // What to paint again for this frame's windows, given those of the last call. Windows that
    // changed, moved, appeared or vanished count with their old and new rectangles.
    DamageRegion update(std::vector<DrawnWindow> windows);

private:
    std::vector<DrawnWindow> last_;
};
