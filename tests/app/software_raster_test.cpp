// The processor rasteriser's rules: clipping, the fill rule, flat and interpolated colours, nearest texel
// sampling, the blending arithmetic, and fast paths that paint exactly what the triangle path paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "app/software_raster.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Red sits in the lowest byte and alpha in the highest, so rgba(1, 2, 3, 4) is 0x04030201 and
// kBlack and kWhite are opaque.
std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a) { return r | g << 8 | b << 16 | a << 24; }
unsigned red(std::uint32_t pixel) { return pixel & 0xFF; }

// A small pixel buffer with the triangles of one draw call.
struct Canvas {
    // The vertex and index lists grow with each triangle, quad or fan call, and draw sends all of
    // them to one drawTriangles call.
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::vector<RasterVertex> vertices;
    std::vector<std::uint16_t> indices;

    // Pixels are row-major, with width times height computed in size_t, and each starts as the
    // background colour.
    Canvas(int w, int h, std::uint32_t background = kBlack)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, background) {}

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    void triangle(RasterVertex a, RasterVertex b, RasterVertex c) {
        // Indices are 16-bit, so each helper numbers its new vertices from the current vertex
        // count cast to that width.
        const auto base = static_cast<std::uint16_t>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c});
        indices.insert(indices.end(), {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2)});
    }
    // As the interface library writes a rectangle or a glyph: corners clockwise from (x0, y0), two triangles.
    void quad(float x0, float y0, float x1, float y1, std::uint32_t color, float u0 = 0, float v0 = 0, float u1 = 0,
              float v1 = 0) {
        const auto base = static_cast<std::uint16_t>(vertices.size());
        vertices.insert(vertices.end(), {{x0, y0, u0, v0, color}, {x1, y0, u1, v0, color}, {x1, y1, u1, v1, color},
                                         {x0, y1, u0, v1, color}});
        // The quad is split along the (x0, y0)-(x1, y1) diagonal: triangles 0-1-2 and 0-2-3 share
        // it, so the fill rule must give each pixel on it to only one of them.
        for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    // As the interface library writes a filled convex shape: a fan from the first point.
    void fan(const std::vector<std::pair<float, float>>& points, std::uint32_t color) {
        const auto base = static_cast<std::uint16_t>(vertices.size());
        // Every fan vertex gets texture coordinate (0.5, 0.5), so a textured draw would tint the
        // whole fan with one texel.
        for (const auto& [x, y] : points) vertices.push_back({x, y, 0.5f, 0.5f, color});
        // Point k is joined to point k - 1 and point 0, giving n - 2 triangles: four points give
        // 0-1-2 and 0-2-3.
        for (std::size_t k = 2; k < points.size(); ++k) {
            indices.insert(indices.end(), {base, static_cast<std::uint16_t>(base + k - 1), static_cast<std::uint16_t>(base + k)});
        }
    }
    // The default clip box reaches 1 << 20 = 1048576 on each side, far past any canvas here, so
    // only an explicit box limits drawing.
    void draw(const SoftwareTexture* texture = nullptr, SoftwareOptions options = {}, ClipBox clip = {0, 0, 1 << 20, 1 << 20}) {
        drawTriangles(PixelTarget{pixels.data(), width, height}, clip, vertices.data(), static_cast<int>(vertices.size()),
                      indices.data(), static_cast<int>(indices.size()), texture, options);
    }
    int countNot(std::uint32_t background) const {
        int count = 0;
        for (std::uint32_t p : pixels) count += p != background;
        return count;
    }
};

// With all three flags off, rectFastPath and textFastPath included, only the general triangle path
// is left; later tests use it as the reference that the default options must match.
constexpr SoftwareOptions kTrianglesOnly{false, false, false};

