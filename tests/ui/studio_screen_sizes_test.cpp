// The Studio screen on the screens people run it on, from a 1280 x 720 laptop to a doubled 4K desktop:
// every control inside the window, every label fitting, in all five languages.
#include <gtest/gtest.h>

#include "app/interface_scale.h"
#include "studio_fixture.h"
#include "studio_screen_sizes.h"

namespace {

class StudioScreenSizes : public uitest::StudioTest {};

TEST_F(StudioScreenSizes, EveryControlInsideTheWindowAndEveryLabelFits) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    for (const uitest::ScreenSize& screen : uitest::kScreenSizes) {
        bench.setDisplay(screen.width, screen.height, screen.contentScale);
        bench.frames(2);
        SCOPED_TRACE(screen.name);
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
        bench.click("studio_command_table_tab");
    }
}

}  // namespace
