// The corner and centre probing dialog on the Studio screen: a corner of the virtual box found from the
// dialog and set as work zero on confirmation, a boss centre found and discarded, a miss named, and the
// dialog fitting in every language; pictures of it in each language.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "gl_screen.h"
#include "machine/probe_settings.h"
#include "studio_fixture.h"

namespace {

// A 30 x 20 block, 10 mm proud of the plate, and a 3 mm tool.
const vgrbl::WorkBox kBox{-120, -100, 30, 20, -10};

vgrbl::Options boxOnTheTable() {
    vgrbl::Options options = uitest::studioMachine(100.0);
    options.box = kBox;
    options.toolDiameter = 3.0;
    return options;
}

std::string position(double x, double y, double z) {
    char text[96];
    std::snprintf(text, sizeof text, "G0 X%.3f Y%.3f Z%.3f", x, y, z);
    return text;
}

class StudioProbing : public uitest::StudioTest {
protected:
    StudioProbing() : StudioTest(boxOnTheTable()) {}
    ~StudioProbing() override { probeSettings() = ProbeSettings{}; }

    // Connects with the work zero at machine (-50, -40, -5) and the tool at machine X, Y, Z.
    void prepare(double x, double y, double z) {
        ASSERT_TRUE(connectThroughScreen());
        controller.sendMdi("G0 X-50 Y-40 Z-5");
        ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle() && grbl.stateText() == "Idle"; }));
        controller.sendMdi("G10 L20 P1 X0 Y0 Z0");
        ASSERT_TRUE(bench.framesUntil([&] { return controller.statusSnapshot().workOffset[2] == -5.0f; }));
        moveTo(x, y, z);
        probeSettings().toolDiameter = 3.0f;
        bench.click("studio_probing");
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has("probing_start"); }));
    }

    void moveTo(double x, double y, double z) {
        controller.sendMdi(position(x + 50, y + 40, z + 5));
        ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle() && grbl.stateText() == "Idle"; }));
    }

    // Starts the run from the dialog and waits for its result (or failure).
    void probe(const char* shown) {
        clickEnabled("probing_start");
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has(shown); }, 30.0));
        ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle(); }));
    }
};

TEST_F(StudioProbing, ACornerIsFoundShownAndSetOnlyWhenConfirmed) {
    prepare(kBox.x + kBox.sizeX - 5, kBox.y + 4, kBox.topZ + 3);
    bench.click("probing_front_right");
    probe("ProbingResult");
    // The box's front right corner, machine (-90, -100, -10), under the work zero at (-50, -40, -5).
    EXPECT_EQ(label("ProbingResult"), "X -40.000   Y -60.000   Z -5.000");
    EXPECT_EQ(controller.statusSnapshot().workOffset[0], -50.0f) << "nothing is set before confirming";
    uitest::expectLayoutFitsInEachLanguage(bench, "corner found");
    clickEnabled("probing_set_zero");
    ASSERT_TRUE(bench.framesUntil([&] {
        const auto offset = controller.statusSnapshot().workOffset;
        return std::abs(offset[0] + 90) < 0.01 && std::abs(offset[1] + 100) < 0.01 && std::abs(offset[2] + 10) < 0.01;
    }));
    EXPECT_EQ(label("ProbingNote"), tr("probing.zero_set"));
    bench.frame();
    EXPECT_EQ(label("StudioPreparationXY"), tr("preparation.complete")) << "the corner set X and Y";
    EXPECT_EQ(label("StudioPreparationZ"), tr("preparation.complete")) << "and Z from the plate's top";
}

TEST_F(StudioProbing, ABossCentreIsFoundAndDiscardedAndAMissIsNamed) {
    prepare(kBox.x + 16, kBox.y + 11, kBox.topZ + 3);
    bench.click("probing_centre_tab");
    bench.frames(2);
    bench.click("probing_boss");
    bench.frames(2);
    bench.click("probing_rough_diameter");  // the block is 30 wide: typed over the 20 offered
    bench.type("30");
    bench.key(ImGuiKey_Enter);
    probe("ProbingResult");
    // Centre machine (-105, -90): work (-55, -50); 20 mm across Y.
    EXPECT_EQ(label("ProbingResult"), "X -55.000   Y -50.000   " + std::string(tr("probing.diameter")) + " 20.000");
    uitest::expectLayoutFitsInEachLanguage(bench, "centre found");
    bench.click("probing_discard");
    bench.frames(2);
    EXPECT_EQ(label("ProbingNote"), tr("probing.discarded"));
    EXPECT_EQ(controller.statusSnapshot().workOffset[0], -50.0f);

    // Far from the box: the X+ touch sweeps to the start without meeting a wall.
    moveTo(kBox.x - 40, kBox.y - 40, vgrbl::kDefaultPlateTopZ + 5);
    probe("ProbingFailure");
    EXPECT_EQ(label("ProbingFailure"), formatMessage("centre_probe.no_contact_boss", "X+"));
    EXPECT_NEAR(grbl.machinePosition()[2], vgrbl::kDefaultPlateTopZ + 5, 0.01) << "lifted back";
    uitest::expectLayoutFitsInEachLanguage(bench, "probing missed");
}

class GlProbingScreens : public StudioProbing {
protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    uitest::GlScreen screen;
};

TEST_F(GlProbingScreens, TheCornerResultAndTheCentreTab) {
    prepare(kBox.x + 5, kBox.y + kBox.sizeY - 4, kBox.topZ + 3);
    bench.click("probing_back_left");
    probe("ProbingResult");
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "probing_corner_found"));
    bench.click("probing_discard");
    bench.click("probing_centre_tab");
    bench.frames(2);
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "probing_centre_tab"));
}

}  // namespace
