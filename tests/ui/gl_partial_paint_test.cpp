// Painting only what changed, through the real OpenGL back end under Xvfb: after a key typed into the
// MDI line only the line around it is painted again, and the window shows exactly what a whole paint
// of the same frame shows (both through the kept picture: painted straight into the window, edges may
// differ by a step of rounding). A new picture of the 3D view repaints its card although no draw data
// changed; while a job streams, only where the tool was and is and the lines it passed.
#include <gtest/gtest.h>

#include "app/partial_paint_gui.h"
#include "app/render_context_gui.h"
#include "gl_screen.h"
#include "preview/toolpath_scene.h"
#include "studio_fixture.h"

namespace {

using uitest::GlScreen;

const float kClear[4] = {0.965f, 0.97f, 0.98f, 1.0f};

float area(const PaintRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

class GlPartialPaint : public uitest::StudioTest {
protected:
    explicit GlPartialPaint(vgrbl::Options options = uitest::studioMachine()) : StudioTest(std::move(options)) {}
    void SetUp() override {
        ASSERT_TRUE(screen.ok());
        ImGui::GetIO().ConfigInputTextCursorBlink = false;  // the same frame twice draws the same caret
    }
    void TearDown() override {
        ImGui::GetIO().ConfigInputTextCursorBlink = true;
        releasePartialPaint(paint);
    }

    // Paints the bench's last frame partially and returns what the window holds.
    // With `windowKeepsLast`, only what was painted again is copied to the window.
    std::vector<std::uint32_t> paintPartially(const RedrawnTexture& redrawn = RedrawnTexture(), bool windowKeepsLast = false) {
        EXPECT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, false, redrawn, windowKeepsLast));
        return screen.readBack();
    }

    // Paints the bench's last frame whole, the way `paint` paints (into a picture of its own or into the
    // window), and counts the pixels that differ from `partial` in colour.
    std::size_t differingFromAWholePaint(const std::vector<std::uint32_t>& partial) {
        PartialPaint reference;
        reference.intoWindow = paint.intoWindow;  // the window's pixels and a picture's may round edges apart
        EXPECT_TRUE(paintChanged(reference, ImGui::GetDrawData(), kClear, true));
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
    ASSERT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, true));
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
    ASSERT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, true));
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
    paintChanged(paint, ImGui::GetDrawData(), kClear, true);
    bench.frame();
    paintPartially();
    ASSERT_TRUE(paint.lastPainted.empty());
    // The font atlas stands in for a texture whose pixels changed: every window draws with it.
    bench.frame();
    RedrawnTexture fonts;
    fonts.texture = ImGui::GetIO().Fonts->TexID;
    paintPartially(fonts);
    EXPECT_FALSE(paint.lastPainted.empty());
}

// The 3D view shown while a job streams, slowly enough for the tool to move between frames, the
// passed lines drawn over the view's kept picture (as for a large program): frames repaint a small part
// of the view and copy only what they painted to the window, and the window always shows what a whole
// paint of the same frame shows.
class GlViewPartialPaint : public GlPartialPaint {
protected:
    GlViewPartialPaint() : GlPartialPaint(uitest::studioMachine(1.0)) {}
    void SetUp() override {
        GlPartialPaint::SetUp();
        preview::createToolpathScene(false);
    }
    void TearDown() override {
        GlPartialPaint::TearDown();
        preview::destroyToolpathScene();
    }

    // What the frame changed in the view's picture, as the frame loop hands it to the paint.
    RedrawnTexture viewPicture() {
        preview::ToolpathScene& scene = *preview::toolpathScene();
        if (scene.view.pictureVersion == lastVersion) return RedrawnTexture();
        lastVersion = scene.view.pictureVersion;
        return redrawnViewPicture(scene.view);
    }

    unsigned long long lastVersion = 0;
};

TEST_F(GlViewPartialPaint, AStreamingFrameRepaintsOnlyWhereTheViewChanged) {
    std::string rows = "G21 G90\nG0 X0 Y0\nG1 F2000\n";
    for (int row = 0; row < 40; ++row) rows += "G1 X" + std::to_string(row % 2 ? 0 : 12) + " Y" + std::to_string(row) + "\nG1 Y" + std::to_string(row + 1) + "\n";
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openProgramFile(controller, writeProgram("rows.nc", rows), recentFiles()));
    bench.frames(2);
    preview::ToolpathScene& scene = *preview::toolpathScene();
    scene.view.antialiasing = false;
    bench.frames(2);
    ASSERT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, true, viewPicture()));
    const float viewArea = float(scene.view.targetWidth * scene.view.targetHeight);
    ASSERT_GT(viewArea, 100000.0f);

    controller.startJob();
    int smallViewPaints = 0, frames = 0;
    // Until enough frames of the job were seen, however slowly a busy machine draws them.
    for (; frames < 300 && controller.getLinesAcked() < 60 && (smallViewPaints < 12 || controller.getLinesAcked() < 10); ++frames) {
        bench.frame();
        const RedrawnTexture redrawn = viewPicture();
        // The window holds the last frame (a whole paint of the same frame, at times): only the parts are copied.
        const std::vector<std::uint32_t> partial = paintPartially(redrawn, true);
        float partsArea = 0;
        for (const PaintRect& r : redrawn.parts) partsArea += area(r) * viewArea;
        if (redrawn.texture != nullptr && !redrawn.all && partsArea < 0.25f * viewArea) ++smallViewPaints;
        if (frames % 3 == 0) {
            ASSERT_EQ(differingFromAWholePaint(partial), 0u) << "frame " << frames << ", " << controller.getLinesAcked() << " lines";
        }
    }
    ASSERT_TRUE(uitest::savePixels(uitest::screenshotPath("partial_paint_streaming_view"), screen.readBack()));
    EXPECT_GE(smallViewPaints, 10) << "of " << frames << " frames";
    EXPECT_GT(scene.gcodeDrawer.linesOnTop(), 0u) << "lines were passed";
}


