// The 3D view through the real OpenGL back end (Mesa under Xvfb): a known program drawn in the top
// view lands where the projection maths puts it, its rapid is dashed, and the segments a job has
// passed turn to the passed colour. Screenshots of every preset view go to the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grbl/client_test_support.h"
#include "grbl/cnc_controller.h"
#include "preview/gl_api_gui.h"
#include "preview/toolpath_scene.h"
#include "support/gl_window.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::Image;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 500;

// A 40 x 20 mm rectangle at feed, a rapid, a dwell that holds the answers back, and a 10 mm circle.
const std::vector<std::string> kProgram = {
    "G21 G90",          "G0 X10 Y10",       "G1 X50 Y10 F3000", "G1 X50 Y30", "G1 X10 Y30",
    "G1 X10 Y10",       "G0 X70 Y20",       "G4 P600",          "G2 X70 Y20 I5 J0", "G0 X0 Y0",
};
constexpr int kLinesBeforeDwell = 7;

std::string screenshotDir() {
    const std::string dir = std::string(BROVANE_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

// Dark grey to black: the normal colour after smoothing, not the coloured markers.
bool isInk(const uint8_t* p) {
    const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
    return high < 110 && high - low < 40;
}

// The passed colour (0.851 grey) after smoothing over white: light grey, never black.
bool isPassedGrey(const uint8_t* p) {
    const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
    return low >= 200 && high <= 240 && high - low < 8;
}

// Whether any pixel within `reach` of (x, y) passes the test.
template <typename Test>
bool near(const Image& image, double x, double y, int reach, Test test) {
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
            if (px >= 0 && py >= 0 && px < image.width && py < image.height && test(image.at(px, py))) return true;
        }
    }
    return false;
}

// Rows (or columns) holding a run of ink at least minRun long, averaged per group of neighbours:
// the positions of the rectangle's horizontal (or vertical) edges.
std::vector<double> longRunLines(const Image& image, bool rows, int minRun) {
    const int outer = rows ? image.height : image.width, inner = rows ? image.width : image.height;
    std::vector<double> found;
    std::vector<int> group;
    auto close = [&] {
        if (group.empty()) return;
        double sum = 0;
        for (const int g : group) sum += g;
        found.push_back(sum / double(group.size()));
        group.clear();
    };
    for (int o = 0; o < outer; ++o) {
        int run = 0, longest = 0;
        for (int i = 0; i < inner; ++i) {
            const bool ink = isInk(rows ? image.at(i, o) : image.at(o, i));
            run = ink ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= minRun) {
            if (!group.empty() && group.back() != o - 1) close();
            group.push_back(o);
        }
    }
    close();
    return found;
}

class ToolpathViewGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.ok()) << "no OpenGL 3.0 context (is DISPLAY an X server with GLX?)";
        ASSERT_NE(preview::glApi(), nullptr);
        path = (std::filesystem::temp_directory_path() / "brovane-preview-gl.nc").string();
        std::ofstream out(path);
        for (const std::string& line : kProgram) out << line << "\n";
        out.close();
        ASSERT_TRUE(client.loadProgram(path));
        preview::followClient(scene, client);
    }
    void TearDown() override {
        scene.view.release();
        std::filesystem::remove(path);
    }

    Image render(double now = 0) {
        EXPECT_TRUE(scene.view.renderTarget(kWidth, kHeight, now));
        preview::glApi()->bindFramebuffer(GL_FRAMEBUFFER, scene.view.framebuffer);
        Image image = testsupport::readFramebuffer(kWidth, kHeight);
        preview::glApi()->bindFramebuffer(GL_FRAMEBUFFER, 0);
        return image;
    }

    preview::PixelPoint pixelOf(float x, float y) const {
        return preview::projectToPixel(scene.view.projection, scene.view.view, {x, y, 0}, kWidth, kHeight);
    }

    testsupport::GlWindow window;
    CncController client{WorkerTiming{0ms, 20ms, 5ms}};
    preview::ToolpathScene scene;
    std::string path;
};