// Walks all 256 x 256 x 256 combinations over an opaque destination. The third argument alone sets
// the weight, so the source's alpha byte of 0 plays no part: 255 over 0 at 128 gives 32640 / 255 =
// 128 after truncation.
TEST(SoftwareRaster, BlendingIsTruncatedIntegerSourceOverOnEveryChannelAndKeepsAnOpaqueTargetOpaque) {
    for (unsigned alpha = 0; alpha <= 255; ++alpha) {
        for (unsigned source = 0; source <= 255; ++source) {
            for (unsigned destination = 0; destination <= 255; ++destination) {
                const std::uint32_t out = blendOver(rgba(destination, destination, destination, 255),
                                                    rgba(source, source, source, 0), alpha);
                const unsigned expected = (source * alpha + destination * (255 - alpha)) / 255;
                if (out != rgba(expected, expected, expected, 255)) {
                    FAIL() << "source " << source << " over " << destination << " at alpha " << alpha << " gave "
                           << std::hex << out;
                }
            }
        }
    }
    // Distinct channel values catch mixing between bytes. Red here is 26870 / 255 = 105 after
    // truncation, and the source's own alpha of 255 is again ignored.
    EXPECT_EQ(blendOver(rgba(10, 20, 30, 255), rgba(200, 100, 50, 255), 128),
              rgba((200 * 128 + 10 * 127) / 255, (100 * 128 + 20 * 127) / 255, (50 * 128 + 30 * 127) / 255, 255))
        << "channels do not leak into each other";
}

TEST(SoftwareRaster, NearestTexelIsCoordinateTimesSizeLessOnePlusAHalfTruncatedAndStaysInside) {
    struct Case {
        float coordinate;
        int size;
        int texel;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Traced: 0.5 * 7 + 0.5 = 4 gives 4, and 0.49 * 7 + 0.5 = 3.93 gives 3. 0.0715 gives 1.0005
    // and so 1, while 0.07 gives 0.99 and so 0. Values past either end clamp to the end texel, NaN
    // gives 0, and a size of 1 always gives 0.
    for (const Case& c : {Case{0.0f, 8, 0}, Case{1.0f, 8, 7}, Case{0.5f, 8, 4}, Case{0.49f, 8, 3}, Case{0.125f, 8, 1},
                          Case{0.07f, 8, 0}, Case{0.0715f, 8, 1}, Case{1.5f, 8, 7}, Case{-0.3f, 8, 0}, Case{nan, 8, 0},
                          Case{0.7f, 1, 0}}) {
        EXPECT_EQ(nearestTexel(c.coordinate, c.size), c.texel) << c.coordinate << " of " << c.size;
    }
}

TEST(SoftwareRaster, PixelCentresOnTheTopAndLeftEdgesAreInsideAndOnTheBottomAndRightEdgesOutside) {
    for (SoftwareOptions options : {SoftwareOptions{}, kTrianglesOnly}) {
        Canvas canvas(8, 8);
        // Pixel x has its centre at x + 0.5. The left edge at 1.5 therefore takes column 1, and
        // the right edge at 4.5 leaves column 4 out. The result is columns 1-3 by rows 2-4, the
        // same under both option sets.
        canvas.quad(1.5f, 2.5f, 4.5f, 5.5f, kWhite);  // edges through pixel centres
        canvas.draw(nullptr, options);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
                EXPECT_EQ(canvas.at(x, y), inside ? kWhite : kBlack) << x << "," << y << " fast " << options.rectFastPath;
            }
        }
    }
}

// The shared edge runs from (14.3, 2) to (3, 13.7). With half-transparent white, a pixel covered
// twice blends twice and no longer equals once, the grey of a single blend over black.
TEST(SoftwareRaster, TrianglesSharingAnEdgeBlendEachPixelOnceWhateverTheirWinding) {
    const std::uint32_t halfWhite = rgba(255, 255, 255, 128);
    Canvas clockwise(16, 16), counterClockwise(16, 16);
    clockwise.triangle({1, 1, 0, 0, halfWhite}, {14.3f, 2, 0, 0, halfWhite}, {3, 13.7f, 0, 0, halfWhite});
    clockwise.triangle({14.3f, 2, 0, 0, halfWhite}, {13, 15, 0, 0, halfWhite}, {3, 13.7f, 0, 0, halfWhite});
    // The same two triangles with reversed vertex order must give identical pixels.
    counterClockwise.triangle({1, 1, 0, 0, halfWhite}, {3, 13.7f, 0, 0, halfWhite}, {14.3f, 2, 0, 0, halfWhite});
    counterClockwise.triangle({14.3f, 2, 0, 0, halfWhite}, {3, 13.7f, 0, 0, halfWhite}, {13, 15, 0, 0, halfWhite});
    clockwise.draw(nullptr, kTrianglesOnly);
    counterClockwise.draw(nullptr, kTrianglesOnly);
    EXPECT_EQ(clockwise.pixels, counterClockwise.pixels);
    const std::uint32_t once = blendOver(kBlack, kWhite, 128);
    int covered = 0;
    for (std::uint32_t p : clockwise.pixels) {
        ASSERT_TRUE(p == kBlack || p == once) << std::hex << p << ": a pixel blended twice";
        covered += p == once;
    }
    EXPECT_GT(covered, 100);
}

