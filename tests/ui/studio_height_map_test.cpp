// The height map dialog on the Studio screen: the grid from the program's extent, probing the virtual
// controller's tilted plate from the dialog, the map applied and shown over the 3D view, a saved map
// loaded again, and the dialog fitting in every language.
#include <gtest/gtest.h>

#include <cmath>

#include "app/data_directory.h"
#include "gl_screen.h"
#include "machine/send_stages_setup.h"
#include "preview/toolpath_scene.h"
#include "studio_fixture.h"

namespace {

vgrbl::Options tiltedPlate() {
    vgrbl::Options options = uitest::studioMachine(100.0);
    // The expected corner height in the first test applies these three numbers as 1.0 × X/100,
    // −0.5 × Y/100 and 0.4 × the product of the two.
    options.plateShape = vgrbl::PlateShape{1.0, -0.5, 0.4};
    return options;
}

class StudioHeightMap : public uitest::StudioTest {
protected:
    StudioHeightMap() : StudioTest(tiltedPlate()) {}
    // The applied map is cleared so a following test starts with none.
    ~StudioHeightMap() override { heightMapStage().setMap(nullptr); }

    // Connects, sets the work zero 1 mm above the plate and opens a 30 x 20 mm program.
    void prepare() {
        ASSERT_TRUE(connectThroughScreen());
        // The work zero is then set at this position; reading −19 as the Z work offset shows G10
        // L20 took effect before the program opens.
        controller.sendMdi("G0 X-80 Y-60 Z-19");
        ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle() && grbl.stateText() == "Idle"; }));
        controller.sendMdi("G10 L20 P1 X0 Y0 Z0");
        ASSERT_TRUE(bench.framesUntil([&] { return controller.statusSnapshot().workOffset[2] == -19.0f; }));
        // The program cuts a 30 × 20 mm rectangle at Z −0.1, which gives the grid its extent.
        ASSERT_TRUE(openProgramFile(controller, writeProgram("board.nc", "G21 G90\nG0 Z2\nG0 X0 Y0\nG1 Z-0.1 F100\n"
                                                                         "G1 X30 F400\nG1 Y20\nG1 X0\nG1 Y0\nG0 Z2\n"),
                                    recentFiles()));
        ASSERT_TRUE(bench.framesUntil([&] { return controller.getProgramBounds().valid && controller.isReadyIdle(); }));
    }

    void probeFromTheDialog() {
        bench.click("studio_height_map");
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has("height_map_start"); }));
        EXPECT_NE(label("HeightMapGridSummary").find("5 x 5"), std::string::npos) << label("HeightMapGridSummary");
        // The grid spans X 0 to 30 widened by a 2 mm margin on each side, −2 to 32, in 5 × 5
        // points.
        EXPECT_NE(label("HeightMapGridSummary").find("X -2.000 .. 32.000"), std::string::npos)
            << "the program's extent and the 2 mm margin: " << label("HeightMapGridSummary");
        clickEnabled("height_map_start");
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has("height_map_pause"); }));
        // While probing, the controller is not ready and idle; up to 60 s are allowed for the 25
        // probes.
        EXPECT_FALSE(controller.isReadyIdle()) << "jogging, MDI and jobs wait meanwhile";
        ASSERT_TRUE(bench.framesUntil([&] { return label("HeightMapProgressText") == tr("height_map.done"); }, 60.0));
        EXPECT_EQ(label("HeightMapProgress"), "25 / 25");
    }
};

