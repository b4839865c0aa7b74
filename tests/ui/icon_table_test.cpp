// The icon geometry: the set's size, the rows given in full, and what drawIcon refuses to draw.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/draw_icon.h"
#include "ui/icon_geometry.h"
#include "ui_bench.h"

namespace {

// One primitive flattened for comparison: its kind, secondary and flags bytes, its points copied
// out of the shared point array, and its five parameters.
struct Expected {
    std::uint8_t kind;
    std::uint8_t secondary;
    std::uint8_t flags;
    std::vector<IconPoint> points;
    std::vector<float> params;
};

// Follows the two levels of indexing: icons[id] gives firstPrimitive and primitiveCount into
// primitives, and each primitive's firstPoint and pointCount index the points array; every
// primitive read is also expected to have weight 1.
std::vector<Expected> primitivesOf(IconId icon) {
    const IconGeometry& g = iconGeometry();
    const IconRange range = g.icons[static_cast<int>(icon)];
    std::vector<Expected> result;
    for (int i = 0; i < range.primitiveCount; ++i) {
        const IconPrimitive& p = g.primitives[range.firstPrimitive + i];
        EXPECT_FLOAT_EQ(p.weight, 1.0f);
        // params is always filled with all five values, so expectRow can compare five per
        // primitive without a size check.
        Expected e{p.kind, p.secondary, p.flags, {}, {p.p[0], p.p[1], p.p[2], p.p[3], p.p[4]}};
        for (int j = 0; j < p.pointCount; ++j) e.points.push_back(g.points[p.firstPoint + j]);
        result.push_back(e);
    }
    return result;
}

// The two values of the secondary byte that the expected rows use.
constexpr std::uint8_t kP = 0, kS = 1;
// Five zero parameters, for primitives described by their points alone.
const std::vector<float> kNone = {0, 0, 0, 0, 0};
// The first three parameters are x, y and the radius; the last two are zero.
std::vector<float> circleAt(float x, float y, float r) { return {x, y, r, 0, 0}; }

// Point lists that an icon uses twice, once in a polygon and once in a closed polyline, kept here
// so both rows share the same numbers.
const std::vector<IconPoint> kJogUp = {{12, 4}, {18.5f, 10.8f}, {14.6f, 10.8f}, {14.6f, 19.6f}, {9.4f, 19.6f}, {9.4f, 10.8f}, {5.5f, 10.8f}};
const std::vector<IconPoint> kZUp = {{12, 3.6f}, {17.8f, 9.6f}, {14.2f, 9.6f}, {14.2f, 16.4f}, {9.8f, 16.4f}, {9.8f, 9.6f}, {6.2f, 9.6f}};
const std::vector<IconPoint> kTopFace = {{12, 4.4f}, {19, 8.4f}, {12, 12.4f}, {5, 8.4f}};
const std::vector<IconPoint> kWarnTriangle = {{12, 4.2f}, {21, 19.8f}, {3, 19.8f}};

// SCOPED_TRACE adds the icon name and the primitive index to any failure; a count mismatch ends
// the row through ASSERT_EQ, so the loops never index past actual's primitives or points.
void expectRow(IconId icon, const std::vector<Expected>& expected) {
    SCOPED_TRACE(iconName(icon));
    const std::vector<Expected> actual = primitivesOf(icon);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("primitive " + std::to_string(i));
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].secondary, expected[i].secondary);
        EXPECT_EQ(actual[i].flags, expected[i].flags);
        ASSERT_EQ(actual[i].points.size(), expected[i].points.size());
        for (std::size_t j = 0; j < expected[i].points.size(); ++j) {
            EXPECT_FLOAT_EQ(actual[i].points[j].x, expected[i].points[j].x);
            EXPECT_FLOAT_EQ(actual[i].points[j].y, expected[i].points[j].y);
        }
        // All five parameters are compared, including the zeros of kNone rows.
        for (std::size_t j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(actual[i].params[j], expected[i].params[j]);
    }
}