TEST(SoftwareRaster, AMeshOfTrianglesCoversEveryPixelExactlyOnce) {
    // A grid of jittered points over the target and beyond, two triangles per cell; small cells give
    // triangles whose every pixel is tested, large ones triangles whose edges are walked.
    const std::uint32_t halfWhite = rgba(255, 255, 255, 128);
    const std::uint32_t once = blendOver(kBlack, kWhite, 128);
    // A linear congruential generator with a fixed seed builds the same mesh on every run. The top
    // 24 bits over 2^24 lie in [0, 1), so jitter(r) lies in [-r/2, r/2).
    std::uint32_t seed = 12345;
    const auto jitter = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f) * range;
    };
    for (const float cell : {6.0f, 23.0f}) {
        Canvas canvas(61, 43);
        // Three extra columns and rows push the grid one cell past every edge: for cell 6, 61 / 6
        // = 10 gives 13 columns from x = -6 to 66, and 10 rows from y = -6 to 48.
        const int columns = static_cast<int>(61 / cell) + 3, rows = static_cast<int>(43 / cell) + 3;
        std::vector<std::vector<std::pair<float, float>>> grid(rows, std::vector<std::pair<float, float>>(columns));
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // Border points are not jittered, so the mesh outline is a rectangle beyond the
                // target; inner points move by up to a quarter cell on each axis.
                const bool border = row == 0 || row == rows - 1 || column == 0 || column == columns - 1;
                grid[row][column] = {(column - 1) * cell + (border ? 0 : jitter(cell / 2)),
                                     (row - 1) * cell + (border ? 0 : jitter(cell / 2))};
            }
        }
        for (int row = 0; row + 1 < rows; ++row) {
            for (int column = 0; column + 1 < columns; ++column) {
                const auto [ax, ay] = grid[row][column];
                const auto [bx, by] = grid[row][column + 1];
                const auto [cx, cy] = grid[row + 1][column + 1];
                const auto [dx, dy] = grid[row + 1][column];
                // Each cell splits along its a-c diagonal. Triangles a-b-c and a-d-c wind in
                // opposite directions, so both windings meet in one mesh.
                canvas.triangle({ax, ay, 0, 0, halfWhite}, {bx, by, 0, 0, halfWhite}, {cx, cy, 0, 0, halfWhite});
                canvas.triangle({ax, ay, 0, 0, halfWhite}, {dx, dy, 0, 0, halfWhite}, {cx, cy, 0, 0, halfWhite});
            }
        }
        canvas.draw(nullptr, kTrianglesOnly);
        for (int y = 0; y < 43; ++y) {
            // Only the single-blend grey passes: an uncovered pixel stays black, and a doubly
            // covered one blends again.
            for (int x = 0; x < 61; ++x) ASSERT_EQ(canvas.at(x, y), once) << x << "," << y << " cells of " << cell;
        }
    }
}

TEST(SoftwareRaster, NothingIsDrawnOutsideTheClipBoxOrTheTarget) {
    Canvas canvas(10, 10);
    canvas.quad(-50, -50, 60, 60, kWhite);
    canvas.triangle({-40, -40, 0, 0, kWhite}, {70, -40, 0, 0, kWhite}, {-40, 70, 0, 0, kWhite});
    // Both shapes cover the whole target, so the white area shows the clip box. The expected x 2
    // to 4 and y 3 to 6 read the box as left, top, right, bottom, with the right and bottom edges
    // exclusive.
    canvas.draw(nullptr, {}, ClipBox{2, 3, 5, 7});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(canvas.at(x, y), x >= 2 && x < 5 && y >= 3 && y < 7 ? kWhite : kBlack) << x << "," << y;
        }
    }
    Canvas whole(10, 10);
    whole.quad(-50, -50, 60, 60, kWhite);
    whole.draw(nullptr, {}, ClipBox{-100, -100, 100, 100});
    EXPECT_EQ(whole.countNot(kWhite), 0) << "a clip box beyond the target is cut to the target";
}

