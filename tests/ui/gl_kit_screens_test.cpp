// Pictures through the real OpenGL back end under Xvfb: the icon sheet and the consent dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/i18n.h"
#include "app/main_layout_gui.h"
#include "consent/privacy_state.h"
#include "gl_screen.h"
#include "support/scoped_env.h"
#include "ui/widget_kit.h"
#include "ui_bench.h"

namespace {

using uitest::GlScreen;
using uitest::UiBench;

// Icons are laid out eight to a row in 230 by 170 cells. Each is drawn at 16, 24 and 32 side by
// side, then at 64 below, with its name.
void drawIconSheet() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1920, 1080));
    ImGui::Begin("IconSheet", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float sizes[] = {16.0f, 24.0f, 32.0f};
    for (int i = 0; i < kIconCount; ++i) {
        // For example, icon 9 lands in column 9 % 8 = 1 and row 9 / 8 = 1, so its cell starts 230
        // across and 170 down.
        const float x = origin.x + static_cast<float>(i % 8) * 230.0f;
        const float y = origin.y + static_cast<float>(i / 8) * 170.0f;
        for (int s = 0; s < 3; ++s) {
            const ImVec2 centre(x + 30.0f + static_cast<float>(s) * 50.0f, y + 40.0f);
            drawIcon(drawList, static_cast<IconId>(i), centre, sizes[s], iconStyleFor(sizes[s], false, false, false));
        }
        const ImVec2 big(x + 80.0f, y + 110.0f);
        drawIcon(drawList, static_cast<IconId>(i), big, 64.0f, iconStyleFor(64.0f, false, false, false));
        drawList->AddText(ImVec2(x + 10.0f, y + 145.0f), IM_COL32(40, 40, 40, 255), iconName(static_cast<IconId>(i)));
    }
    ImGui::End();
}

TEST(GlKitScreens, IconSheet) {
    UiBench bench(drawIconSheet);
    GlScreen screen;
    ASSERT_TRUE(screen.ok()) << "no OpenGL 3.0 window (is DISPLAY set to an X server with GLX?)";
    // One frame fills the draw lists before the screen is read back.
    bench.frame();
    const std::string path = uitest::screenshotPath("icon_sheet");
    ASSERT_TRUE(screen.save(path));
    // A file over 10000 bytes shows the sheet was drawn and not left blank.
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
}

TEST(GlKitScreens, ConsentDialogInEachLanguage) {
    testsupport::TempDir temp;
    // APPDATA points at an empty folder and PrivacyState is reset, so no stored or earlier consent
    // decides what MainLayout shows.
    testsupport::ScopedEnv appData("APPDATA", temp.path().string());
    privacyState() = PrivacyState{};
    UiBench bench(MainLayout);
    GlScreen screen;
    ASSERT_TRUE(screen.ok());
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        bench.frames(3);
        ASSERT_TRUE(screen.save(uitest::screenshotPath("consent_dialog_" + std::to_string(i))));
    }
    // Language 1 is restored because later tests compare its texts.
    setLanguage(1);
}

}  // namespace