TEST(IconTable, HoldsFortyOneNamedIconsOfOneHundredFortyNinePrimitives) {
    const IconGeometry& g = iconGeometry();
    EXPECT_EQ(g.primitives.size(), 149u);
    std::set<std::string> names;
    std::size_t covered = 0;
    for (int i = 0; i < kIconCount; ++i) {
        const IconRange range = g.icons[i];
        EXPECT_GT(range.primitiveCount, 0) << iconName(static_cast<IconId>(i));
        // The ranges must tile the primitive array: each icon begins where the previous one ended,
        // so covered finishes at the total of 149.
        EXPECT_EQ(range.firstPrimitive, covered) << "icons are stored in order, without gaps";
        covered += range.primitiveCount;
        names.insert(iconName(static_cast<IconId>(i)));
        for (int j = 0; j < range.primitiveCount; ++j) {
            const IconPrimitive& p = g.primitives[range.firstPrimitive + j];
            // Every primitive's points lie inside the point array, at most 32 per primitive.
            EXPECT_LE(p.firstPoint + p.pointCount, g.points.size());
            EXPECT_LE(p.pointCount, 32);
        }
    }
    EXPECT_EQ(covered, 149u);
    // 41 distinct names over the ids, and id 41, one past them, gets an empty name.
    EXPECT_EQ(names.size(), 41u);
    EXPECT_STREQ(iconName(IconId::Home), "Home");
    EXPECT_STREQ(iconName(IconId::Dot), "Dot");
    EXPECT_STREQ(iconName(static_cast<IconId>(41)), "");
}

// Any change to a coordinate, flag or parameter of these icons fails here; float comparisons allow
// only a few units in the last place.
TEST(IconTable, RowsGivenInFullAreExact) {
    expectRow(IconId::Play, {{kIconCircle, kS, 0, {}, circleAt(12, 12, 9.3f)},
                             {kIconPolygon, kP, 0, {{9.6f, 6.4f}, {9.6f, 17.6f}, {18.2f, 12}}, kNone}});
    expectRow(IconId::Pause, {{kIconCircle, kS, 0, {}, circleAt(12, 12, 9.3f)},
                              {kIconRectangle, kP, kIconFilled, {}, {9, 6.8f, 11.2f, 17.2f, 1}},
                              {kIconRectangle, kP, kIconFilled, {}, {12.8f, 6.8f, 15, 17.2f, 1}}});
    expectRow(IconId::Stop, {{kIconCircle, kS, 0, {}, circleAt(12, 12, 9.3f)},
                             {kIconRectangle, kP, kIconFilled, {}, {8.2f, 8.2f, 15.8f, 15.8f, 1.4f}}});
    expectRow(IconId::Reset, {{kIconArc, kP, 0, {}, {12, 12, 7.6f, 29, 302}},
                              {kIconPolygon, kP, 0, {{19.23f, 9.36f}, {14.82f, 6.78f}, {19.37f, 4.26f}}, kNone},
                              {kIconDot, kS, 0, {}, circleAt(18.65f, 15.68f, 1.5f)}});
    expectRow(IconId::JogUp, {{kIconPolygon, kS, 0, kJogUp, kNone}, {kIconPolyline, kP, kIconClosed, kJogUp, kNone}});
    expectRow(IconId::ZUp, {{kIconPolygon, kS, 0, kZUp, kNone},
                            {kIconPolyline, kP, kIconClosed, kZUp, kNone},
                            {kIconPolyline, kP, 0, {{4.5f, 19.8f}, {19.5f, 19.8f}}, kNone}});
    expectRow(IconId::ViewTop, {{kIconPolyline, kS, kIconClosed, kTopFace, kNone},
                                {kIconPolyline, kS, 0, {{5, 8.4f}, {5, 16.4f}}, kNone},
                                {kIconPolyline, kS, 0, {{12, 12.4f}, {12, 20.4f}}, kNone},
                                {kIconPolyline, kS, 0, {{19, 8.4f}, {19, 16.4f}}, kNone},
                                {kIconPolyline, kS, 0, {{5, 16.4f}, {12, 20.4f}}, kNone},
                                {kIconPolyline, kS, 0, {{12, 20.4f}, {19, 16.4f}}, kNone},
                                {kIconPolygon, kP, 0, kTopFace, kNone},
                                {kIconPolyline, kP, kIconClosed, kTopFace, kNone}});
    expectRow(IconId::Check, {{kIconCircle, kS, kIconFilled, {}, circleAt(12, 12, 9.3f)},
                              {kIconPolyline, kP, 0, {{6.6f, 12.4f}, {10.4f, 16.4f}, {17.6f, 7.8f}}, kNone}});
    expectRow(IconId::Warn, {{kIconPolygon, kS, 0, kWarnTriangle, kNone},
                             {kIconPolyline, kP, kIconClosed, kWarnTriangle, kNone},
                             {kIconPolyline, kP, 0, {{12, 10.2f}, {12, 14.8f}}, kNone},
                             {kIconDot, kP, 0, {}, circleAt(12, 17.2f, 1.05f)}});
}

