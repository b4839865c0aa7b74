// The toolpath's reduced level of detail: runs merged up to a share of the program's size, at most a
// budget of lines spread over the whole program, colours and the passed part following the full drawing.
#include "preview/coarse_toolpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using preview::CoarseToolpath;
using preview::GcodeDrawer;

// A laser raster: 20 rows of 200 moves of 0.1 mm (20 mm wide, rows 1 mm apart), a rapid to each row.
std::vector<std::string> raster() {
    std::vector<std::string> lines = {"G21 G90", "G0 X0 Y0", "G1 F3000"};
    for (int row = 0; row < 20; ++row) {
        if (row > 0) lines.push_back("G0 Y" + std::to_string(row));
        for (int column = 1; column <= 200; ++column) {
            const int x = row % 2 == 0 ? column : 200 - column;
            lines.push_back("G1 X" + std::to_string(x / 10) + "." + std::to_string(x % 10));
        }
    }
    return lines;
}

struct Scene {
    Scene() {
        toolpath.build(raster(), 0.1);
        full.toolpath = &toolpath;
        EXPECT_TRUE(full.updateData());
        coarse.follow();
        EXPECT_TRUE(coarse.needsUpload);
        EXPECT_TRUE(coarse.updateData());
        coarse.needsUpload = false;
    }
    Toolpath toolpath;
    GcodeDrawer full;
    CoarseToolpath coarse{full};
};

TEST(CoarseToolpath, MergesRowsIntoFewLinesThatStillSpanThem) {
    Scene scene;
    // The diagonal is about 27 mm: runs of up to 0.27 mm would be finer than the full drawing's 0.5 mm.
    scene.coarse.runShareOfDiagonal = 0.2;  // runs up to about 5.4 mm
    scene.coarse.follow();
    scene.full.requestRebuild();
    scene.full.updateData();
    scene.coarse.follow();
    ASSERT_TRUE(scene.coarse.needsUpload);
    scene.coarse.updateData();
    const auto& lines = scene.coarse.lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), scene.full.lines.size() / 5) << "far fewer lines than the full detail";
    // Every row's feed lines together still run from X 0 to X 20 on its Y.
    for (int row = 0; row < 20; ++row) {
        float low = 1e9f, high = -1e9f;
        for (size_t v = 0; v + 1 < lines.size(); v += 2) {
            if (lines[v].type != float(preview::VertexLine) || lines[v].position[1] != float(row)) continue;
            low = std::min({low, lines[v].position[0], lines[v + 1].position[0]});
            high = std::max({high, lines[v].position[0], lines[v + 1].position[0]});
        }
        EXPECT_NEAR(low, 0.0f, 0.11f) << "row " << row;
        EXPECT_NEAR(high, 20.0f, 0.01f) << "row " << row;
    }
}

TEST(CoarseToolpath, KeepsAtMostItsBudgetSpreadOverTheWholeProgram) {
    Scene scene;
    scene.coarse.lineBudget = 50;
    scene.full.requestRebuild();
    scene.full.updateData();
    scene.coarse.follow();
    scene.coarse.updateData();
    const auto& lines = scene.coarse.lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 2u * 50u);
    float lowestY = 1e9f, highestY = -1e9f;
    for (const auto& v : lines) {
        lowestY = std::min(lowestY, v.position[1]);
        highestY = std::max(highestY, v.position[1]);
    }
    EXPECT_EQ(lowestY, 0.0f) << "the first rows are there";
    EXPECT_GE(highestY, 18.0f) << "and the last ones";
}

TEST(CoarseToolpath, ColoursAndThePassedPartFollowTheFullDrawing) {
    Scene scene;
    EXPECT_EQ(scene.coarse.linesOnTop(), 0u);
    // The job passed the first half of the segments.
    std::vector<int32_t> passed;
    for (size_t i = 0; i < scene.toolpath.segments.size() / 2; ++i) {
        scene.toolpath.segments[i].flags |= preview::kSegmentPassed;
        passed.push_back(int32_t(i));
    }
    scene.full.addColourChanges(passed);
    scene.full.updateData();
    scene.coarse.follow();
    ASSERT_TRUE(scene.coarse.needsUpload) << "recoloured: the coarse lines must follow";
    scene.coarse.updateData();
    const auto& lines = scene.coarse.lines;
    const size_t top = scene.coarse.linesOnTop();
    ASSERT_GT(top, 0u);
    ASSERT_LT(top, lines.size());
    for (size_t v = 0; v < lines.size(); ++v) {
        const bool grey = lines[v].colour[0] == scene.full.passedColour.r;
        EXPECT_EQ(grey, v < top) << "vertex " << v;
    }

    // A new program: built again from it.
    scene.toolpath.resetKeepingStorage();
    scene.toolpath.build({"G1 X5 Y5", "G1 X10 Y5", "G1 X10 Y10"}, 0.1);
    scene.full.requestRebuild();
    scene.full.updateData();
    scene.coarse.follow();
    scene.coarse.updateData();
    EXPECT_EQ(scene.coarse.lines.size(), 4u) << "its two drawn moves";
    EXPECT_EQ(scene.coarse.linesOnTop(), 0u);
}

}  // namespace
