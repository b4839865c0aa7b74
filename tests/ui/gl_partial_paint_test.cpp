// Painting only what changed, through the real OpenGL back end under Xvfb: after a key typed into the
// MDI line only the card around it is painted again, and the window shows exactly what a whole paint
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
    EXPECT_LT(area(paint.lastPainted), 0.4f * 1920.0f * 1080.0f) << "only the card with the MDI line";

    bench.frame();  // the same frame again, painted whole into a picture of its own
    PartialPaint reference;
    ASSERT_TRUE(paintChanged(reference, ImGui::GetDrawData(), kClear, true, nullptr));
    const std::vector<std::uint32_t> whole = screen.readBack();
    releasePartialPaint(reference);
    ASSERT_EQ(partial.size(), whole.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += (partial[i] & 0xffffffu) != (whole[i] & 0xffffffu);
    EXPECT_EQ(differing, 0u);

    bench.frame();
    paintPartially();
    EXPECT_TRUE(paint.lastPainted.empty()) << "an unchanged frame paints nothing again";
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
