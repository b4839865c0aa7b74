/*
 * Builds, once, the vector geometry of every icon on a grid whose centre is (12, 12). The geometry
 * is a shared table of points and a list of primitives, and each icon names the slice of
 * primitives it owns. IconBuilder appends to both tables: begin records where an icon's primitives
 * start and end records how many were added, so every shape must be added between a matching begin
 * and end. Point-based primitives refer to a run in the point table by first index and count,
 * which lets a filled shape and its outline share the same points. Each primitive carries a colour
 * slot, primary or secondary, rather than a colour, so the drawing code chooses the actual
 * colours.
 */
#include "ui/icon_geometry.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr std::uint8_t P = 0;  // primary colour
constexpr std::uint8_t Sc = 1;  // secondary colour

using Points = std::initializer_list<IconPoint>;

// Appends to an IconGeometry held by reference and fills the icons entry of whichever IconId was
// last given to begin.
class IconBuilder {
public:
    explicit IconBuilder(IconGeometry& geometry) : g_(geometry) {}

    void begin(IconId icon) {
        current_ = static_cast<int>(icon);
        // The start is stored in 16 bits; the cast drops anything above 65535.
        g_.icons[current_].firstPrimitive = static_cast<std::uint16_t>(g_.primitives.size());
    }
    void end() {
        // The count is the number of primitives pushed since begin, and 0 when no shape was added.
        g_.icons[current_].primitiveCount =
            static_cast<std::uint16_t>(g_.primitives.size() - g_.icons[current_].firstPrimitive);
    }

    // Adds points to the shared table and returns the first index.
    std::uint16_t points(Points list) {
        const auto first = static_cast<std::uint16_t>(g_.points.size());
        for (const IconPoint& point : list) g_.points.push_back(point);
        // count_ keeps the size of the last run so that polyline, polygon and outlinedShape can
        // pass it on. Every points call overwrites it.
        count_ = static_cast<std::uint16_t>(list.size());
        return first;
    }
    std::uint16_t points(const std::vector<IconPoint>& list) {
        const auto first = static_cast<std::uint16_t>(g_.points.size());
        g_.points.insert(g_.points.end(), list.begin(), list.end());
        count_ = static_cast<std::uint16_t>(list.size());
        return first;
    }

    void polyline(std::uint8_t colour, Points list, bool closed = false) {
        const std::uint16_t first = points(list);
        // Uses the count_ set by the points call just above.
        polylineAt(colour, first, count_, closed);
    }
    void polylineAt(std::uint8_t colour, std::uint16_t first, std::uint16_t count, bool closed) {
        IconPrimitive primitive = make(kIconPolyline, colour, closed ? kIconClosed : 0);
        primitive.firstPoint = first;
        primitive.pointCount = count;
        g_.primitives.push_back(primitive);
    }
    void polygon(std::uint8_t colour, Points list) {
        const std::uint16_t first = points(list);
        polygonAt(colour, first, count_);
    }
    void polygonAt(std::uint8_t colour, std::uint16_t first, std::uint16_t count) {
        IconPrimitive primitive = make(kIconPolygon, colour, 0);
        primitive.firstPoint = first;
        primitive.pointCount = count;
        g_.primitives.push_back(primitive);
    }
    // A filled shape in the secondary colour with its closed outline in the primary colour.
    void outlinedShape(const std::vector<IconPoint>& list) {
        const std::uint16_t first = points(list);
        // count_ is copied before the two calls. Both primitives share one run of points, so the
        // fill and its outline match exactly.
        const std::uint16_t count = count_;
        polygonAt(Sc, first, count);
        polylineAt(P, first, count, true);
    }
    void arc(std::uint8_t colour, float cx, float cy, float radius, float start, float sweep) {
        // The five values are the centre, the radius, then start and sweep as given.
        push(kIconArc, colour, 0, {cx, cy, radius, start, sweep});
    }
    void circle(std::uint8_t colour, float cx, float cy, float radius, bool filled = false) {
        // The two trailing zeros fill the unused values.
        push(kIconCircle, colour, filled ? kIconFilled : 0, {cx, cy, radius, 0.0f, 0.0f});
    }
    void ellipse(std::uint8_t colour, float cx, float cy, float rx, float ry) {
        push(kIconEllipse, colour, 0, {cx, cy, rx, ry, 0.0f});
    }
    void rectangle(std::uint8_t colour, float x0, float y0, float x1, float y1, float rounding, bool filled = false) {
        // The values are two corners, then the rounding.
        push(kIconRectangle, colour, filled ? kIconFilled : 0, {x0, y0, x1, y1, rounding});
    }
    void dot(std::uint8_t colour, float cx, float cy, float halfSide) {
        // The values are the centre and half the side of the dot's square.
        push(kIconDot, colour, 0, {cx, cy, halfSide, 0.0f, 0.0f});
    }

private:
    // The colour slot goes into the secondary field, so 0 marks primary and 1 secondary.
    static IconPrimitive make(std::uint8_t kind, std::uint8_t colour, std::uint8_t flags) {
        IconPrimitive primitive;
        primitive.kind = kind;
        primitive.secondary = colour;
        primitive.flags = flags;
        return primitive;
    }
    // Copies the values into p in order. Every call here passes exactly five, with unused ones as
    // 0.
    void push(std::uint8_t kind, std::uint8_t colour, std::uint8_t flags, std::initializer_list<float> values) {
        IconPrimitive primitive = make(kind, colour, flags);
        int i = 0;
        for (float value : values) primitive.p[i++] = value;
        g_.primitives.push_back(primitive);
    }

