/*
 * Draws the vector icons from a shared geometry table. Each icon is a range of primitives designed
 * in a 24 by 24 space, which map() scales and centres onto the requested point. A primitive's kind
 * picks polyline, polygon, arc, circle, ellipse, rectangle or dot drawing, its secondary flag
 * picks the style colour, and its weight multiplies the style's stroke. The style builders turn
 * one interface colour into the primary and faded secondary colours and a stroke that grows with
 * size.
 */
#include "ui/draw_icon.h"

#include <algorithm>
#include <cmath>

#include "ui/icon_geometry.h"
#include "ui/palette.h"

namespace {

constexpr float kPi = 3.1415927f;
// Polylines and polygons with more points than this are cut to their first 32 points.
constexpr int kMaxPolylinePoints = 32;

// ImGui 1.86 has no AddEllipse: a closed polyline of 32 points.
void addEllipse(ImDrawList* drawList, ImVec2 centre, ImVec2 radii, ImU32 colour, float thickness) {
    ImVec2 points[32];
    for (int i = 0; i < 32; ++i) {
        // The points are spaced 2π/32 radians apart, starting on the positive x axis.
        const float angle = 2.0f * kPi * static_cast<float>(i) / 32.0f;
        points[i] = ImVec2(centre.x + radii.x * std::cos(angle), centre.y + radii.y * std::sin(angle));
    }
    drawList->AddPolyline(points, 32, colour, ImDrawFlags_Closed, thickness);
}

}  // namespace

void drawIcon(ImDrawList* drawList, IconId icon, ImVec2 centre, float size, const IconStyle& style) {
    const int index = static_cast<int>(icon);
    // Sizes of 1 pixel or less and indices outside the geometry table draw nothing.
    if (size <= 1.0f || index < 0 || index >= kIconCount) return;
    const IconGeometry& geometry = iconGeometry();
    // Worked example: a size of 48 gives k = 2, so design point (12,12) lands on the centre and
    // (0,0) lands 24 pixels left of and above it.
    const float k = size / 24.0f;
    const auto map = [&](float x, float y) { return ImVec2(centre.x + (x - 12.0f) * k, centre.y + (y - 12.0f) * k); };

    const IconRange range = geometry.icons[index];
    for (int i = 0; i < range.primitiveCount; ++i) {
        const IconPrimitive& primitive = geometry.primitives[range.firstPrimitive + i];
        const ImU32 colour = primitive.secondary != 0 ? style.secondary : style.primary;
        const float thickness = primitive.weight * style.stroke;
        const float* p = primitive.p;
        switch (primitive.kind) {
            case kIconPolyline:
            case kIconPolygon: {
                ImVec2 points[kMaxPolylinePoints];
                // Clamped to the local array, so a longer primitive cannot overrun it.
                const int count = std::min<int>(primitive.pointCount, kMaxPolylinePoints);
                for (int j = 0; j < count; ++j) {
                    const IconPoint& point = geometry.points[primitive.firstPoint + j];
                    points[j] = map(point.x, point.y);
                }
                if (primitive.kind == kIconPolygon) {
                    // A filled polygon needs at least 3 points, and AddConvexPolyFilled expects
                    // them in convex order.
                    if (count >= 3) drawList->AddConvexPolyFilled(points, count, colour);
                    break;
                }
                if (count < 2) break;
                const ImDrawFlags closed = (primitive.flags & kIconClosed) != 0 ? ImDrawFlags_Closed : 0;
                drawList->AddPolyline(points, count, colour, closed, thickness);
                // Round dots at every vertex fill the gaps at joins once the half thickness is
                // above 0.35 pixels. A thickness of 1 gives 0.5 and gets dots; 0.6 gives 0.3 and
                // does not.
                if (thickness * 0.5f > 0.35f) {
                    for (int j = 0; j < count; ++j) drawList->AddCircleFilled(points[j], thickness * 0.5f, colour, 12);
                }
                break;
            }
            case kIconArc: {
                // p[3] is the start angle and p[4] the sweep, both in degrees. A start of 90 with
                // a sweep of 180 runs from π/2 to 3π/2. The radius p[2] is scaled by k.
                const float start = p[3] * kPi / 180.0f;
                const float end = (p[3] + p[4]) * kPi / 180.0f;
                drawList->PathArcTo(map(p[0], p[1]), p[2] * k, start, end, 48);
                drawList->PathStroke(colour, 0, thickness);
                break;
            }
            case kIconCircle:
                if ((primitive.flags & kIconFilled) != 0) drawList->AddCircleFilled(map(p[0], p[1]), p[2] * k, colour, 32);
                else drawList->AddCircle(map(p[0], p[1]), p[2] * k, colour, 32, thickness);
                break;
            case kIconEllipse:
                addEllipse(drawList, map(p[0], p[1]), ImVec2(p[2] * k, p[3] * k), colour, thickness);
                break;
            case kIconRectangle:
                if ((primitive.flags & kIconFilled) != 0) {
                    drawList->AddRectFilled(map(p[0], p[1]), map(p[2], p[3]), colour, p[4] * k);
                } else {
                    drawList->AddRect(map(p[0], p[1]), map(p[2], p[3]), colour, p[4] * k, 0, thickness);
                }
                break;
            // A dot is a filled square with half side p[2]·k and corners rounded at 35 % of that
            // half side.
            case kIconDot: {
                const ImVec2 c = map(p[0], p[1]);
                const float h = p[2] * k;
                drawList->AddRectFilled(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), colour, 0.35f * h);
                break;
            }
            default:
                break;
        }
    }
}

// Only one colour is chosen: disabled is tested first, then active, then hovered, and otherwise
// the base blue is used.
IconStyle iconStyleFor(float size, bool hovered, bool active, bool disabled) {
    ImVec4 primary(0.13f, 0.36f, 0.76f, 1.0f);
    if (disabled) primary = ImVec4(0.48f, 0.51f, 0.58f, 1.0f);
    else if (active) primary = ImVec4(0.05f, 0.28f, 0.62f, 1.0f);
    else if (hovered) primary = ImVec4(0.08f, 0.42f, 0.90f, 1.0f);
    return iconStyleFromColour(primary, size);
}

IconStyle iconStyleFromColour(const ImVec4& colour, float size) {
    IconStyle style;
    style.primary = ImGui::ColorConvertFloat4ToU32(colour);
    style.secondary = ImGui::ColorConvertFloat4ToU32(withAlpha(colour, 0.55f));
    // The stroke is a twelfth of the size but never below one pixel: size 24 gives 2, and size 6
    // gives 1.
    style.stroke = std::max(1.0f, size / 12.0f);
    return style;
}
