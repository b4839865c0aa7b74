// What decides that the 3D view's picture must be drawn again.
#include "preview/scene_stamp.h"

#include <gtest/gtest.h>

#include "preview/origin_drawer.h"
#include "preview/tool_drawer.h"

namespace {

using preview::sceneStamp;

TEST(SceneStamp, AnyMatrixSwitchOrDrawableChangeMakesADifferentPicture) {
    preview::OriginDrawer origin;
    preview::ToolDrawer tool;
    std::vector<preview::ShaderDrawable*> drawables = {&origin, &tool};
    const float white[3] = {1, 1, 1};
    const preview::Mat4 projection = preview::frustumMatrix(-1, 1, -0.5, 0.5, 2, 1000);
    const preview::Mat4 view = preview::rotationXMatrix(-90);
    const preview::SceneStamp base = sceneStamp(projection, view, white, true, false, drawables);
    EXPECT_EQ(base, sceneStamp(projection, view, white, true, false, drawables));

    EXPECT_NE(base, sceneStamp(projection, preview::rotationXMatrix(-89), white, true, false, drawables));
    EXPECT_NE(base, sceneStamp(preview::orthoMatrix(-1, 1, -1, 1, -1, 1), view, white, true, false, drawables));
    EXPECT_NE(base, sceneStamp(projection, view, white, false, false, drawables));
    EXPECT_NE(base, sceneStamp(projection, view, white, true, true, drawables));
    const float grey[3] = {0.9f, 0.9f, 0.9f};
    EXPECT_NE(base, sceneStamp(projection, view, grey, true, false, drawables));
    tool.visible = false;
    EXPECT_NE(base, sceneStamp(projection, view, white, true, false, drawables));
    tool.visible = true;
    origin.setScale(5);
    EXPECT_NE(base, sceneStamp(projection, view, white, true, false, drawables));
    origin.setScale(10);
    EXPECT_NE(base, sceneStamp(projection, view, white, true, false, {&origin}));
    EXPECT_NE(base, sceneStamp(projection, view, white, true, false, {&tool, &origin}));
}

TEST(SceneStamp, NewContentWaitsOnlyWhileDrawingIsSlow) {
    const struct {
        bool viewChanged, contentChanged;
        double since, lastDraw;
        bool due;
    } cases[] = {
        {false, false, 10, 0.01, false},  // nothing new: the picture stays
        {true, false, 0, 5, true},        // a turned view is drawn at once, however slow
        {false, true, 0.001, 0.05, true}, // quick draws: every new colour at once
        {false, true, 1.0, 0.5, false},   // slow draws: progress waits three draw times
        {false, true, 1.5, 0.5, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preview::redrawDue(c.viewChanged, c.contentChanged, c.since, c.lastDraw), c.due)
            << c.viewChanged << c.contentChanged << " " << c.since << " " << c.lastDraw;
    }
}

TEST(SceneStamp, ReducedDetailOnlyWhileASlowViewMoves) {
    const struct {
        double sinceViewChange, fullDraw;
        bool coarse;
    } cases[] = {
        {0.0, 0.145, true},    // turning a million lines in a software rasteriser
        {0.2, 0.145, true},    // a pause between two mouse moves
        {0.3, 0.145, false},   // rested: the full detail
        {0.0, 0.004, false},   // a graphics card draws the full detail at the mouse's pace
        {0.0, 0.05, false},    // just fast enough for 20 pictures a second
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preview::coarseDetailDue(c.sinceViewChange, c.fullDraw), c.coarse) << c.sinceViewChange << " " << c.fullDraw;
    }
}

TEST(SceneStamp, SoftwareRasterisersSmoothOnlySmallScenes) {
    EXPECT_TRUE(preview::isSoftwareRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(preview::isSoftwareRasteriser("softpipe"));
    EXPECT_FALSE(preview::isSoftwareRasteriser("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(preview::isSoftwareRasteriser(nullptr));
    EXPECT_TRUE(preview::smoothLines(true, true, 100000));
    EXPECT_FALSE(preview::smoothLines(true, true, 100001));
    EXPECT_TRUE(preview::smoothLines(true, false, 10000000));
    EXPECT_FALSE(preview::smoothLines(false, false, 10));
}

}  // namespace
