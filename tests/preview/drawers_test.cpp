// The scene drawables: the toolpath's lines with merging, dashes and colour updates, the tool marker
// and the origin marker.
#include "preview/gcode_drawer.h"
#include "preview/height_map_drawer.h"
#include "preview/origin_drawer.h"
#include "preview/tool_palette.h"
#include "preview/tool_drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using preview::GcodeDrawer;
using preview::Vertex;

struct Drawn {
    explicit Drawn(const std::vector<std::string>& lines, bool simplify = true) {
        toolpath.build(lines, 0.1);
        drawer.toolpath = &toolpath;
        drawer.simplify = simplify;
        EXPECT_TRUE(drawer.updateData());
    }
    Toolpath toolpath;
    GcodeDrawer drawer;
};

bool sameColour(const Vertex& v, const preview::Rgb& c) {
    return v.colour[0] == c.r && v.colour[1] == c.g && v.colour[2] == c.b;
}

TEST(GcodeDrawer, TheFirstSegmentWithNumericEndOnlyPlacesTheStart) {
    EXPECT_TRUE(Drawn({"G1 X10"}).drawer.lines.empty());
    EXPECT_TRUE(Drawn({}).drawer.lines.empty());

    Drawn two({"G1 X10", "G1 Y10"});
    ASSERT_EQ(two.drawer.lines.size(), 2u);
    EXPECT_EQ(two.toolpath.segments[0].vertexIndex, -1);
    EXPECT_EQ(two.toolpath.segments[1].vertexIndex, 0);
    EXPECT_EQ(two.drawer.lines[0].position[0], 10);
    EXPECT_EQ(two.drawer.lines[1].position[1], 10);
}

// 0.1 mm chords of a half circle of radius 5 (158 of them): merged into lines of at most 0.5 mm.
TEST(GcodeDrawer, ShortRunsOfOneKindMergeUpToHalfAMillimetre) {
    const std::vector<std::string> program = {"G1 X1", "G2 X11 Y0 I5 J0"};
    Drawn merged(program);
    Drawn separate(program, false);
    const size_t chords = merged.toolpath.segments.size() - 1;
    ASSERT_EQ(chords, 158u);
    EXPECT_EQ(separate.drawer.lines.size(), 2 * chords);
    EXPECT_LE(merged.drawer.lines.size(), 2 * chords / 4 + 2);
    // Every drawn line covers consecutive chords summing to at most 0.5 mm, each chord names its line.
    std::vector<int> membersOfLine(merged.drawer.lines.size() / 2, 0);
    double runLength = 0;
    int32_t runVertex = -2;
    for (size_t i = 1; i < merged.toolpath.segments.size(); ++i) {
        const ToolpathSegment& s = merged.toolpath.segments[i];
        ASSERT_GE(s.vertexIndex, 0);
        if (s.vertexIndex != runVertex) {
            EXPECT_GT(s.vertexIndex, runVertex);
            runVertex = s.vertexIndex;
            runLength = 0;
        }
        runLength += std::hypot(s.end.x - s.start.x, s.end.y - s.start.y);
        EXPECT_LE(runLength, 0.5 + 1e-9);
        ++membersOfLine[size_t(s.vertexIndex / 2)];
    }
    for (const int members : membersOfLine) EXPECT_LE(members, 5);
    // The merged line runs from the run's first start to its last end.
    const Vertex& lastEnd = merged.drawer.lines.back();
    EXPECT_EQ(lastEnd.position[0], 11);
    EXPECT_EQ(lastEnd.position[1], 0);
}

