// Pictures of the Studio screen through the real OpenGL back end under Xvfb, in each language:
// connected to a virtual controller with a program loaded and drawn in the 3D view.
#include <gtest/gtest.h>

#include "gl_screen.h"
#include "preview/toolpath_scene.h"
#include "studio_fixture.h"

namespace {

using uitest::GlScreen;

class GlStudioScreens : public uitest::StudioTest {
protected:
    void TearDown() override { preview::destroyToolpathScene(); }
    GlScreen screen;  // outlives the scene, whose OpenGL objects it holds
};

TEST_F(GlStudioScreens, ConnectedWithAProgramInEachLanguage) {
    ASSERT_TRUE(screen.ok());
    preview::createToolpathScene(false);
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        bench.frames(3);
        ASSERT_TRUE(screen.save(uitest::screenshotPath("studio_" + std::to_string(i))));
    }
}

// A file loading in the background: its progress and Cancel in the file card, the program before still
// drawn; then a load that completes hands its toolpath to the 3D view.
TEST_F(GlStudioScreens, LoadingAFileInTheBackground) {
    ASSERT_TRUE(screen.ok());
    preview::createToolpathScene(false);
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    std::string text = "G21 G90 G17\nG1 F900\n";
    for (int i = 0; i < 1000000; ++i) text += i % 6 ? (i % 2 ? "G2 X10 Y0 I5 J0\n" : "G3 X0 Y0 I-5 J0\n") : "G1 X0 Y0\n";
    ASSERT_TRUE(startProgramLoad(controller, programLoad(), writeProgram("large.nc", text), preview::sceneLoadWork()));
    ASSERT_TRUE(bench.framesUntil([&] { return programLoad().progress() > 0.2; }, 20.0));
    bench.frames(2);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("studio_loading")));
    programLoad().cancel();
    ASSERT_TRUE(bench.framesUntil([&] { return !programLoad().busy(); }, 20.0));

    std::string circles = "G21 G90 G17\nG0 X0 Y0\nG1 Z-1 F400\n";
    for (int i = 1; i <= 8; ++i) circles += "G2 X0 Y0 I" + std::to_string(3 * i) + " J0 F900\n";
    ASSERT_TRUE(startProgramLoad(controller, programLoad(), writeProgram("circles.nc", circles), preview::sceneLoadWork()));
    ASSERT_TRUE(bench.framesUntil([&] { return !programLoad().busy(); }, 20.0));
    EXPECT_EQ(controller.programLineCount(), 11);
    bench.frames(3);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("studio_loaded_in_background")));
}

}  // namespace
