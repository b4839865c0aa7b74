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

}  // namespace