TEST_F(ToolpathViewGl, TopViewPutsTheRectangleWhereTheProjectionSays) {
    render();  // the first frame sizes the target; fit again to its proportions, as the fit button does
    scene.view.fitTo(&scene.gcodeDrawer);
    const Image image = render();
    ASSERT_TRUE(image.save(screenshotDir() + "/preview_top.png"));
    EXPECT_EQ(scene.view.vertexCount, int(scene.gcodeDrawer.vertexCount() + scene.originDrawer.vertexCount() +
                                          scene.toolDrawer.vertexCount()));

    const preview::PixelPoint low = pixelOf(10, 10), high = pixelOf(50, 30);
    ASSERT_TRUE(low.visible && high.visible);
    const int minRun = int((high.x - low.x) * 0.8);
    const std::vector<double> rows = longRunLines(image, true, minRun);
    const std::vector<double> columns = longRunLines(image, false, int((low.y - high.y) * 0.8));
    ASSERT_EQ(rows.size(), 2u) << "horizontal edges";
    ASSERT_EQ(columns.size(), 2u) << "vertical edges";
    // Machine +Y is up on the screen: the Y 30 edge is the upper row.
    EXPECT_NEAR(rows[0], high.y, 2.0);
    EXPECT_NEAR(rows[1], low.y, 2.0);
    EXPECT_NEAR(columns[0], low.x, 2.0);
    EXPECT_NEAR(columns[1], high.x, 2.0);
    for (const auto& corner : {pixelOf(10, 10), pixelOf(50, 10), pixelOf(50, 30), pixelOf(10, 30)}) {
        EXPECT_TRUE(near(image, corner.x, corner.y, 1, isInk)) << corner.x << ", " << corner.y;
    }

    // The rapid from (10, 10) to (70, 20) is dashed: along it, drawn and empty stretches alternate.
    const preview::PixelPoint from = pixelOf(10, 10), to = pixelOf(70, 20);
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    int inked = 0, samples = 0, changes = 0;
    bool last = false;
    for (double d = 8; d < length - 8; d += 1.0) {
        const double x = from.x + (to.x - from.x) * d / length, y = from.y + (to.y - from.y) * d / length;
        const bool ink = near(image, x, y, 1, isInk);
        if (samples > 0 && ink != last) ++changes;
        last = ink;
        inked += ink;
        ++samples;
    }
    EXPECT_GE(changes, 2 * int(length / 4 / 3.14159 / 2));  // about one dash per 4 pi pixels
    EXPECT_GT(inked, samples / 4);
    EXPECT_LT(inked, samples * 3 / 4);

    // The 10 mm circle around (75, 20) is drawn solid in the normal colour.
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265 / 4;
        const preview::PixelPoint p = pixelOf(float(75 + 5 * std::cos(a)), float(20 + 5 * std::sin(a)));
        EXPECT_TRUE(near(image, p.x, p.y, 1, isInk)) << "circle at " << k * 45 << " degrees";
    }
}

TEST_F(ToolpathViewGl, PassedSegmentsTurnGreyWhileTheJobRuns) {
    vgrbl::Options options;
    options.timeScale = 20;
    options.bootDelay = 10ms;
    vgrbl::VirtualGrbl machine(options);
    ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
    client.startJob();
    // The dwell holds the answers back: the rectangle and the rapid are answered, the circle is not,
    // and the tool waits at the end of the rapid.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const StatusReport status = client.statusSnapshot();
            return client.getLinesAcked() == kLinesBeforeDwell && status.workPos[0] == 70 && status.workPos[1] == 20;
        },
        20s));
    preview::followClient(scene, client);
    render();
    scene.view.fitTo(&scene.gcodeDrawer);
    const Image image = render();
    ASSERT_TRUE(image.save(screenshotDir() + "/preview_top_half_done.png"));
    client.softReset();

    // The rectangle's edges are in the passed colour; the rapid the tool is on and the circle are not.
    const float edges[][2] = {{30, 10}, {50, 20}, {30, 30}, {10, 20}, {20, 10}, {40, 30}};
    for (const auto& e : edges) {
        const preview::PixelPoint p = pixelOf(e[0], e[1]);
        EXPECT_TRUE(near(image, p.x, p.y, 1, isPassedGrey)) << e[0] << ", " << e[1];
        EXPECT_FALSE(near(image, p.x, p.y, 1, isInk)) << e[0] << ", " << e[1];
    }
    const preview::PixelPoint circle = pixelOf(80, 20);
    EXPECT_TRUE(near(image, circle.x, circle.y, 1, isInk));
    EXPECT_EQ(scene.toolDrawer.position.x, 70);
}

