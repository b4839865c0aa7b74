// The toolpath preview card on the Studio screen through the real OpenGL back end under Xvfb: the
// placeholder, the loaded program with its toolbar and overlay, the toolbar's presets and projection,
// orbiting with the mouse, and the job's progress.
#include <gtest/gtest.h>

#include "gl_screen.h"
#include "preview/toolpath_scene.h"
#include "studio_fixture.h"
#include "ui/studio/studio_state.h"

namespace {

using uitest::GlScreen;

const char* const kProgram =
    "G21 G90\nG0 X10 Y10\nG1 X50 Y10 F3000\nG1 X50 Y30\nG1 X10 Y30\nG1 X10 Y10\nG0 X70 Y20\nG2 X70 Y20 I5 J0\n"
    "G0 X0 Y0\n";

class GlPreviewCard : public uitest::StudioTest {
protected:
    // Slow enough for frames to see the tool on every part of the path: a segment counts as passed once
    // the tool is seen beyond it.
    GlPreviewCard() : StudioTest(uitest::studioMachine(2.0)) {}
    void SetUp() override {
        ASSERT_TRUE(screen.ok());
        preview::createToolpathScene(false);
    }
    void TearDown() override { preview::destroyToolpathScene(); }

    void save(const std::string& name) { ASSERT_TRUE(screen.save(uitest::screenshotPath(name))); }

    GlScreen screen;
};

TEST_F(GlPreviewCard, DrawsTheProgramAndFollowsTheToolbarMouseAndJob) {
    bench.frames(2);
    EXPECT_FALSE(bench.has("##viewicon_top"));  // no program: no toolbar
    save("preview_card_empty");

    ASSERT_TRUE(openProgramFile(controller, writeProgram("card.nc", kProgram), recentFiles()));
    bench.frames(2);
    preview::ToolpathScene* scene = preview::toolpathScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->toolpath.segments.size(), 7u + 50u);  // the circle in 50 chords within 0.01 mm
    EXPECT_GT(scene->view.vertexCount, 0);
    EXPECT_GT(scene->view.targetWidth, 400);
    for (const char* id : {"##viewicon_top", "##viewicon_iso", "##viewicon_front", "##viewicon_left",
                           "##viewicon_persp", "##viewicon_fit"}) {
        EXPECT_TRUE(bench.has(id)) << id;
    }
    save("preview_card_top");

    bench.click("##viewicon_iso");
    bench.frames(20);  // the transition takes 0.2 s
    EXPECT_FLOAT_EQ(scene->view.camera.elevation, 45);
    EXPECT_FLOAT_EQ(scene->view.camera.azimuth, 45);
    save("preview_card_isometric");
    bench.click("##viewicon_persp");
    EXPECT_FALSE(scene->view.camera.perspective);
    bench.click("##viewicon_top");
    bench.frames(20);
    save("preview_card_top_orthographic");
    bench.click("##viewicon_persp");
    EXPECT_TRUE(scene->view.camera.perspective);

    // Dragging on the canvas left of the toolbar orbits: 40 pixels to the right turn the azimuth by 20.
    const RecordedItem* top = bench.find("##viewicon_top");
    ASSERT_NE(top, nullptr);
    const ImVec2 grab(top->min.x - 300, top->max.y + 150);
    bench.hoverAt(grab);
    bench.press();
    bench.hoverAt(ImVec2(grab.x + 40, grab.y));
    bench.release();
    EXPECT_FLOAT_EQ(scene->view.camera.azimuth, 340);
    bench.click("##viewicon_fit");
    EXPECT_EQ(scene->view.camera.zoom, 1);

    // The job runs to its end: every drawn segment turns to the passed colour but the last rapid,
    // on which the tool stands.
    ASSERT_TRUE(connectThroughScreen());
    controller.startJob();
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 20.0))
        << "the job ends with its completion dialog";
    bench.frames(3);
    size_t passed = 0;
    for (const ToolpathSegment& s : scene->toolpath.segments) passed += (s.flags & preview::kSegmentPassed) ? 1 : 0;
    EXPECT_EQ(passed, scene->toolpath.segments.size() - 1);
    save("preview_card_job_done");
}

// The colour-by-tool switch never covers the extents lines at the view's bottom: in a short view on the
// smallest screen it waits for room, in a tall one it shows.
TEST_F(GlPreviewCard, TheColourByToolSwitchLeavesTheExtentsLinesClear) {
    ASSERT_TRUE(openProgramFile(controller, writeProgram("card.nc", kProgram), recentFiles()));
    bench.setDisplay(1280, 720);
    for (const float ratio : {0.0f, 0.56f, 0.9f}) {
        studioState().centreSplitRatio = ratio;
        bench.frames(3);
        const RecordedItem* extents = bench.find("StudioPreviewExtents");
        ASSERT_NE(extents, nullptr) << ratio;
        if (const RecordedItem* colours = bench.find("studio_colour_by_tool")) {
            EXPECT_LE(colours->max.y, extents->min.y) << "the switch overlaps the extents at ratio " << ratio;
        } else {
            EXPECT_LT(ratio, 0.5f) << "only a short view leaves the switch out";
        }
        if (ratio == 0.0f) save("preview_card_short_1280x720");
    }
    EXPECT_TRUE(bench.has("studio_colour_by_tool")) << "a tall view shows it";
}

}  // namespace
