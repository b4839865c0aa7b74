// The 3D view's kept picture through the real OpenGL back end (Mesa under Xvfb): while a job passes
// segments and the tool moves, the pictures built from the kept one (newly passed lines drawn over it,
// the tool over a copy) are pixel for pixel what drawing the whole scene again gives, also where
// later segments cross passed ones and after a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "grbl/cnc_controller.h"
#include "preview/gl_api_gui.h"
#include "preview/toolpath_scene.h"
#include "support/gl_window.h"
#include "support/wait_until.h"

using namespace std::chrono_literals;
using testsupport::Image;
using DrawKind = preview::ToolpathView::DrawKind;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Rows along X, then columns along Y crossing them, with a rapid between: later lines cross passed ones;
// then short moves, merged into runs, back across all of it.
std::string writeProgram() {
    const std::string path = (std::filesystem::temp_directory_path() / "brovane-kept-picture.nc").string();
    std::ofstream out(path);
    out << "G21 G90\nG0 X0 Y0\nG1 F3000\n";
    for (int row = 0; row < 12; ++row) out << "G1 X" << (row % 2 ? 0 : 60) << " Y" << row * 3 << "\nG1 Y" << row * 3 + 3 << "\n";
    out << "G0 X2 Y0\n";
    for (int column = 0; column < 15; ++column) out << "G1 X" << 2 + column * 4 << " Y" << (column % 2 ? 0 : 36) << "\nG1 X" << 4 + column * 4 << "\n";
    // 0.1 mm moves back across everything: merged into runs whose members pass one by one.
    for (int step = 1; step <= 400; ++step) out << "G1 X" << 62 - step * 0.15 << " Y" << 18 + (step % 2) * 0.05 << "\n";
    return path;
}

class KeptPictureGl : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.ok()) << "no OpenGL 3.0 context (is DISPLAY an X server with GLX?)";
        ASSERT_NE(preview::glApi(), nullptr);
        path = writeProgram();
        ASSERT_TRUE(client.loadProgram(path));
        scene.view.antialiasing = GetParam();
        scene.view.coarse = nullptr;  // quick changes of a slow view on a busy machine would draw the reduced detail
        preview::followClient(scene, client);
        render();
        scene.view.fitTo(&scene.gcodeDrawer);
    }
    void TearDown() override {
        scene.view.release();
        std::filesystem::remove(path);
    }

    // Draws until the view has taken every change: a slow draw (a sanitizer build on a busy machine)
    // holds the next progress redraw back for a while, and the picture would still be the last one.
    Image render() {
        const auto changesPending = [&] {
            for (const preview::ShaderDrawable* drawable : scene.view.drawables) {
                if (drawable->visible && drawable->needsUpload) return true;
            }
            return false;
        };
        EXPECT_TRUE(testsupport::waitUntil([&] {
            EXPECT_TRUE(scene.view.renderTarget(kWidth, kHeight, 0));
            return !changesPending();
        }, 10s)) << "the view never drew the change";
        preview::glApi()->bindFramebuffer(GL_FRAMEBUFFER, scene.view.framebuffer);
        Image image = testsupport::readFramebuffer(kWidth, kHeight);
        preview::glApi()->bindFramebuffer(GL_FRAMEBUFFER, 0);
        return image;
    }

    // The same scene drawn whole: a passing change of the background makes the view draw everything.
    Image renderWhole() {
        scene.view.clearColour[0] = 0.5f;
        render();
        scene.view.clearColour[0] = 1.0f;
        Image image = render();
        EXPECT_EQ(scene.view.lastDraw, DrawKind::Whole);
        return image;
    }

    // The job has answered `lines` lines and the tool stands at (x, y).
    void progress(int lines, float x, float y) {
        {
            std::lock_guard<std::mutex> lock(client.stateMutex);
            client.linesAcked = lines;
            client.workPos = {x, y, 0};
        }
        preview::followClient(scene, client);
    }

    static size_t differing(const Image& a, const Image& b) {
        size_t count = 0;
        for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4) {
            count += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
        }
        return count + (a.rgba.size() != b.rgba.size() ? 1 : 0);
    }

    testsupport::GlWindow window;
    CncController client{WorkerTiming{0ms, 20ms, 5ms}};
    preview::ToolpathScene scene;
    std::string path;
};