TEST(GcodeDrawer, RapidsAreDashedAndNeverMergedWithFeeds) {
    Drawn drawn({"G1 X0.1", "G1 X0.2", "G0 X0.3", "G0 X0.4", "G1 X0.5 Z-0.1", "G1 Z-0.2"});
    // Runs: feed (seg 1), rapids (2-3), feed (4), Z-only feed (5).
    ASSERT_EQ(drawn.drawer.lines.size(), 8u);
    const std::vector<Vertex>& v = drawn.drawer.lines;
    EXPECT_EQ(v[0].type, preview::VertexLine);
    EXPECT_EQ(v[2].type, preview::VertexDash);
    EXPECT_EQ(v[3].type, preview::VertexDash);
    EXPECT_FLOAT_EQ(v[2].data[0], 0.2f);  // dashes measured from the run's start
    EXPECT_FLOAT_EQ(v[3].position[0], 0.4f);
    EXPECT_EQ(v[4].type, preview::VertexLine);
    EXPECT_TRUE(sameColour(v[4], drawn.drawer.normalColour));
    EXPECT_TRUE(sameColour(v[6], drawn.drawer.zOnlyColour));
    EXPECT_EQ(drawn.toolpath.segments[2].vertexIndex, drawn.toolpath.segments[3].vertexIndex);
}

TEST(GcodeDrawer, APassedMarkRecoloursItsRunsVertexPairOnly) {
    std::vector<std::string> program;
    for (int i = 1; i <= 12; ++i) program.push_back("G1 X" + std::to_string(i * 0.1));
    Drawn drawn(program);
    Toolpath& toolpath = drawn.toolpath;
    GcodeDrawer& drawer = drawn.drawer;
    const int32_t pair = toolpath.segments[5].vertexIndex;
    ASSERT_EQ(toolpath.segments[7].vertexIndex, pair);  // segment 7 was merged into the run of 5
    drawer.vertexBuffer = 1;  // as if uploaded

    toolpath.segments[7].flags |= preview::kSegmentPassed;
    drawer.addColourChanges({7});
    drawer.needsUpload = false;
    drawer.flagIfChanged();
    EXPECT_TRUE(drawer.needsUpload);
    EXPECT_FALSE(drawer.updateData());  // a partial upload, not the whole array
    EXPECT_EQ(drawer.dirtyFirst(), size_t(pair));
    EXPECT_EQ(drawer.dirtyEnd(), size_t(pair) + 2);
    for (size_t v = 0; v < drawer.lines.size(); ++v) {
        const bool inPair = v == size_t(pair) || v == size_t(pair) + 1;
        EXPECT_TRUE(sameColour(drawer.lines[v], inPair ? drawer.passedColour : drawer.normalColour)) << v;
    }
    EXPECT_TRUE(drawer.pendingChanges.empty());
    drawer.needsUpload = false;
    drawer.flagIfChanged();
    EXPECT_FALSE(drawer.needsUpload);

    // Indices out of range or of undrawn segments change nothing; without a buffer yet the whole array
    // is asked for.
    drawer.vertexBuffer = 0;
    drawer.addColourChanges({-1, 0, 999});
    EXPECT_TRUE(drawer.updateData());
}

TEST(GcodeDrawer, ARebuildRequestWinsOverPendingColourChanges) {
    Drawn drawn({"G1 X1", "G1 X2", "G0 X3"});
    drawn.drawer.vertexBuffer = 1;
    drawn.toolpath.segments[1].flags |= preview::kSegmentPassed;
    drawn.drawer.requestRebuild();
    drawn.drawer.addColourChanges({1});
    EXPECT_TRUE(drawn.drawer.updateData());
    EXPECT_TRUE(drawn.drawer.pendingChanges.empty());
    EXPECT_TRUE(sameColour(drawn.drawer.lines[0], drawn.drawer.passedColour));
    EXPECT_TRUE(sameColour(drawn.drawer.lines[2], drawn.drawer.normalColour));
}

