// The Studio screen on the screens people run it on, from a 1280 x 720 laptop to a doubled 4K desktop:
// every control inside the window, every label fitting, in all five languages.
#include <gtest/gtest.h>

#include "app/data_directory.h"
#include "app/interface_scale.h"
#include "app/key_value_file.h"
#include "app/ui_preferences.h"
#include "studio_fixture.h"
#include "studio_screen_sizes.h"

namespace {

// The destructor puts the zoom back to kZoomDefault, so a zoom picked in the second test does not
// carry into later tests.
class StudioScreenSizes : public uitest::StudioTest {
protected:
    ~StudioScreenSizes() override { uiPreferences().zoomPercent = kZoomDefault; }
};

TEST_F(StudioScreenSizes, EveryControlInsideTheWindowAndEveryLabelFits) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    // Each size is checked in turn. Two frames let the layout settle at the new display before
    // anything is read, and SCOPED_TRACE names the size in any failure.
    for (const uitest::ScreenSize& screen : uitest::kScreenSizes) {
        bench.setDisplay(screen.width, screen.height, screen.contentScale);
        bench.frames(2);
        SCOPED_TRACE(screen.name);
        // The scale comes from the table: for example, 1280x720 at content scale 1 must give 0.66,
        // and the doubled 4K entry must give 2.0.
        EXPECT_FLOAT_EQ(bench.scale(), screen.scale);
        EXPECT_GE(ImGui::GetFontSize(), kSmallestTextPixels) << "the smallest text";
        // The job's buttons and the machine's are there and can be clicked.
        for (const char* id : {"StudioStart", "studio_pause_resume", "studio_stop", "studio_home", "studio_reset",
                               "##StudioJogZPlus", "##StudioJogXPlusYMinus"}) {
            EXPECT_TRUE(bench.has(id)) << id;
        }
        uitest::expectLayoutFitsInEachLanguage(bench, "queue", true);
        bench.click("studio_console_tab");
        uitest::expectLayoutFitsInEachLanguage(bench, "console", true);
        // Going back to the command table means the next size's first check sees the queue again.
        bench.click("studio_command_table_tab");
    }
}

TEST_F(StudioScreenSizes, TheZoomSettingIsKeptAndTheScreenStillFits) {
    bench.setDisplay(2560, 1440);
    bench.frames(2);
    EXPECT_FLOAT_EQ(bench.scale(), 1.0f);
    bench.click("##studio_language");
    bench.pickCombo("##studio_zoom", "150 %");
    EXPECT_EQ(uiPreferences().zoomPercent, 150);
    EXPECT_EQ(readKeyValueFile(uiPreferencesPath()).at("interface_zoom"), "150");
    bench.frames(2);
    // 150 % is asked for, but 2560x1440 only allows 1.33, so the scale stops there and the menu
    // shows the 133 % actually used.
    EXPECT_FLOAT_EQ(bench.scale(), 1.33f) << "as large as the window allows";
    EXPECT_TRUE(bench.findLabel("Now: 133 %") != nullptr);
    uitest::expectLayoutFitsInEachLanguage(bench, "zoom menu at 150 %", true);
    bench.key(ImGuiKey_Escape);

    bench.setDisplay(1920, 1080);
    bench.frames(2);
    // On 1920x1080 the same 150 % gives 1.0.
    EXPECT_FLOAT_EQ(bench.scale(), 1.0f) << "no larger than the design fits";
    bench.click("##studio_language");
    bench.pickCombo("##studio_zoom", "80 %");
    bench.frames(2);
    EXPECT_FLOAT_EQ(bench.scale(), 0.8f);
    uitest::expectLayoutFitsInEachLanguage(bench, "zoom menu at 80 %", true);
}

}  // namespace