TEST_P(KeptPictureGl, PicturesFromTheKeptOneMatchAWholeRedraw) {
    const bool smoothed = GetParam();
    render();
    // (answered lines, tool X, tool Y): through the rows, the rapid, the crossing columns, then a
    // restart from the beginning (every passed mark goes) and on again.
    const struct Step {
        int lines;
        float x, y;
    } steps[] = {{5, 60, 3}, {9, 30, 6}, {14, 0, 12}, {27, 0, 36}, {30, 4, 36}, {41, 18, 0}, {52, 40, 10},
                 {63, 60.35f, 18.05f}, {64, 60.2f, 18}, {65, 60.05f, 18.05f}, {90, 56.3f, 18}, {91, 56.15f, 18.05f},
                 {200, 39.8f, 18.05f}, {3, 0, 0}, {8, 60, 6}};
    int passedDraws = 0;
    for (const Step& step : steps) {
        progress(step.lines, step.x, step.y);
        const Image kept = render();
        passedDraws += scene.view.lastDraw == DrawKind::Passed ? 1 : 0;
        const Image whole = renderWhole();
        EXPECT_EQ(differing(kept, whole), 0u) << "after " << step.lines << " lines";
        if (step.lines == 41) {
            kept.save(std::string(BROVANE_BINARY_DIR) + "/screenshots/preview_kept_picture" + (smoothed ? "_smoothed" : "") + ".png");
        }
    }
    if (smoothed) {
        EXPECT_EQ(passedDraws, 0) << "smoothed edges would blend over the old colour: drawn whole instead";
    } else {
        EXPECT_GE(passedDraws, 13) << "the passed lines were drawn over the kept picture (all but the restart)";
    }

    // Only the tool moved: the kept picture is copied and the tool drawn over it.
    progress(41, 18, 0);
    render();
    progress(41, 18.5f, 0);
    const Image toolMoved = render();
    EXPECT_EQ(scene.view.lastDraw, DrawKind::Overlays);
    EXPECT_EQ(differing(toolMoved, renderWhole()), 0u);
}

// Pixels that differ between two pictures outside the parts the view named as changed (none when it
// named all of the picture).
size_t changedOutside(const Image& before, const Image& after, const preview::PictureDamage& damage) {
    if (damage.all) return 0;
    size_t count = 0;
    for (int y = 0; y < after.height; ++y) {
        const int row = after.height - 1 - y;  // the view counts rows from the bottom
        for (int x = 0; x < after.width; ++x) {
            const uint8_t *a = before.at(x, y), *b = after.at(x, y);
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
            bool inside = false;
            for (const PaintRect& r : damage.parts.rects()) inside = inside || (x >= r.x0 && x < r.x1 && row >= r.y0 && row < r.y1);
            count += inside ? 0 : 1;
        }
    }
    return count;
}

// While a job passes lines and the tool moves, the view names only the parts of its picture that
// changed, and every changed pixel lies in them; any other change of the view names all of it.
TEST_P(KeptPictureGl, NamesWhereItsPictureChanged) {
    Image last = render();
    scene.view.takeDamage();
    const float area = float(kWidth * kHeight);
    int partial = 0;
    for (int lines = 5; lines <= 90; lines += 5) {
        progress(lines, 60.0f - float(lines) * 0.5f, float(lines % 36));
        const Image now = render();
        const preview::PictureDamage damage = scene.view.takeDamage();
        EXPECT_EQ(changedOutside(last, now, damage), 0u) << "after " << lines << " lines";
        if (!damage.all && damage.parts.area() < 0.25f * area) ++partial;
        last = now;
    }
    EXPECT_GE(partial, GetParam() ? 0 : 15) << "passed lines and the tool name small parts";
    progress(90, 10, 10);
    render();
    const preview::PictureDamage toolMoved = scene.view.takeDamage();
    EXPECT_FALSE(toolMoved.all);
    EXPECT_LT(toolMoved.parts.area(), 0.1f * area) << "the tool's old and new place";

    // Each change but the job's: all of the picture.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"the camera turned", [&] { scene.view.camera.azimuth += 10; }},
        {"the background colour", [&] { scene.view.clearColour[1] = 0.9f; }},
        {"smoothing switched", [&] { scene.view.antialiasing = !scene.view.antialiasing; }},
        {"a new program", [&] { scene.gcodeDrawer.requestRebuild(); scene.gcodeDrawer.needsUpload = true; }},
        {"the height map hidden", [&] { scene.heightMapDrawer.visible = false; }},
        {"a restart from the first line", [&] { progress(2, 0, 0); }},
    };
    for (const auto& c : changes) {
        c.change();
        render();
        EXPECT_TRUE(scene.view.takeDamage().all) << c.what;
    }
    ASSERT_TRUE(scene.view.renderTarget(kWidth + 40, kHeight, 0));
    EXPECT_TRUE(scene.view.takeDamage().all) << "a new size";
}

INSTANTIATE_TEST_SUITE_P(Smoothing, KeptPictureGl, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Smoothed" : "Unsmoothed"; });

}  // namespace
