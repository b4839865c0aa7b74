// Where the 3D view's picture changes: the pixel box of the vertices drawn anew.
#include "preview/picture_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "preview/matrix4.h"

namespace {

using preview::makeVertex;
using preview::Mat4;
using preview::Vertex;

// A 200 x 100 picture of the square -10..10 in X, -5..5 in Y: 10 pixels a millimetre, (0, 0) in the middle.
const Mat4 kOrtho = preview::orthoMatrix(-10, 10, -5, 5, -100, 100);

bool near(const PaintRect& a, const PaintRect& b) {
    return std::abs(a.x0 - b.x0) < 0.01f && std::abs(a.y0 - b.y0) < 0.01f && std::abs(a.x1 - b.x1) < 0.01f &&
           std::abs(a.y1 - b.y1) < 0.01f;
}

TEST(PictureDamage, ProjectedBoxCoversTheVerticesDrawnAnew) {
    const std::vector<Vertex> lines{
        makeVertex({0, 0, 0}, {}), makeVertex({1, 0, 0}, {}),      // the 2 passed vertices
        makeVertex({-9, -4, 0}, {}), makeVertex({-8, -4, 3}, {}),  // the next, in the lower left
        makeVertex({50, 0, 0}, {}), makeVertex({60, 0, 0}, {}),    // far right of the picture
    };
    const struct {
        const char* what;
        size_t first, end;
        float pad;
        PaintRect expected;
    } cases[] = {
        {"one line, padded", 0, 2, 2, {98, 48, 112, 52}},
        {"rows count from the bottom", 2, 4, 1, {9, 9, 21, 11}},
        {"both lines", 0, 4, 1, {9, 9, 111, 51}},
        {"outside the picture", 4, 6, 2, {}},
        {"partly outside: clipped", 2, 6, 0, {10, 10, 200, 50}},
        {"an empty range", 3, 3, 2, {}},
        {"a range past the end stops at it", 4, 99, 2, {}},
    };
    for (const auto& c : cases) {
        const std::optional<PaintRect> box = preview::projectedBox(lines, c.first, c.end, kOrtho, 200, 100, c.pad);
        ASSERT_TRUE(box.has_value()) << c.what;
        EXPECT_TRUE(near(*box, c.expected) || (box->empty() && c.expected.empty()))
            << c.what << ": " << box->x0 << "," << box->y0 << " .. " << box->x1 << "," << box->y1;
    }

    // A point is grown by half its size.
    const std::vector<Vertex> point{makeVertex({0, 0, 0}, {}, preview::VertexPoint, Vec3f{8, 0, 0})};
    EXPECT_TRUE(near(*preview::projectedBox(point, 0, 1, kOrtho, 200, 100, 1), PaintRect{95, 45, 105, 55}));
}

TEST(PictureDamage, AVertexBehindTheEyeLeavesTheBoxUnknown) {
    // Looking down -Z from Z = 10: a vertex at Z = 20 is behind the eye.
    const Mat4 perspective = preview::frustumMatrix(-1, 1, -1, 1, 1, 100) *
                             preview::lookAtMatrix({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const std::vector<Vertex> lines{makeVertex({0, 0, 0}, {}), makeVertex({1, 1, 0}, {}), makeVertex({0, 0, 20}, {})};
    EXPECT_TRUE(preview::projectedBox(lines, 0, 2, perspective, 200, 200, 0).has_value());
    EXPECT_FALSE(preview::projectedBox(lines, 1, 3, perspective, 200, 200, 0).has_value());
    const std::vector<Vertex> nowhere{makeVertex({std::nanf(""), 0, 0}, {})};
    EXPECT_FALSE(preview::projectedBox(nowhere, 0, 1, kOrtho, 200, 100, 0).has_value());
}

TEST(PictureDamage, AllOfThePictureAbsorbsItsParts) {
    preview::PictureDamage damage;
    damage.all = false;
    damage.add(PaintRect{0, 0, 10, 10});
    preview::PictureDamage later;
    later.all = false;
    later.add(PaintRect{50, 50, 60, 60});
    damage.add(later);
    EXPECT_FALSE(damage.all);
    EXPECT_EQ(damage.parts.rects().size(), 2u);
    damage.add(preview::PictureDamage{});  // a whole picture
    EXPECT_TRUE(damage.all);
    damage.add(PaintRect{0, 0, 10, 10});
    EXPECT_TRUE(damage.parts.empty()) << "parts of a picture changed all over say nothing more";
}

}  // namespace