// Short feeds that would merge across a tool change, a plunge, rapids and a tool used twice (a line
// with only T and M6 repeats the modal motion in place).
TEST(GcodeDrawer, ColouringByToolGivesEachToolsCutsItsPaletteColour) {
    Drawn drawn({"G1 X0 Y0 F100", "T3 M6", "G1 X0.1", "G1 X0.2", "T1 M6", "G1 X0.3", "G1 Z-0.1", "G0 X0.35 Z0.1", "T3 M6",
                 "G1 X0.4"});
    GcodeDrawer& drawer = drawn.drawer;
    ASSERT_EQ(drawer.lines.size(), 8u) << "off: the feeds of both tools merge into one run";
    EXPECT_TRUE(drawer.toolsInPaletteOrder().empty());

    drawer.setColourByTool(true);
    EXPECT_TRUE(drawer.needsUpload);
    EXPECT_TRUE(drawer.updateData());
    // Runs: segments 1-3 (T3), 4-5 (T1), the plunge 6 (T1), the rapids 7-8 across the change, 9 (T3).
    ASSERT_EQ(drawer.lines.size(), 10u);
    EXPECT_EQ(drawer.toolsInPaletteOrder(), (std::vector<int16_t>{3, 1}));
    const preview::Rgb first = preview::toolPaletteColour(0), second = preview::toolPaletteColour(1);
    const preview::Rgb expected[] = {first, second, second, drawer.normalColour, first};
    for (size_t run = 0; run < 5; ++run) EXPECT_TRUE(sameColour(drawer.lines[2 * run], expected[run])) << run;
    EXPECT_EQ(drawer.lines[6].type, preview::VertexDash);

    // Progress still greys what the tool has passed; switching back restores the normal colours.
    drawer.vertexBuffer = 1;
    drawn.toolpath.segments[5].flags |= preview::kSegmentPassed;
    drawer.addColourChanges({5});
    EXPECT_FALSE(drawer.updateData());
    EXPECT_TRUE(sameColour(drawer.lines[2], drawer.passedColour));
    EXPECT_TRUE(sameColour(drawer.lines[4], second));
    drawer.setColourByTool(false);
    EXPECT_TRUE(drawer.updateData());
    ASSERT_EQ(drawer.lines.size(), 8u);
    EXPECT_TRUE(sameColour(drawer.lines[0], drawer.passedColour));
    EXPECT_TRUE(sameColour(drawer.lines[2], drawer.zOnlyColour));
    EXPECT_TRUE(sameColour(drawer.lines[6], drawer.normalColour));
    EXPECT_TRUE(drawer.toolsInPaletteOrder().empty());
}