// A job of short moves: the queue follows it and scrolls between frames. Its kept pixels move with the
// scroll and only the rows that came into view and the changed cells are painted; the window always
// shows what a whole paint of the same frame shows: while following, while the user scrolls back with
// the wheel, and while a row's menu lies over the queue (then its pixels are not moved).
// Painted into a picture of its own (copied to the window whole, so a stale pixel anywhere shows) and
// straight into the window (which is then the kept picture).
class GlQueuePartialPaint : public GlPartialPaint, public ::testing::WithParamInterface<bool> {
protected:
    GlQueuePartialPaint() : GlPartialPaint(uitest::studioMachine(1.0)) {}
};

TEST_P(GlQueuePartialPaint, AFollowingQueueMovesItsPixelsAndStillMatchesAWholePaint) {
    paint.intoWindow = GetParam();
    std::string program = "%\r\nG21 G90 (short raster moves)\r\nG0 X0 Y0\r\n";
    for (int row = 0; row < 400; ++row) program += "g1x" + std::to_string(row % 2 ? 0 : 1) + ".5 Y" + std::to_string(row / 10) + ". F6000\r\n";
    program += "M30\r\n%\r\n";
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openProgramFile(controller, writeProgram("short_moves.nc", program), recentFiles()));
    bench.frames(2);
    ASSERT_TRUE(paintChanged(paint, ImGui::GetDrawData(), kClear, true));
    controller.startJob();

    const RecordedItem* queue = nullptr;
    int movedFrames = 0, frames = 0;
    float movedArea = 0, paintedArea = 0;
    const auto paintAndCompare = [&](const char* phase) {
        const std::vector<std::uint32_t> partial = paintPartially(RedrawnTexture(), paint.intoWindow);
        if (paint.lastMovedArea > 0) {
            ++movedFrames;
            movedArea += paint.lastMovedArea;
            paintedArea += paint.lastPaintedArea;
        }
        ASSERT_EQ(differingFromAWholePaint(partial), 0u) << phase << ", frame " << frames << ", moved " << paint.lastMovedArea;
    };
    for (; frames < 400 && movedFrames < 15 && controller.getLinesAcked() < 380; ++frames) {
        bench.frame();
        paintAndCompare("following");
        if (HasFatalFailure()) return;
    }
    for (const RecordedItem& item : bench.items()) {
        if (queue == nullptr && item.id.rfind("StudioQueueRow", 0) == 0) queue = &item;
    }
    ASSERT_NE(queue, nullptr);
    ASSERT_GE(movedFrames, 10) << "of " << frames << " frames";
    const ImVec2 inQueue{queue->min.x + 10.0f, queue->min.y};
    EXPECT_LT(paintedArea, 0.6f * movedArea) << "frames that move the queue paint the new rows and changed cells, not the queue: "
                                             << movedFrames << " frames, " << paintedArea / float(movedFrames) << " painted, "
                                             << movedArea / float(movedFrames) << " moved";

    controller.pauseJob();
    for (int turn = 0; turn < 6; ++turn) {
        bench.wheel(inQueue, turn < 3 ? 2.0f : -1.0f);
        paintAndCompare("wheel");
        if (HasFatalFailure()) return;
    }
    bench.rightClickAt(inQueue);
    paintAndCompare("menu opened");
    bench.wheel(inQueue, 1.0f);
    paintAndCompare("menu over the queue");
    EXPECT_EQ(paint.lastMovedArea, 0.0f) << "nothing moves under a menu";
    bench.key(ImGuiKey_Escape);
    paintAndCompare("menu closed");
    controller.stopJob();
    ASSERT_TRUE(uitest::savePixels(uitest::screenshotPath(std::string("partial_paint_following_queue") + (GetParam() ? "_into_window" : "")),
                                   screen.readBack()));
}

INSTANTIATE_TEST_SUITE_P(GlKeptPicture, GlQueuePartialPaint, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IntoTheWindow" : "OfItsOwn"; });

}  // namespace