    IconGeometry& g_;
    int current_ = 0;
    std::uint16_t count_ = 0;
};

// The up arrow of the jog pad; the other seven directions are this shape turned about the centre.
const std::vector<IconPoint> kJogUpArrow = {{12.0f, 4.0f},  {18.5f, 10.8f}, {14.6f, 10.8f}, {14.6f, 19.6f},
                                            {9.4f, 19.6f},  {9.4f, 10.8f},  {5.5f, 10.8f}};
const std::vector<IconPoint> kZUpArrow = {{12.0f, 3.6f},  {17.8f, 9.6f}, {14.2f, 9.6f}, {14.2f, 16.4f},
                                          {9.8f, 16.4f},  {9.8f, 9.6f},  {6.2f, 9.6f}};

// Turned clockwise on screen by the angle in degrees about the grid centre.
std::vector<IconPoint> turned(const std::vector<IconPoint>& shape, float degrees) {
    // Computes x' = 12 + dx cos − dy sin and y' = 12 + dx sin + dy cos. With y growing downward,
    // this turns clockwise on screen. At 90 degrees the tip (12, 4) has dx 0 and dy −8, so it goes
    // to (20, 12) and points right.
    const float radians = degrees * 3.1415927f / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    std::vector<IconPoint> result;
    for (const IconPoint& point : shape) {
        const float dx = point.x - 12.0f;
        const float dy = point.y - 12.0f;
        result.push_back({12.0f + dx * c - dy * s, 12.0f + dx * s + dy * c});
    }
    return result;
}

// Mirrored about the horizontal line y = axis.
std::vector<IconPoint> mirroredY(const std::vector<IconPoint>& shape, float axis) {
    std::vector<IconPoint> result;
    // Reflects each y about the axis as y' = 2·axis − y, so about 12 the tip at y 4 lands at y 20.
    for (const IconPoint& point : shape) result.push_back({point.x, 2.0f * axis - point.y});
    return result;
}

// The wire cube shared by the three face views, with one face filled and outlined.
void viewCube(IconBuilder& b, Points face) {
    // The top face as a closed outline. The five lines below are the vertical and lower edges, all
    // in the secondary slot.
    b.polyline(Sc, {{12.0f, 4.4f}, {19.0f, 8.4f}, {12.0f, 12.4f}, {5.0f, 8.4f}}, true);
    b.polyline(Sc, {{5.0f, 8.4f}, {5.0f, 16.4f}});
    b.polyline(Sc, {{12.0f, 12.4f}, {12.0f, 20.4f}});
    b.polyline(Sc, {{19.0f, 8.4f}, {19.0f, 16.4f}});
    b.polyline(Sc, {{5.0f, 16.4f}, {12.0f, 20.4f}});
    b.polyline(Sc, {{12.0f, 20.4f}, {19.0f, 16.4f}});
    // The chosen face uses one point run for both its fill and its outline, both in the primary
    // slot, so it stands out from the secondary wire.
    const std::uint16_t first = b.points(face);
    const auto count = static_cast<std::uint16_t>(face.size());
    b.polygonAt(P, first, count);
    b.polylineAt(P, first, count, true);
}