TEST(SoftwareRaster, OneColourFillsFlatAndDifferentColoursAreInterpolatedAcrossTheTriangle) {
    Canvas flat(32, 32);
    const std::uint32_t color = rgba(40, 150, 220, 255);
    flat.triangle({2, 2, 0, 0, color}, {30, 5, 0, 0, color}, {10, 29, 0, 0, color});
    flat.draw(nullptr, kTrianglesOnly);
    // One colour on every vertex must reach every covered pixel unchanged, with no rounding drift
    // from interpolation.
    for (std::uint32_t p : flat.pixels) ASSERT_TRUE(p == kBlack || p == color);

    // Black to white from left to right over 16 pixels: each pixel holds the value at its centre.
    Canvas ramp(16, 2);
    ramp.triangle({0, 0, 0, 0, kBlack}, {16, 0, 0, 0, kWhite}, {16, 2, 0, 0, kWhite});
    ramp.triangle({0, 0, 0, 0, kBlack}, {16, 2, 0, 0, kWhite}, {0, 2, 0, 0, kBlack});
    ramp.draw(nullptr, kTrianglesOnly);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
            // At x = 0 the centre 0.5 gives 0.5 / 16 * 255 = 7.97, and at x = 15 it gives 247.03;
            // a difference of one is allowed.
            const double expected = (x + 0.5) / 16.0 * 255.0;
            EXPECT_NEAR(red(ramp.at(x, y)), expected, 1.0) << x << "," << y;
            EXPECT_EQ(ramp.at(x, y) >> 24, 255u);
        }
    }

    // Red, green and blue corners: each corner's colour dominates near it; alpha is interpolated too.
    Canvas corners(64, 64, kBlack);
    corners.triangle({0, 0, 0, 0, rgba(255, 0, 0, 255)}, {64, 0, 0, 0, rgba(0, 255, 0, 255)}, {0, 64, 0, 0, rgba(0, 0, 255, 255)});
    corners.draw(nullptr, kTrianglesOnly);
    // A pixel one step in from each corner must keep more than 240 of that corner's channel: red
    // top left, green top right, blue bottom left.
    EXPECT_GT(red(corners.at(1, 1)), 240u);
    EXPECT_GT((corners.at(61, 1) >> 8) & 0xFF, 240u);
    EXPECT_GT((corners.at(1, 61) >> 16) & 0xFF, 240u);
    Canvas fading(16, 1, kBlack);
    fading.quad(0, 0, 16, 1, kWhite);
    // Vertices 0 and 3 are the x0 side, so alpha rises from 0 at the left to 255 at the right,
    // about 8 at pixel 0. This draw uses the default options.
    for (int i : {0, 3}) fading.vertices[i].color = rgba(255, 255, 255, 0);  // the left side transparent
    fading.draw();
    for (int x = 0; x < 16; ++x) {
        const unsigned alpha = static_cast<unsigned>((x + 0.5) / 16.0 * 255.0 + 0.5);
        EXPECT_NEAR(red(fading.at(x, 0)), red(blendOver(kBlack, kWhite, alpha)), 1.0) << x;
    }
}

TEST(SoftwareRaster, TexturedTrianglesTakeTheNearestTexelAndMultiplyTheColoursAlphaByIt) {
    const std::vector<std::uint8_t> texels = {0, 85, 170, 255};
    // Four one-byte texels in one row; each byte is coverage that is multiplied into the vertex
    // alpha.
    const SoftwareTexture texture{texels.data(), 4, 1};
    for (SoftwareOptions options : {SoftwareOptions{}, kTrianglesOnly}) {
        for (unsigned colorAlpha : {255u, 128u}) {
            Canvas canvas(4, 1);
            canvas.quad(0, 0, 4, 1, rgba(255, 255, 255, colorAlpha), 0.0f, 0.0f, 1.0f, 1.0f);
            canvas.draw(&texture, options);
            for (int x = 0; x < 4; ++x) {
                // Centre x + 0.5 maps to u = (x + 0.5) / 4, whose nearest texel is x.
                const unsigned alpha = (colorAlpha * texels[x] + 127) / 255;
                EXPECT_EQ(canvas.at(x, 0), alpha == 0 ? kBlack : blendOver(kBlack, kWhite, alpha))
                    << x << " alpha " << colorAlpha << " fast " << options.textFastPath;
            }
        }
    }
    Canvas fadingTexture(4, 1);  // a textured quad whose alpha fades to the left keeps its colour
    fadingTexture.quad(0, 0, 4, 1, rgba(255, 255, 255, 255), 0.0f, 0.0f, 1.0f, 1.0f);
    // The left side fades to alpha 0, and the texel byte then scales the interpolated alpha: at x
    // = 1 about 96, and 96 * 85 rounds to 32.
    for (int i : {0, 3}) fadingTexture.vertices[i].color = rgba(255, 255, 255, 0);
    fadingTexture.draw(&texture);
    for (int x = 0; x < 4; ++x) {
        const auto alpha = static_cast<unsigned>((x + 0.5) / 4.0 * 255.0 + 0.5);
        EXPECT_NEAR(red(fadingTexture.at(x, 0)), red(blendOver(kBlack, kWhite, (alpha * texels[x] + 127) / 255)), 1.0) << x;
        EXPECT_EQ(fadingTexture.at(x, 0) & 0xFF, (fadingTexture.at(x, 0) >> 16) & 0xFF) << "still grey at " << x;
    }
    Canvas oneTexel(4, 4);  // a shape that samples one texel (the library's white pixel) is tinted by it alone
    // u = 0.7 at every vertex gives 0.7 * 3 + 0.5 = 2.6, which is texel 2 with value 170. Opaque
    // white then keeps (255 * 170 + 127) / 255 = 170.
    oneTexel.triangle({0, 0, 0.7f, 0, kWhite}, {4, 0, 0.7f, 0, kWhite}, {0, 4, 0.7f, 0, kWhite});
    oneTexel.draw(&texture, kTrianglesOnly);
    EXPECT_EQ(oneTexel.at(0, 0), blendOver(kBlack, kWhite, 170));
}

