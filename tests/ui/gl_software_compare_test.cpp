// The same frame painted by the OpenGL back end (under Xvfb) and by the processor rasteriser of the
// software renderer mode: at most 2 % of the pixels may differ by more than a small tolerance. Both
// pictures are kept as screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/software_renderer_gui.h"
#include "consent/privacy_state.h"
#include "gl_screen.h"
#include "studio_fixture.h"
#include "support/scoped_env.h"

namespace {

using uitest::GlScreen;
using uitest::UiBench;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTolerance = 16;  // per channel, of 255
constexpr double kMostDifferingShare = 0.02;
constexpr std::uint32_t kClearColor = 0xFFFAF7F6u;  // the window background, R,G,B,A bytes

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return largest;
}

// Paints the bench's last frame with OpenGL and then, drawn once more for the processor's copy of the font
// texture, in software; saves both and returns the share of pixels that differ beyond the tolerance.
double differingShare(UiBench& bench, GlScreen& screen, const std::string& name) {
    const std::vector<std::uint32_t> opengl = screen.pixels();
    const ImTextureID openglTexture = ImGui::GetIO().Fonts->TexID;
    initSoftwareRenderer();
    bench.frame();
    std::vector<std::uint32_t> software(static_cast<std::size_t>(kWidth) * kHeight, kClearColor);
    paintSoftware(*ImGui::GetDrawData(), software.data(), kWidth, kHeight, SoftwareOptions{});
    shutdownSoftwareRenderer();
    ImGui::GetIO().Fonts->SetTexID(openglTexture);
    EXPECT_TRUE(uitest::savePixels(uitest::screenshotPath(name + "_opengl"), opengl));
    EXPECT_TRUE(uitest::savePixels(uitest::screenshotPath(name + "_software"), software));
    if (opengl.size() != software.size()) return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < software.size(); ++i) differing += channelDistance(opengl[i], software[i]) > kTolerance;
    const double share = static_cast<double>(differing) / static_cast<double>(software.size());
    std::printf("%s: %.3f %% of the pixels differ by more than %d\n", name.c_str(), 100.0 * share, kTolerance);
    return share;
}

TEST(GlSoftwareCompare, ConsentDialog) {
    testsupport::TempDir temp;
    testsupport::ScopedEnv appData("APPDATA", temp.path().string());
    privacyState() = PrivacyState{};
    UiBench bench(MainLayout);
    GlScreen screen;
    ASSERT_TRUE(screen.ok()) << "no OpenGL 3.0 window (is DISPLAY set to an X server with GLX?)";
    bench.frames(3);
    EXPECT_LE(differingShare(bench, screen, "compare_consent"), kMostDifferingShare);
}

class GlSoftwareCompareStudio : public uitest::StudioTest {};

TEST_F(GlSoftwareCompareStudio, ConnectedWithAProgram) {
    GlScreen screen;
    ASSERT_TRUE(screen.ok());
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    bench.frames(3);
    EXPECT_LE(differingShare(bench, screen, "compare_studio"), kMostDifferingShare);
}

}  // namespace