// Each hole of a drilling file gets a marker at its bottom in its tool's colour, so that a view from
// above shows it; a plunge that goes on cutting gets none.
TEST(GcodeDrawer, HolesAreMarkedAtTheirBottomInTheirToolsColour) {
    Drawn drawn({"G21 G90", "G0 X0 Y0 Z5", "T1 M6", "G98 G81 X10 Y10 Z-1.5 R1 F100", "X20", "G80", "T2 M6",
                 "G0 X30 Y10", "G1 Z-1 F50", "G1 X40", "G0 Z5", "G82 X50 Y10 Z-2 R1 P0.2", "G80"});
    GcodeDrawer& drawer = drawn.drawer;
    drawer.setColourByTool(true);
    EXPECT_TRUE(drawer.updateData());
    ASSERT_EQ(drawer.points.size(), 3u);
    const float bottoms[3][3] = {{10, 10, -1.5f}, {20, 10, -1.5f}, {50, 10, -2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(drawer.points[i].type, float(preview::VertexPoint)) << i;
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(drawer.points[i].position[axis], bottoms[i][axis]) << i;
    }
    EXPECT_TRUE(sameColour(drawer.points[0], preview::toolPaletteColour(0)));
    EXPECT_TRUE(sameColour(drawer.points[2], preview::toolPaletteColour(1)));
}

TEST(ToolPalette, ColoursDifferFromEachOtherAndFromTheViewsOwn) {
    GcodeDrawer drawer;
    auto same = [](const preview::Rgb& a, const preview::Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    for (size_t i = 0; i < preview::kToolPaletteSize; ++i) {
        const preview::Rgb c = preview::toolPaletteColour(i);
        for (const preview::Rgb& own : {drawer.normalColour, drawer.passedColour, drawer.zOnlyColour}) EXPECT_FALSE(same(c, own)) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(same(c, preview::toolPaletteColour(j))) << i << " " << j;
    }
    EXPECT_TRUE(same(preview::toolPaletteColour(preview::kToolPaletteSize), preview::toolPaletteColour(0)));
}

TEST(GcodeDrawer, BoundsComeFromTheToolpath) {
    Drawn drawn({"G0 X10 Y10", "G1 X50 Y30 Z-2", "G1 A90"});
    EXPECT_EQ(drawn.drawer.boundsMin().x, 10);
    EXPECT_EQ(drawn.drawer.rawBoundsMax().y, 30);
    EXPECT_EQ(drawn.drawer.rawSizes().z, 2);
    EXPECT_GT(drawn.drawer.sizes().z, 30);  // A 90 turns Y 30 into Z
    GcodeDrawer none;
    EXPECT_EQ(none.sizes().x, 0);
    Drawn empty({});
    EXPECT_EQ(empty.drawer.sizes().y, 0);  // NaN bounds read as 0
}

TEST(ToolDrawer, RebuildsOnlyWhenThePositionChanges) {
    preview::ToolDrawer tool;
    EXPECT_NEAR(tool.tipLength(), 11.3936, 1e-4);
    EXPECT_TRUE(tool.needsUpload);
    tool.needsUpload = false;
    tool.setPosition({0, 0, 0});
    EXPECT_FALSE(tool.needsUpload);
    tool.setPosition({0, 0.001f, 0});
    EXPECT_TRUE(tool.needsUpload);
    EXPECT_TRUE(tool.updateData());
    // Two circles of 20 pieces, four sides, four cone edges and the four-armed cross: 52 lines.
    EXPECT_EQ(tool.lines.size(), 2u * (40 + 8 + 4));
    float lowest = 1e9f, highest = -1e9f;
    for (const Vertex& v : tool.lines) {
        lowest = std::min(lowest, v.position[2]);
        highest = std::max(highest, v.position[2]);
        EXPECT_TRUE(sameColour(v, tool.colour));
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_FLOAT_EQ(highest, 15);

    preview::ToolDrawer flat;
    flat.tipAngle = 180;
    flat.updateData();
    EXPECT_EQ(flat.tipLength(), 0);
    EXPECT_EQ(flat.lines.size(), tool.lines.size() + 40);  // a third circle at the tip
}

TEST(OriginDrawer, AxesWithLettersAtTenTimesScale) {
    preview::OriginDrawer origin;
    EXPECT_TRUE(origin.updateData());
    EXPECT_EQ(origin.lines.size(), 52u);
    EXPECT_EQ(origin.scale, 10);
    EXPECT_EQ(origin.modelMatrix.at(0, 0), 10);
    EXPECT_EQ(origin.modelMatrix.at(2, 2), 10);
    EXPECT_TRUE(sameColour(origin.lines[0], preview::Rgb{1, 0, 0}));
    EXPECT_EQ(origin.lines[1].position[0], 1);
}

}  // namespace

namespace {

TEST(HeightMapDrawer, MeshThroughThePointsColouredByHeightWithoutMissingOnes) {
    auto map = std::make_shared<HeightMap>();
    map->grid = *makeHeightMapGrid(0, 0, 20, 10, 0, 3, 2);
    map->z = {0.0, 0.1, 0.2, 0.3, std::nan(""), 0.5};
    preview::HeightMapDrawer drawer;
    drawer.needsUpload = false;
    drawer.setMap(map);
    EXPECT_TRUE(drawer.needsUpload);
    ASSERT_TRUE(drawer.updateData());
    // 7 edges of a 3 x 2 grid, 3 of them at the missing point.
    EXPECT_EQ(drawer.lines.size(), 2u * 4);
    EXPECT_FLOAT_EQ(drawer.lines[0].position[2], 0.0f);
    EXPECT_FLOAT_EQ(drawer.lines[0].colour[2], 1.0f) << "the lowest point is blue";
    const auto highest = std::find_if(drawer.lines.begin(), drawer.lines.end(),
                                      [](const preview::Vertex& v) { return v.position[2] == 0.5f; });
    ASSERT_NE(highest, drawer.lines.end());
    EXPECT_FLOAT_EQ(highest->colour[0], 1.0f) << "the highest is red";
    drawer.needsUpload = false;
    drawer.setMap(map);
    EXPECT_FALSE(drawer.needsUpload) << "the same map is not uploaded again";
    drawer.setMap(nullptr);
    ASSERT_TRUE(drawer.updateData());
    EXPECT_TRUE(drawer.lines.empty());
}

}  // namespace
