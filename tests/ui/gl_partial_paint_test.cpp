// Painting only what changed, through the real OpenGL back end under Xvfb: after a key typed into the
// MDI line only the line around it is painted again, and the window shows exactly what a whole paint
// of the same frame shows (both through the kept picture: painted straight into the window, edges may
// differ by a step of rounding). A new picture of the 3D view repaints its card although no draw data changed.
#include <gtest/gtest.h>

#include "app/partial_paint_gui.h"
#include "gl_screen.h"
#include "studio_fixture.h"

namespace {

using uitest::GlScreen;

const float kClear[4] = {0.965f, 0.97f, 0.98f, 1.0f};

float area(const PaintRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

class GlPartialPaint : public uitest::StudioTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok());
        ImGui::GetIO().ConfigInputTextCursorBlink = false;  // the same frame twice draws the same caret
    }
    void TearDown() override {
        ImGui::GetIO().ConfigInputTextCursorBlink = true;
        releasePartialPaint(paint);
    }

    // Paints the bench's last frame partially and returns what the window holds.
    std::vector<std::uint32_t> paintPartially(ImTextureID redrawn = nullptr) {
        EXPECT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, false, redrawn));
        return screen.readBack();
    }

    // Paints the bench's last frame whole into a picture of its own and counts the pixels that differ
    // from `partial` in colour.
    std::size_t differingFromAWholePaint(const std::vector<std::uint32_t>& partial) {
        PartialPaint reference;
        EXPECT_TRUE(paintChanged(reference, ImGui::GetDrawData(), kClear, true, nullptr));
        const std::vector<std::uint32_t> whole = screen.readBack();
        releasePartialPaint(reference);
        EXPECT_EQ(partial.size(), whole.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < whole.size() && i < partial.size(); ++i) {
            differing += (partial[i] & 0xffffffu) != (whole[i] & 0xffffffu);
        }
        return differing;
    }

    GlScreen screen;
    PartialPaint paint;
};

TEST_F(GlPartialPaint, ATypedKeyRepaintsItsCardAndTheWindowMatchesAWholePaint) {
    bench.frames(2);
    ASSERT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, true, nullptr));
    EXPECT_FLOAT_EQ(area(paint.lastPainted), 1920.0f * 1080.0f);

    bench.click("studio_console_tab");
    bench.frame();
    bench.click("##MDI");
    bench.type("G0 X12");
    bench.frames(2);
    paintPartially();  // the click's focus and the text
    bench.type("5");
    bench.frame();
    const std::vector<std::uint32_t> partial = paintPartially();
    EXPECT_GT(area(paint.lastPainted), 0.0f);
    EXPECT_LT(area(paint.lastPainted), 0.05f * 1920.0f * 1080.0f) << "only around the typed letter, not "
        << paint.lastPainted.x0 << "," << paint.lastPainted.y0 << " .. " << paint.lastPainted.x1 << "," << paint.lastPainted.y1;

    bench.frame();  // the same frame again
    EXPECT_EQ(differingFromAWholePaint(partial), 0u);

    bench.frame();
    paintPartially();
    EXPECT_TRUE(paint.lastPainted.empty()) << "an unchanged frame paints nothing again";
}

// A streaming job changes the header, the progress, the queue's rows and the console from frame to
// frame: painted in parts each frame, the window still shows what a whole paint shows.
TEST_F(GlPartialPaint, WhileAJobStreamsThePartsAddUpToTheWholePicture) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    bench.frames(2);
    ASSERT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, true, nullptr));
    bench.click("StudioStart");
    bench.frame();
    if (bench.has("preflight_continue")) bench.click("preflight_continue");
    for (int frame = 0; frame < 40; ++frame) {
        bench.frame();
        paintPartially();
        if (frame % 8 != 7) continue;
        bench.frame();
        const std::vector<std::uint32_t> again = paintPartially();  // what this frame changed, in parts
        EXPECT_EQ(differingFromAWholePaint(again), 0u) << "frame " << frame;
    }
    EXPECT_GT(controller.getLinesSent(), 0);
}

TEST_F(GlPartialPaint, ARedrawnTextureRepaintsTheWindowsThatShowIt) {
    bench.frames(2);
    paintChanged(paint, ImGui::GetDrawData(), kClear, true, nullptr);
    bench.frame();
    paintPartially();
    ASSERT_TRUE(paint.lastPainted.empty());
    // The font atlas stands in for a texture whose pixels changed: every window draws with it.
    bench.frame();
    paintPartially(ImGui::GetIO().Fonts->TexID);
    EXPECT_FALSE(paint.lastPainted.empty());
}

}  // namespace