TEST(SoftwareRaster, FastPathsPaintExactlyWhatTheTrianglePathPaints) {
    // A glyph-like texture: a gradient with holes, 64 x 16.
    std::vector<std::uint8_t> texels(64 * 16);
    // Every seventh texel is 0 and the rest are (i * 37) % 256, so neighbouring texels mostly
    // differ.
    for (int i = 0; i < 64 * 16; ++i) texels[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : (i * 37) % 256);
    const SoftwareTexture texture{texels.data(), 64, 16};
    auto scene = [](Canvas& canvas) {
        canvas.quad(0, 0, 100, 60, rgba(246, 247, 250, 255), 0.8f, 0.8f, 0.8f, 0.8f);  // a window background
        canvas.quad(10.5f, 3.25f, 47.75f, 20, rgba(20, 90, 200, 140), 0.8f, 0.8f, 0.8f, 0.8f);  // translucent, unaligned
        canvas.quad(60, 40, 20, 30, rgba(0, 0, 0, 255), 0.1f, 0.1f, 0.1f, 0.1f);  // corners given right to left
        // Glyph quads: one texel per pixel at whole pixels, two texels per pixel (horizontal oversampling) at half pixels.
        canvas.quad(4, 30, 36, 38, rgba(23, 31, 43, 255), 1.0f / 64, 2.0f / 16, 33.0f / 64, 10.0f / 16);
        canvas.quad(40.5f, 44, 56.5f, 52, rgba(255, 255, 255, 200), 1.0f / 64, 4.0f / 16, 33.0f / 64, 12.0f / 16);
        canvas.quad(90, 50, 130, 70, rgba(200, 30, 30, 255), 0.0f, 0.0f, 40.0f / 64, 1.0f);  // beyond the target
    };
    Canvas fast(100, 60), triangles(100, 60);
    scene(fast);
    scene(triangles);
    fast.draw(&texture, SoftwareOptions{});
    triangles.draw(&texture, kTrianglesOnly);
    // The two canvases must match bit for bit, so a fast path may not differ from the triangles
    // even by one in a channel.
    EXPECT_EQ(fast.pixels, triangles.pixels);
    EXPECT_GT(fast.countNot(rgba(246, 247, 250, 255)), 500);

    Canvas clippedFast(100, 60), clippedTriangles(100, 60);
    scene(clippedFast);
    scene(clippedTriangles);
    // This box cuts through the translucent quad and both glyphs, so clipped fast paths are held
    // to the same result.
    clippedFast.draw(&texture, SoftwareOptions{}, ClipBox{7, 5, 52, 49});
    clippedTriangles.draw(&texture, kTrianglesOnly, ClipBox{7, 5, 52, 49});
    EXPECT_EQ(clippedFast.pixels, clippedTriangles.pixels);
}