TEST_F(StudioHeightMap, ProbedInTheDialogAppliedShownOverTheViewSavedAndLoaded) {
    prepare();
    probeFromTheDialog();
    EXPECT_FALSE(bench.has("HeightMapSteepWarning")) << "a gentle tilt raises no warning";
    bench.click("height_map_apply");
    bench.frames(2);
    const auto applied = heightMapStage().map();
    ASSERT_TRUE(applied);
    // Worked case for point (0, 0): work X and Y −2 are machine X −82 and Y −62, so the plate is
    // at −20 − 0.82 + 0.31 + 0.4 × 0.82 × 0.62 ≈ −20.307; adding 19 for the work offset gives
    // about −1.307.
    EXPECT_NEAR(applied->at(0, 0), -20 + 1.0 * (-82) / 100 - 0.5 * (-62) / 100 + 0.4 * 0.82 * 0.62 + 19, 0.002);

    bench.click("height_map_save");
    bench.frames(2);
    EXPECT_EQ(label("HeightMapFileMessage"), tr("height_map.saved"));
    // A second click on apply takes the map off again.
    bench.click("height_map_apply");  // no longer applied
    bench.frames(2);
    EXPECT_FALSE(heightMapStage().map());
    bench.click("height_map_load");
    bench.frames(2);
    EXPECT_EQ(label("HeightMapFileMessage"), tr("height_map.loaded"));
    bench.click("height_map_apply");
    bench.frames(2);
    ASSERT_TRUE(heightMapStage().map());
    // The loaded map matches the applied one at the far corner (4, 4).
    EXPECT_NEAR(heightMapStage().map()->at(4, 4), applied->at(4, 4), 1e-6);
    uitest::expectLayoutFitsInEachLanguage(bench, "height map probed");
    bench.click("height_map_close");
    bench.frames(2);
    EXPECT_EQ(label("studio_height_map"), tr("height_map.applied"));
    EXPECT_EQ(label("StudioPreparationZ"), tr("preparation.complete")) << "the map probed Z under this work offset";
    uitest::expectLayoutFitsInEachLanguage(bench, "height map applied");
}

TEST_F(StudioHeightMap, ASteepMapWarnsAndAnotherWorkOffsetIsNamed) {
    prepare();
    probeFromTheDialog();
    bench.click("height_map_apply");
    bench.frames(2);
    // Only the work Z is changed, so the applied map now belongs to another work offset.
    controller.sendMdi("G10 L20 P1 Z1");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("HeightMapOffsetProblem"); }));
    EXPECT_EQ(label("HeightMapOffsetProblem"), tr("height_map.other_offset"));
    // The button over the view says it where it said "on", and the map no longer counts as Z probing.
    EXPECT_TRUE(bench.framesUntil([&] { return label("studio_height_map") == tr("height_map.applied_other_offset"); }))
        << label("studio_height_map");
    EXPECT_EQ(label("StudioPreparationZ"), tr("preparation.incomplete"));

    // A map with a step of 1 mm between two points, loaded from a file.
    HeightMap steep = *heightMapStage().map();
    // z is the flattened grid; raising its entry 7 by 1 mm makes a 1 mm step to its neighbours.
    steep.z[7] += 1.0;
    // The steep map is saved to height_map.txt in the data directory, and the load button is
    // expected to pick it up and show the steep warning.
    ASSERT_TRUE(saveHeightMap(dataDirectoryOrWorking() + "/height_map.txt", steep));
    bench.click("height_map_load");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("HeightMapSteepWarning"); }));
    EXPECT_NE(label("HeightMapSteepWarning").find("1.0"), std::string::npos) << label("HeightMapSteepWarning");
    uitest::expectLayoutFitsInEachLanguage(bench, "steep map");
}

class GlHeightMapScreens : public StudioHeightMap {
protected:
    // SetUp runs after the fixture's constructor has connected nothing yet; it stops the test if
    // no GL screen is available before creating the toolpath scene.
    void SetUp() override {
        ASSERT_TRUE(screen.ok());
        preview::createToolpathScene(false);
    }
    // TearDown destroys the scene before the fixture's destructor clears the map.
    void TearDown() override { preview::destroyToolpathScene(); }
    uitest::GlScreen screen;
};

TEST_F(GlHeightMapScreens, TheDialogAfterProbingAndTheMapInTheView) {
    prepare();
    probeFromTheDialog();
    bench.click("height_map_apply");
    bench.frames(2);
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "height_map_dialog"));
    bench.click("height_map_close");
    bench.click("##viewicon_iso");
    bench.frames(20);
    const preview::ToolpathScene* scene = preview::toolpathScene();
    ASSERT_NE(scene, nullptr);
    // A 5 × 5 mesh has 4 edges in each of its 5 rows and 5 columns, 40 in all, and each edge is
    // stored as two line points.
    EXPECT_EQ(scene->heightMapDrawer.lines.size(), 2u * 40) << "the 5 x 5 mesh's 40 edges";
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "height_map_applied"));
}

}  // namespace
