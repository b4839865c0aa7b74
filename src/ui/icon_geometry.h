// The built-in geometry of the 41 icons: primitives over a shared point table, in a 24 x 24 grid.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/icon_id.h"

enum IconPrimitiveKind : std::uint8_t {
    kIconPolyline = 0,
    kIconPolygon = 1,  // filled as a fan from the first point
    kIconArc = 2,
    kIconCircle = 3,
    kIconEllipse = 4,
    kIconRectangle = 5,
    kIconDot = 6,
};

enum IconPrimitiveFlags : std::uint8_t {
    kIconClosed = 1 << 0,  // polyline
    kIconFilled = 1 << 1,  // circle, rectangle
};

struct IconPrimitive {
    std::uint8_t kind = kIconPolyline;
    std::uint8_t secondary = 0;  // 0 primary colour, 1 secondary colour
    std::uint8_t flags = 0;
    std::uint16_t firstPoint = 0;
    std::uint16_t pointCount = 0;
    float weight = 1.0f;  // multiplier of the style's stroke width
    // Circle, dot, arc: centre x, centre y, radius (half side for the dot), start and sweep in degrees
    // (arc). Ellipse: centre x, centre y, radius x, radius y. Rectangle: x0, y0, x1, y1, rounding.
    float p[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

struct IconPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct IconRange {
    std::uint16_t firstPrimitive = 0;
    std::uint16_t primitiveCount = 0;
};

struct IconGeometry {
    std::vector<IconPoint> points;
    std::vector<IconPrimitive> primitives;
    IconRange icons[kIconCount];
};

// Built once on first use.
const IconGeometry& iconGeometry();
