// Pictures of the Studio screen at each screen size, in English and Japanese, with the fonts built at
// the size's scale as the program builds them: connected, a program loaded and drawn in the 3D view.
#include <gtest/gtest.h>

#include "app/ui_preferences.h"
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

// "Interface size" above 100 %: on a 1280 x 720 screen the menu says the window cannot hold it; on a
// 3840 x 2160 screen at content scale 1 it acts. Pictures of the menu open, in English and German.
TEST_F(GlScreenSizes, TheInterfaceSizeMenuSaysWhenTheWindowCannotHoldTheSize) {
    ASSERT_TRUE(screen.ok());
    preview::createToolpathScene(false);
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    const int zoomBefore = uiPreferences().zoomPercent;
    uiPreferences().zoomPercent = 150;
    struct Case {
        const char* name;
        float width, height;
        float scale;
        bool heldBack;
    };
    for (const Case& c : {Case{"1280x720", 1280, 720, 0.66f, true}, Case{"3840x2160", 3840, 2160, 1.5f, false}}) {
        bench.setDisplay(c.width, c.height, 1.0f);
        bench.useFontsBuiltAtScale();
        screen.refreshFonts();
        bench.frames(2);
        EXPECT_FLOAT_EQ(bench.scale(), c.scale) << c.name;
        for (const auto& [language, suffix] : {std::pair<Language, const char*>{1, "en"}, {2, "de"}}) {
            setLanguage(language);
            bench.click("##studio_language");
            bench.frames(3);
            EXPECT_EQ(bench.has("##studio_zoom_held_back"), c.heldBack) << c.name << " " << suffix;
            if (c.heldBack) {
                EXPECT_EQ(label("##studio_zoom_held_back"), formatMessage("app.zoom_held_back", "150 %"));
            }
            const std::string name = std::string("studio_zoom_menu_") + c.name + "_" + suffix;
            EXPECT_TRUE(screen.save(uitest::screenshotPath(name))) << name;
            bench.key(ImGuiKey_Escape);
            bench.frames(2);
        }
    }
    uiPreferences().zoomPercent = zoomBefore;
    setLanguage(1);
}

}  // namespace