TEST_F(ToolpathViewGl, EveryPresetViewIsSavedAndShowsTheProgram) {
    render();
    scene.view.fitTo(&scene.gcodeDrawer);
    scene.view.camera.showIsometric(0);  // start the turns from an oblique view
    render(1.0);
    const struct {
        const char* name;
        void (preview::ViewCamera::*preset)(double);
        bool perspective;
    } presets[] = {
        {"top", &preview::ViewCamera::showTop, true},
        {"front", &preview::ViewCamera::showFront, true},
        {"left", &preview::ViewCamera::showLeft, true},
        {"isometric", &preview::ViewCamera::showIsometric, true},
        {"isometric_orthographic", &preview::ViewCamera::showIsometric, false},
        {"top_orthographic", &preview::ViewCamera::showTop, false},
    };
    double now = 2;
    for (const auto& p : presets) {
        SCOPED_TRACE(p.name);
        scene.view.setPerspective(p.perspective);
        (scene.view.camera.*p.preset)(now);
        render(now + 0.1);  // mid-transition
        now += 1;
        const Image image = render(now);
        EXPECT_FALSE(scene.view.camera.animating);
        ASSERT_TRUE(image.save(screenshotDir() + "/preview_" + p.name + ".png"));
        int ink = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) ink += isInk(image.at(x, y));
        }
        EXPECT_GT(ink, 200);
    }
}

// A target resized between frames is made again at the new size in the same frame.
TEST_F(ToolpathViewGl, ResizingRemakesTheTargetInTheSameFrame) {
    render();
    const unsigned int firstTexture = scene.view.colourTexture;
    ASSERT_NE(firstTexture, 0u);
    EXPECT_TRUE(scene.view.renderTarget(300, 200, 0));
    EXPECT_EQ(scene.view.targetWidth, 300);
    EXPECT_EQ(scene.view.targetHeight, 200);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, scene.view.colourTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 300);
    // Under 8 pixels nothing is drawn, and that is no failure.
    EXPECT_TRUE(scene.view.renderTarget(7, 200, 0));
    EXPECT_EQ(scene.view.targetWidth, 300);
}

// The target keeps its picture while nothing changes; a moved tool draws it again where the tool was
// and is, a moved camera all of it.
TEST_F(ToolpathViewGl, AnUnchangedSceneIsNotDrawnAgain) {
    render();
    auto paintRed = [&] {
        preview::glApi()->bindFramebuffer(GL_FRAMEBUFFER, scene.view.framebuffer);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        preview::glApi()->bindFramebuffer(GL_FRAMEBUFFER, 0);
    };
    auto cornerIsRed = [](const Image& image) { return image.at(0, 0)[0] == 255 && image.at(0, 0)[1] == 0; };
    paintRed();
    EXPECT_TRUE(cornerIsRed(render()));
    // New content is drawn at once, or a few draw times later when drawing is slow.
    scene.toolDrawer.setPosition({1, 1, 0});
    const unsigned long long version = scene.view.pictureVersion;
    Image moved;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        moved = render();
        return scene.view.pictureVersion != version;
    }));
    EXPECT_TRUE(cornerIsRed(moved)) << "far from the tool nothing is copied again";
    size_t redrawn = 0;
    for (size_t i = 0; i < moved.rgba.size(); i += 4) redrawn += moved.rgba[i] != 255 || moved.rgba[i + 1] != 0;
    EXPECT_GT(redrawn, 100u) << "around the tool";
    EXPECT_LT(redrawn, moved.rgba.size() / 4 / 4);
    paintRed();
    scene.view.camera.azimuth = 10;
    EXPECT_FALSE(cornerIsRed(render()));
    paintRed();
    scene.originDrawer.visible = false;
    EXPECT_FALSE(cornerIsRed(render()));
}

}  // namespace