// An axis arrow (shaft and filled head) beside a crossed circle.
void axisReset(IconBuilder& b, Points shaft, Points head, float cx, float cy, float radius) {
    b.polyline(P, shaft);
    b.polygon(P, head);
    b.circle(Sc, cx, cy, radius);
    // The cross arms reach 0.7 of the radius along each axis, about 0.99 of the radius along the
    // diagonal, so they end just inside the ring.
    const float d = radius * 0.7f;
    b.polyline(Sc, {{cx - d, cy - d}, {cx + d, cy + d}});
    b.polyline(Sc, {{cx + d, cy - d}, {cx - d, cy + d}});
}

// The ring shared by Play, Pause and Stop.
void ringed(IconBuilder& b) { b.circle(Sc, 12.0f, 12.0f, 9.3f); }

// Adds every icon in one pass. Each icon records its own slice, so the order of icons is free, but
// one icon's primitives must not be interleaved with another's, or the counts taken by end would
// include them.
IconGeometry build() {
    IconGeometry g;
    IconBuilder b(g);

    b.begin(IconId::Home);
    b.polyline(P, {{5.0f, 6.0f}, {5.0f, 19.0f}, {18.0f, 19.0f}});
    b.polyline(Sc, {{3.5f, 10.0f}, {6.5f, 10.0f}});
    b.polyline(Sc, {{14.0f, 17.5f}, {14.0f, 20.5f}});
    b.polyline(P, {{18.0f, 6.0f}, {10.0f, 14.0f}});
    b.polygon(P, {{7.2f, 16.8f}, {8.0f, 12.0f}, {12.0f, 16.0f}});
    b.dot(P, 5.0f, 19.0f, 1.4f);
    b.end();

    b.begin(IconId::Play);
    ringed(b);
    b.polygon(P, {{9.6f, 6.4f}, {9.6f, 17.6f}, {18.2f, 12.0f}});
    b.end();

    b.begin(IconId::Pause);
    ringed(b);
    b.rectangle(P, 9.0f, 6.8f, 11.2f, 17.2f, 1.0f, true);
    b.rectangle(P, 12.8f, 6.8f, 15.0f, 17.2f, 1.0f, true);
    b.end();

    b.begin(IconId::Stop);
    ringed(b);
    b.rectangle(P, 8.2f, 8.2f, 15.8f, 15.8f, 1.4f, true);
    b.end();

    b.begin(IconId::Reset);
    b.arc(P, 12.0f, 12.0f, 7.6f, 29.0f, 302.0f);
    b.polygon(P, {{19.23f, 9.36f}, {14.82f, 6.78f}, {19.37f, 4.26f}});
    b.dot(Sc, 18.65f, 15.68f, 1.5f);
    b.end();

    b.begin(IconId::Unlock);
    b.rectangle(P, 6.0f, 11.0f, 18.0f, 20.0f, 2.0f);
    b.circle(P, 12.0f, 14.6f, 1.5f, true);
    b.polyline(P, {{12.0f, 15.2f}, {12.0f, 17.6f}});
    b.arc(Sc, 15.5f, 8.6f, 3.5f, 160.0f, 200.0f);
    b.end();

    b.begin(IconId::Checklist);
    b.polyline(Sc, {{11.0f, 7.0f}, {19.0f, 7.0f}});
    b.polyline(Sc, {{11.0f, 12.0f}, {19.0f, 12.0f}});
    b.polyline(Sc, {{11.0f, 17.0f}, {19.0f, 17.0f}});
    b.polyline(P, {{4.2f, 11.8f}, {6.2f, 14.0f}, {9.6f, 9.4f}});
    b.end();

    b.begin(IconId::Spindle);
    {
        std::vector<IconPoint> gear;
        // Eighteen vertices 20 degrees apart alternate between radius 9.2 and 7.4, which gives
        // nine teeth. Vertex 0 lies at (21.2, 12).
        for (int i = 0; i < 18; ++i) {
            const float radius = i % 2 == 0 ? 9.2f : 7.4f;
            const float angle = static_cast<float>(i) * 20.0f * 3.1415927f / 180.0f;
            gear.push_back({12.0f + radius * std::cos(angle), 12.0f + radius * std::sin(angle)});
        }
        const std::uint16_t first = b.points(gear);
        // 18 is the number of vertices just pushed and must follow the loop bound.
        b.polylineAt(P, first, 18, true);
    }
    b.circle(Sc, 12.0f, 12.0f, 3.4f);
    b.end();

    b.begin(IconId::Laser);
    // Two filled halves in the secondary slot meet along the edge from (12.8, 10.4) to (11.2,
    // 13.4). One closed primary outline then traces the whole shape.
    b.polygon(Sc, {{13.6f, 2.6f}, {6.4f, 13.4f}, {11.2f, 13.4f}, {12.8f, 10.4f}});
    b.polygon(Sc, {{12.8f, 10.4f}, {11.2f, 13.4f}, {10.2f, 21.4f}, {17.6f, 10.4f}});
    b.polyline(P, {{13.6f, 2.6f}, {6.4f, 13.4f}, {11.2f, 13.4f}, {10.2f, 21.4f}, {17.6f, 10.4f}, {12.8f, 10.4f}}, true);
    b.end();

    b.begin(IconId::Frame);
    b.rectangle(Sc, 5.0f, 6.0f, 19.0f, 18.0f, 0.5f);
    b.dot(Sc, 19.0f, 6.0f, 1.3f);
    b.dot(Sc, 5.0f, 18.0f, 1.3f);
    b.dot(Sc, 19.0f, 18.0f, 1.3f);
    // Three corners get small secondary dots, and the top-left corner a larger primary one.
    b.dot(P, 5.0f, 6.0f, 2.0f);
    b.end();

    b.begin(IconId::Zero);
    b.polyline(Sc, {{12.0f, 3.0f}, {12.0f, 21.0f}});
    b.polyline(Sc, {{3.0f, 12.0f}, {21.0f, 12.0f}});
    b.circle(P, 12.0f, 12.0f, 5.5f);
    b.dot(P, 12.0f, 12.0f, 1.5f);
    b.end();

    b.begin(IconId::ResetX);
    // The arguments are the shaft, the head triangle, then the centre and radius of the crossed
    // circle.
    axisReset(b, {{3.5f, 17.0f}, {17.0f, 17.0f}}, {{20.5f, 17.0f}, {16.5f, 19.2f}, {16.5f, 14.8f}}, 9.0f, 8.5f, 4.2f);
    b.end();

    b.begin(IconId::ResetY);
    axisReset(b, {{7.0f, 20.5f}, {7.0f, 7.0f}}, {{7.0f, 3.5f}, {4.8f, 7.5f}, {9.2f, 7.5f}}, 15.5f, 14.0f, 4.2f);
    b.end();

    b.begin(IconId::ResetZ);
    axisReset(b, {{9.5f, 18.0f}, {9.5f, 7.5f}}, {{9.5f, 3.5f}, {7.3f, 7.5f}, {11.7f, 7.5f}}, 16.8f, 12.5f, 3.4f);
    // Z alone adds a ground line under the arrow and circle.
    b.polyline(P, {{4.0f, 20.5f}, {20.0f, 20.5f}});
    b.end();

    b.begin(IconId::ResetXYZ);
    b.rectangle(Sc, 4.5f, 4.5f, 19.5f, 19.5f, 3.0f);
    b.polyline(P, {{12.0f, 7.5f}, {12.0f, 16.5f}});
    b.polyline(P, {{7.5f, 12.0f}, {16.5f, 12.0f}});
    b.dot(P, 12.0f, 12.0f, 1.6f);
    b.end();

    b.begin(IconId::Plug);
    b.rectangle(Sc, 7.0f, 8.0f, 17.0f, 15.0f, 2.0f);
    b.polyline(Sc, {{10.0f, 8.0f}, {10.0f, 3.5f}});
    b.polyline(Sc, {{14.0f, 8.0f}, {14.0f, 3.5f}});
    b.polyline(P, {{12.0f, 15.0f}, {12.0f, 18.5f}, {15.5f, 21.0f}});
    b.end();

    b.begin(IconId::File);
    b.polyline(P, {{6.0f, 3.5f}, {14.5f, 3.5f}, {18.5f, 7.5f}, {18.5f, 20.5f}, {6.0f, 20.5f}}, true);
    b.polyline(P, {{14.5f, 3.5f}, {14.5f, 7.5f}, {18.5f, 7.5f}});
    b.polyline(Sc, {{8.8f, 11.0f}, {15.7f, 11.0f}});
    b.polyline(Sc, {{8.8f, 14.0f}, {15.7f, 14.0f}});
    b.polyline(Sc, {{8.8f, 17.0f}, {13.5f, 17.0f}});
    b.end();

    b.begin(IconId::Send);
    b.polyline(P, {{3.5f, 12.0f}, {14.0f, 12.0f}});
    b.polygon(P, {{18.0f, 12.0f}, {13.0f, 15.8f}, {13.0f, 8.2f}});
    b.polyline(P, {{20.5f, 5.5f}, {20.5f, 18.5f}});
    b.end();

    b.begin(IconId::ComboArrow);
    b.polyline(P, {{7.0f, 9.5f}, {12.0f, 14.5f}, {17.0f, 9.5f}});
    b.end();

    // Each angle turns the up arrow clockwise: 90 points right, 180 down and 270 left, and the
    // diagonals fall at the odd multiples of 45.
    const struct {
        IconId icon;
        float degrees;
    } jogArrows[] = {{IconId::JogUp, 0.0f},        {IconId::JogDown, 180.0f},     {IconId::JogLeft, 270.0f},
                     {IconId::JogRight, 90.0f},    {IconId::JogUpLeft, 315.0f},   {IconId::JogUpRight, 45.0f},
                     {IconId::JogDownLeft, 225.0f}, {IconId::JogDownRight, 135.0f}};
    for (const auto& arrow : jogArrows) {
        b.begin(arrow.icon);
        // Up uses the base shape unchanged. Down uses its mirror rather than a 180-degree turn;
        // since the arrow is symmetric about x 12, this gives the same shape without rounding from
        // sin and cos.
        if (arrow.icon == IconId::JogUp) b.outlinedShape(kJogUpArrow);
        else if (arrow.icon == IconId::JogDown) b.outlinedShape(mirroredY(kJogUpArrow, 12.0f));
        else b.outlinedShape(turned(kJogUpArrow, arrow.degrees));
        b.end();
    }

    b.begin(IconId::ZUp);
    b.outlinedShape(kZUpArrow);
    // A ground line under the arrow, at the same height in ZUp and ZDown.
    b.polyline(P, {{4.5f, 19.8f}, {19.5f, 19.8f}});
    b.end();

    b.begin(IconId::ZDown);
    // Mirroring about 10.2 flips the arrow in place: the tip at 3.6 goes to 16.8 and the base at
    // 16.4 goes to 4.0, which keeps it clear of the ground line at 19.8.
    b.outlinedShape(mirroredY(kZUpArrow, 10.2f));
    b.polyline(P, {{4.5f, 19.8f}, {19.5f, 19.8f}});
    b.end();

    b.begin(IconId::ViewTop);
    // The face reuses the top outline's four points.
    viewCube(b, {{12.0f, 4.4f}, {19.0f, 8.4f}, {12.0f, 12.4f}, {5.0f, 8.4f}});
    b.end();

    b.begin(IconId::ViewFront);
    viewCube(b, {{12.0f, 12.4f}, {19.0f, 8.4f}, {19.0f, 16.4f}, {12.0f, 20.4f}});
    b.end();

    b.begin(IconId::ViewLeft);
    viewCube(b, {{5.0f, 8.4f}, {12.0f, 12.4f}, {12.0f, 20.4f}, {5.0f, 16.4f}});
    b.end();

    b.begin(IconId::ViewIso);
    b.polyline(Sc, {{12.0f, 12.0f}, {12.0f, 20.4f}});
    b.polyline(Sc, {{12.0f, 12.0f}, {4.7f, 7.8f}});
    b.polyline(Sc, {{12.0f, 12.0f}, {19.3f, 7.8f}});
    // A closed hexagon in the primary slot over three secondary edges meeting at the centre.
    b.polyline(P, {{12.0f, 3.6f}, {19.3f, 7.8f}, {19.3f, 16.2f}, {12.0f, 20.4f}, {4.7f, 16.2f}, {4.7f, 7.8f}}, true);
    b.dot(P, 12.0f, 12.0f, 1.3f);
    b.end();

    b.begin(IconId::ViewFit);
    b.rectangle(Sc, 8.5f, 8.5f, 15.5f, 15.5f, 1.5f);
    b.polyline(P, {{4.0f, 8.5f}, {4.0f, 4.0f}, {8.5f, 4.0f}});
    b.polyline(P, {{15.5f, 4.0f}, {20.0f, 4.0f}, {20.0f, 8.5f}});
    b.polyline(P, {{20.0f, 15.5f}, {20.0f, 20.0f}, {15.5f, 20.0f}});
    b.polyline(P, {{8.5f, 20.0f}, {4.0f, 20.0f}, {4.0f, 15.5f}});
    b.end();

    b.begin(IconId::ViewPersp);
    b.polyline(P, {{8.0f, 6.0f}, {16.0f, 6.0f}, {20.5f, 18.0f}, {3.5f, 18.0f}}, true);
    b.polyline(Sc, {{12.0f, 6.0f}, {12.0f, 18.0f}});
    b.polyline(Sc, {{5.75f, 12.0f}, {18.25f, 12.0f}});
    b.end();

    b.begin(IconId::CompactMode);
    b.rectangle(Sc, 3.5f, 4.5f, 20.5f, 19.5f, 2.0f);
    b.polyline(P, {{6.0f, 12.0f}, {10.5f, 12.0f}});
    b.polyline(P, {{8.6f, 9.9f}, {10.8f, 12.0f}, {8.6f, 14.1f}});
    b.polyline(P, {{18.0f, 12.0f}, {13.5f, 12.0f}});
    b.polyline(P, {{15.4f, 9.9f}, {13.2f, 12.0f}, {15.4f, 14.1f}});
    b.end();

    b.begin(IconId::Globe);
    b.circle(P, 12.0f, 12.0f, 8.8f);
    b.polyline(Sc, {{3.2f, 12.0f}, {20.8f, 12.0f}});
    b.ellipse(Sc, 12.0f, 12.0f, 4.0f, 8.8f);
    b.end();

    b.begin(IconId::Check);
    // A filled secondary disc under a primary tick, the same pattern Info uses.
    b.circle(Sc, 12.0f, 12.0f, 9.3f, true);
    b.polyline(P, {{6.6f, 12.4f}, {10.4f, 16.4f}, {17.6f, 7.8f}});
    b.end();

    b.begin(IconId::Warn);
    {
        // The triangle's three points serve both the fill and the outline, as in outlinedShape.
        const std::uint16_t first = b.points({{12.0f, 4.2f}, {21.0f, 19.8f}, {3.0f, 19.8f}});
        b.polygonAt(Sc, first, 3);
        b.polylineAt(P, first, 3, true);
    }
    b.polyline(P, {{12.0f, 10.2f}, {12.0f, 14.8f}});
    b.dot(P, 12.0f, 17.2f, 1.05f);
    b.end();

    b.begin(IconId::Info);
    b.circle(Sc, 12.0f, 12.0f, 9.3f, true);
    b.dot(P, 12.0f, 7.6f, 1.2f);
    b.polyline(P, {{12.0f, 10.8f}, {12.0f, 17.0f}});
    b.end();

    b.begin(IconId::Dot);
    b.circle(Sc, 12.0f, 12.0f, 7.0f);
    b.circle(P, 12.0f, 12.0f, 3.8f, true);
    b.end();
    return g;
}

}  // namespace

// Built on first use. A function-local static is initialised exactly once, even when several
// threads call this.
const IconGeometry& iconGeometry() {
    static const IconGeometry geometry = build();
    return geometry;
}

const char* iconName(IconId icon) {
    static const char* const kNames[kIconCount] = {
        "Home",      "Play",       "Pause",       "Stop",         "Reset",    "Unlock",   "Checklist",
        "Spindle",   "Laser",      "Frame",       "Zero",         "ResetX",   "ResetY",   "ResetZ",
        "ResetXYZ",  "Plug",       "File",        "Send",         "ComboArrow", "JogUp",  "JogDown",
        "JogLeft",   "JogRight",   "JogUpLeft",   "JogUpRight",   "JogDownLeft", "JogDownRight", "ZUp",
        "ZDown",     "ViewTop",    "ViewFront",   "ViewLeft",     "ViewIso",  "ViewFit",  "ViewPersp",
        "CompactMode", "Globe",    "Check",       "Warn",         "Info",     "Dot"};
    // Names follow the IconId order. An index outside 0 to kIconCount − 1 gives an empty string.
    const int index = static_cast<int>(icon);
    return index >= 0 && index < kIconCount ? kNames[index] : "";
}