TEST(SoftwareRaster, ConvexFansAreFilledAsPolygonsAndOtherFansAsTriangles) {
    // Rounded rectangles as the library writes them (a corner arc of several points each), in both
    // windings, opaque and translucent, partly outside; a diamond with edges through pixel centres; a
    // concave fan whose triangles overlap; a star that winds twice; a fan that ends in a point of another colour.
    const auto rounded = [](float x0, float y0, float x1, float y1, float r, bool reversed) {
        std::vector<std::pair<float, float>> points;
        // Arc centres run top right, bottom right, bottom left, top left. Corner c sweeps from c *
        // 90 - 90 to c * 90 degrees in 15-degree steps, 28 points in all, so the first point lies
        // on the top edge y0.
        const float centres[4][2] = {{x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
        for (int corner = 0; corner < 4; ++corner) {
            for (int k = 0; k <= 6; ++k) {
                const float angle = (corner * 90.0f - 90.0f + k * 15.0f) * 3.14159265f / 180.0f;
                points.emplace_back(centres[corner][0] + r * std::cos(angle), centres[corner][1] + r * std::sin(angle));
            }
        }
        if (reversed) std::reverse(points.begin(), points.end());
        return points;
    };
    auto scene = [&](Canvas& canvas) {
        canvas.fan(rounded(3.3f, 2.0f, 70.0f, 40.7f, 10.0f, false), rgba(255, 255, 255, 255));
        canvas.fan(rounded(20.0f, 25.5f, 110.0f, 70.0f, 8.0f, true), rgba(30, 110, 240, 120));
        canvas.fan({{50.5f, 2.5f}, {60.5f, 12.5f}, {50.5f, 22.5f}, {40.5f, 12.5f}}, rgba(200, 40, 40, 255));
        canvas.fan({{80, 5}, {100, 5}, {85, 15}, {100, 25}, {80, 25}}, rgba(20, 160, 60, 128));           // concave
        std::vector<std::pair<float, float>> star;
        for (int k = 0; k < 5; ++k) {
            const float angle = k * 144.0f * 3.14159265f / 180.0f;
            // Stepping 144 degrees five times visits every other point of a pentagon, so the
            // outline crosses itself.
            star.emplace_back(30.0f + 14.0f * std::sin(angle), 60.0f - 14.0f * std::cos(angle));
        }
        canvas.fan(star, rgba(240, 200, 0, 128));                                                          // winds twice
        canvas.fan({{5, 45}, {15, 45}, {18, 55}, {10, 62}}, rgba(90, 90, 90, 200));
        canvas.vertices.back().color = rgba(90, 90, 90, 0);                                                // not flat
    };
    Canvas polygons(100, 64), triangles(100, 64);
    scene(polygons);
    scene(triangles);
    polygons.draw();
    triangles.draw(nullptr, kTrianglesOnly);
    // Pixel-exact equality with the triangle path is required for every shape above: convex,
    // concave, self-crossing and non-flat.
    EXPECT_EQ(polygons.pixels, triangles.pixels);
    EXPECT_GT(polygons.countNot(kBlack), 3000);

    Canvas clippedPolygons(100, 64), clippedTriangles(100, 64);
    scene(clippedPolygons);
    scene(clippedTriangles);
    // Clip edges at x 9 and 63 and y 7 and 50 cut through several shapes, and the two paths must
    // still agree.
    clippedPolygons.draw(nullptr, {}, ClipBox{9, 7, 63, 50});
    clippedTriangles.draw(nullptr, kTrianglesOnly, ClipBox{9, 7, 63, 50});
    EXPECT_EQ(clippedPolygons.pixels, clippedTriangles.pixels);
}

TEST(SoftwareRaster, DegenerateAndMalformedTrianglesDrawNothing) {
    Canvas canvas(8, 8);
    canvas.triangle({1, 1, 0, 0, kWhite}, {5, 5, 0, 0, kWhite}, {3, 3, 0, 0, kWhite});  // no area
    canvas.triangle({1, 1, 0, 0, kWhite}, {1e9f, 5, 0, 0, kWhite}, {3, 7, 0, 0, kWhite});  // far beyond any screen
    const float nan = std::numeric_limits<float>::quiet_NaN();
    canvas.triangle({nan, 1, 0, 0, kWhite}, {6, 1, 0, 0, kWhite}, {3, 7, 0, 0, kWhite});
    canvas.draw();
    // There are nine vertices. The second draw repeats the three triangles and adds one whose
    // index 200 points past the list, and still nothing may appear.
    canvas.indices.insert(canvas.indices.end(), {0, 1, 200});  // a vertex that does not exist
    canvas.draw();
    EXPECT_EQ(canvas.countNot(kBlack), 0);
}

}  // namespace