// Vertices one drawIcon call adds to a window's draw list.
int verticesDrawn(IconId icon, float size, float stroke) {
    // Stays -1 if the frame callback never ran; otherwise the difference in vertex count around
    // the one drawIcon call at (100, 100), with the stroke width forced over the style's.
    int added = -1;
    uitest::UiBench bench([&] {
        ImGui::Begin("IconProbe");
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const int before = drawList->VtxBuffer.Size;
        IconStyle style = iconStyleFor(size, false, false, false);
        style.stroke = stroke;
        drawIcon(drawList, icon, ImVec2(100, 100), size, style);
        added = drawList->VtxBuffer.Size - before;
        ImGui::End();
    });
    // A single frame runs the callback once, so added holds exactly one call's vertices.
    bench.frame();
    return added;
}

TEST(DrawIcon, EveryIconDrawsAtEachSizeAndNothingOutsideTheRules) {
    for (int i = 0; i < kIconCount; ++i) {
        for (float size : {16.0f, 24.0f, 32.0f}) {
            EXPECT_GT(verticesDrawn(static_cast<IconId>(i), size, size / 12.0f), 0)
                << iconName(static_cast<IconId>(i)) << " at " << size;
        }
    }
    // Ids outside 0 to 40 draw nothing, and so does a size of 1.0 or less, while 1.01 already
    // draws.
    EXPECT_EQ(verticesDrawn(static_cast<IconId>(41), 24.0f, 2.0f), 0);
    EXPECT_EQ(verticesDrawn(static_cast<IconId>(-1), 24.0f, 2.0f), 0);
    EXPECT_EQ(verticesDrawn(IconId::Home, 1.0f, 2.0f), 0);
    EXPECT_EQ(verticesDrawn(IconId::Home, 0.5f, 2.0f), 0);
    EXPECT_GT(verticesDrawn(IconId::Home, 1.01f, 2.0f), 0);
}

TEST(DrawIcon, ThinStrokesGetNoRoundJoins) {
    // ComboArrow is one polyline of three points: round joins add three filled 12-segment circles.
    const int thin = verticesDrawn(IconId::ComboArrow, 24.0f, 0.7f);
    // Stroke widths 0.7 and 0.72 lie on either side of the cut-off: the thicker one adds at least
    // 36 vertices, and 0.5 draws exactly as many as 0.7.
    const int thicker = verticesDrawn(IconId::ComboArrow, 24.0f, 0.72f);
    EXPECT_GE(thicker - thin, 3 * 12);
    EXPECT_EQ(verticesDrawn(IconId::ComboArrow, 24.0f, 0.5f), thin);
}

TEST(IconStyles, ColourRulesAndStrokeWidth) {
    const auto packed = [](float r, float g, float b, float a) { return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a)); };
    // Each further true argument gives a different primary colour; the secondary is the primary at
    // alpha 0.55.
    EXPECT_EQ(iconStyleFor(24, false, false, false).primary, packed(0.13f, 0.36f, 0.76f, 1));
    EXPECT_EQ(iconStyleFor(24, true, false, false).primary, packed(0.08f, 0.42f, 0.90f, 1));
    EXPECT_EQ(iconStyleFor(24, true, true, false).primary, packed(0.05f, 0.28f, 0.62f, 1));
    EXPECT_EQ(iconStyleFor(24, true, true, true).primary, packed(0.48f, 0.51f, 0.58f, 1));
    EXPECT_EQ(iconStyleFor(24, false, false, false).secondary, packed(0.13f, 0.36f, 0.76f, 0.55f));
    EXPECT_FLOAT_EQ(iconStyleFor(6, false, false, false).stroke, 1.0f);
    // 2.5 is 30 / 12, the ratio the draw test above uses, while size 6 gets 1.0 rather than 0.5.
    EXPECT_FLOAT_EQ(iconStyleFor(30, false, false, false).stroke, 2.5f);
    // From a given colour the secondary keeps its RGB and scales its alpha: 0.5 × 0.55 = 0.275.
    EXPECT_EQ(iconStyleFromColour(ImVec4(1, 0, 0, 0.5f), 24).secondary, packed(1, 0, 0, 0.275f));
}

}  // namespace
