// Pictures of the Studio screen at each screen size, in English and Japanese, with the fonts built at
// the size's scale as the program builds them: connected, a program loaded and drawn in the 3D view.
#include <gtest/gtest.h>

#include "gl_screen.h"
#include "preview/toolpath_scene.h"
#include "studio_fixture.h"
#include "studio_screen_sizes.h"

namespace {

class GlScreenSizes : public uitest::StudioTest {
protected:
    void TearDown() override { preview::destroyToolpathScene(); }
    uitest::GlScreen screen{3840, 2160};  // outlives the scene, whose OpenGL objects it holds
};

TEST_F(GlScreenSizes, StudioAtEachSizeInEnglishAndJapanese) {
    ASSERT_TRUE(screen.ok());
    preview::createToolpathScene(false);
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    for (const uitest::ScreenSize& size : uitest::kScreenSizes) {
        bench.setDisplay(size.width, size.height, size.contentScale);
        bench.useFontsBuiltAtScale();
        screen.refreshFonts();
        for (const auto& [language, suffix] : {std::pair<Language, const char*>{1, "en"}, {3, "ja"}}) {
            setLanguage(language);
            bench.frames(3);
            const std::string name = std::string("studio_size_") + size.name + "_" + suffix;
            EXPECT_TRUE(screen.save(uitest::screenshotPath(name))) << name;
        }
    }
    setLanguage(1);
}

}  // namespace
