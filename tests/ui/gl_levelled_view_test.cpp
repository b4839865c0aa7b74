// The 3D view while a height map is applied, through the real OpenGL back end under Xvfb: applying a
// map from the dialog gives the view the toolpath as it will be cut (the moves in pieces, Z following
// the map) over the map's mesh, and a new estimate; a job through it colours the pieces as it passes
// them; removing the map gives the view the file's toolpath back.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "app/data_directory.h"
#include "gl_screen.h"
#include "machine/send_stages_setup.h"
#include "preview/toolpath_scene.h"
#include "studio_fixture.h"

namespace {

// A plate rising 6 mm along the 40 mm of X, with a twist: plain to see in the isometric view.
double plate(double x, double y) { return 0.15 * x + 0.002 * x * y; }

constexpr double kDepth = -0.5;

const char* const kBoard =
    "%\n(pocket outline)\nG21G90\nG0Z5.\nG0 X2 Y2\ng1z-.5f300\nG1 X38 Y2\nG1 X38 Y28\nG2 X20 Y28 I-9 J0\n"
    "G1 X2 Y28\nG1 X2 Y2\nG0 Z5\nM30\n";

class GlLevelledView : public uitest::StudioTest {
protected:
    // Slow enough for the dialog to be opened while the job runs.
    GlLevelledView() : StudioTest(uitest::studioMachine(5.0)) {}
    void SetUp() override {
        ASSERT_TRUE(screen.ok());
        preview::createToolpathScene(false);
    }
    void TearDown() override {
        heightMapStage().setMap(nullptr);
        preview::destroyToolpathScene();
    }

    // The map in the data folder, where the dialog's Load reads it.
    static void writeMap() {
        HeightMap map;
        map.grid = *makeHeightMapGrid(0, 0, 40, 30, 0, 5, 4);
        for (int row = 0; row < map.grid.rows; ++row) {
            for (int column = 0; column < map.grid.columns; ++column)
                map.z.push_back(plate(map.grid.x(column), map.grid.y(row)));
        }
        ASSERT_TRUE(saveHeightMap(dataDirectoryOrWorking() + "/height_map.txt", map));
    }

    void clickApplyInTheDialog() {
        bench.click("studio_height_map");
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has("height_map_apply"); }));
        clickEnabled("height_map_apply");
        bench.frames(2);
        bench.click("height_map_close");
    }

    // Every piece of a cut (the plunges aside) ends on the plate plus the depth (levelled), or at the
    // depth (the file's).
    static int cutPoints(const Toolpath& toolpath, bool levelled) {
        int points = 0;
        for (const ToolpathSegment& segment : toolpath.segments) {
            if (segment.flags & SegmentRapid || (segment.start.x == segment.end.x && segment.start.y == segment.end.y))
                continue;
            const double expected = levelled ? plate(segment.end.x, segment.end.y) + kDepth : kDepth;
            EXPECT_NEAR(segment.end.z, expected, 1e-3) << "X" << segment.end.x << " Y" << segment.end.y;
            ++points;
        }
        return points;
    }

    static double estimate() {
        std::lock_guard<std::mutex> lock(controller.stateMutex);
        return controller.estimatedTotalSeconds;
    }

    uitest::GlScreen screen;
};

TEST_F(GlLevelledView, ApplyingAMapDrawsTheToolpathAsCutAndRemovingItTheFilesAgain) {
    writeMap();
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openProgramFile(controller, writeProgram("board.nc", kBoard), recentFiles()));
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getProgramBounds().valid && controller.isReadyIdle(); }));
    bench.frames(2);
    preview::ToolpathScene* scene = preview::toolpathScene();
    ASSERT_NE(scene, nullptr);
    const size_t fileSegments = scene->toolpath.segments.size();
    const uint64_t rebuilds = scene->gcodeDrawer.rebuildCount();
    EXPECT_GT(cutPoints(scene->toolpath, false), 5);
    const double fileEstimate = estimate();

    bench.click("studio_height_map");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("height_map_load"); }));
    bench.click("height_map_load");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("height_map_apply"); }));
    bench.click("height_map_apply");
    bench.frames(2);
    bench.click("height_map_close");
    ASSERT_TRUE(heightMapStage().map());
    ASSERT_TRUE(bench.framesUntil([&] { return scene->levelling.drawn == heightMapStage().map(); }))
        << "built off the window's thread and handed to the view";
    EXPECT_GT(scene->toolpath.segments.size(), fileSegments + 15) << "the moves in pieces of at most 5 mm";
    EXPECT_GT(cutPoints(scene->toolpath, true), 30);
    EXPECT_GT(scene->gcodeDrawer.rebuildCount(), rebuilds) << "the drawer was given the new toolpath";
    EXPECT_TRUE(bench.framesUntil([&] { return estimate() > fileEstimate; }))
        << "estimated again over the lines as sent";
    EXPECT_EQ(label("studio_height_map"), tr("height_map.applied"));
    bench.click("##viewicon_iso");
    bench.frames(20);
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "levelled_toolpath"));
    bench.click("##viewicon_front");  // the cut climbing with the plate, seen from the side
    bench.frames(20);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("levelled_toolpath_front")));

    // The job through the map: the map cannot be changed meanwhile, and the progress colours the
    // pieces as their lines are answered, up to the last rapid on which the tool stands.
    controller.startJob();
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isRunning(); }));
    bench.click("studio_height_map");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("height_map_apply"); }));
    EXPECT_FALSE(enabled("height_map_apply")) << "a running job keeps the map it started with";
    bench.click("height_map_close");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 30.0));
    bench.frames(3);
    size_t passed = 0;
    for (const ToolpathSegment& s : scene->toolpath.segments) passed += (s.flags & preview::kSegmentPassed) ? 1 : 0;
    EXPECT_EQ(passed, scene->toolpath.segments.size() - 2) << "all but the last rapid and the standstill at M30";
    bench.click("job_completion_close");

    clickApplyInTheDialog();  // ticked off
    ASSERT_FALSE(heightMapStage().map());
    ASSERT_TRUE(bench.framesUntil([&] { return !scene->levelling.drawn && !scene->levelling.work.busy(); }));
    EXPECT_EQ(scene->toolpath.segments.size(), fileSegments);
    cutPoints(scene->toolpath, false);
    EXPECT_TRUE(bench.framesUntil([&] { return estimate() == fileEstimate; }));
}

}  // namespace
