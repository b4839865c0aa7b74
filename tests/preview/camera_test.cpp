// The 3D view's camera: start-up view, preset transitions, mouse orbit, pan and zoom, fitting, and the
// projection of scene points onto the target.
#include "preview/view_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "preview/gcode_drawer.h"

namespace {

using preview::CanvasMouse;
using preview::PixelPoint;
using preview::ViewCamera;

constexpr int kWidth = 800;
constexpr int kHeight = 400;

PixelPoint pixelOf(ViewCamera& camera, Vec3f point, int w = kWidth, int h = kHeight) {
    const preview::Mat4 projection = camera.projection(w, h);
    return preview::projectToPixel(projection, camera.view(), point, w, h);
}

CanvasMouse canvas() {
    CanvasMouse mouse;
    mouse.canvasSize[0] = kWidth;
    mouse.canvasSize[1] = kHeight;
    return mouse;
}

// A drawer over a toolpath of the given program, built without budget.
struct DrawnProgram {
    explicit DrawnProgram(const std::vector<std::string>& lines) {
        toolpath.build(lines, 0.1);
        drawer.toolpath = &toolpath;
    }
    Toolpath toolpath;
    preview::GcodeDrawer drawer;
};

TEST(ViewCamera, StartsLookingStraightDownInPerspective) {
    ViewCamera camera;
    EXPECT_EQ(camera.elevation, 90);
    EXPECT_EQ(camera.azimuth, 0);
    EXPECT_TRUE(camera.perspective);
    EXPECT_EQ(camera.distance, 100);
    EXPECT_EQ(camera.zoom, 1);
    // Machine +X is to the right and +Y up on the screen; the origin is in the middle.
    const PixelPoint origin = pixelOf(camera, {0, 0, 0});
    const PixelPoint right = pixelOf(camera, {10, 0, 0});
    const PixelPoint away = pixelOf(camera, {0, 10, 0});
    EXPECT_NEAR(origin.x, kWidth / 2.0, 1e-3);
    EXPECT_NEAR(origin.y, kHeight / 2.0, 1e-3);
    EXPECT_GT(right.x, origin.x + 10);
    EXPECT_NEAR(right.y, origin.y, 1e-3);
    EXPECT_LT(away.y, origin.y - 10);
    EXPECT_NEAR(away.x, origin.x, 1e-3);
    // Vertical field of view 2 atan(0.25): at distance 100 the view is 50 mm high.
    EXPECT_NEAR(away.y, kHeight / 2.0 - 10.0 / 50.0 * kHeight, 1e-2);
}

TEST(ViewCamera, PresetsTakeTheShortWayRound) {
    struct Case {
        const char* name;
        void (ViewCamera::*preset)(double);
        float fromAzimuth;
        float elevation, azimuth;
    };
    const Case cases[] = {
        {"top from 200", &ViewCamera::showTop, 200, 90, 360},
        {"top from 100", &ViewCamera::showTop, 100, 90, 0},
        {"front from 350", &ViewCamera::showFront, 350, 0, 360},
        {"left from 300", &ViewCamera::showLeft, 300, 0, 450},
        {"left from 200", &ViewCamera::showLeft, 200, 0, 90},
        {"isometric from 181", &ViewCamera::showIsometric, 181, 45, 405},
        {"isometric from 180", &ViewCamera::showIsometric, 180, 45, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewCamera camera;
        camera.elevation = 30;
        camera.azimuth = c.fromAzimuth;
        (camera.*c.preset)(10.0);
        EXPECT_TRUE(camera.animating);
        // Exponential ease-out: after 0.1 s, 1 - 2^-5 of the way.
        camera.advance(10.1);
        const double k = 1 - std::pow(2.0, -5.0);
        EXPECT_NEAR(camera.azimuth, c.fromAzimuth + (c.azimuth - c.fromAzimuth) * k, 1e-3);
        EXPECT_NEAR(camera.elevation, 30 + (c.elevation - 30) * k, 1e-3);
        camera.advance(10.25);
        EXPECT_FALSE(camera.animating);
        EXPECT_EQ(camera.azimuth, c.azimuth);
        EXPECT_EQ(camera.elevation, c.elevation);
    }
}

TEST(ViewCamera, OrbitWrapsAzimuthClampsElevationAndStopsATransition) {
    ViewCamera camera;
    camera.showIsometric(0);
    CanvasMouse press = canvas();
    press.activated = press.active = press.leftDown = true;
    camera.handleMouse(press);
    EXPECT_FALSE(camera.animating);

    CanvasMouse drag = canvas();
    drag.active = drag.leftDown = true;
    drag.dragLeft[0] = 20;    // azimuth 0 - 10: wraps to 350
    drag.dragLeft[1] = 100;   // elevation 90 + 50: clamped
    camera.handleMouse(drag);
    EXPECT_FLOAT_EQ(camera.azimuth, 350);
    EXPECT_FLOAT_EQ(camera.elevation, 90);
    drag.dragLeft[1] = -500;
    camera.handleMouse(drag);
    EXPECT_FLOAT_EQ(camera.elevation, -90);

    // The middle button orbits with its own drag; with Shift the left button pans instead.
    CanvasMouse middle = canvas();
    middle.active = middle.middleDown = true;
    middle.dragMiddle[0] = -40;
    camera.handleMouse(middle);
    EXPECT_FLOAT_EQ(camera.azimuth, 20);
    CanvasMouse shifted = canvas();
    shifted.active = shifted.leftDown = shifted.shift = true;
    shifted.dragLeft[0] = 80;
    shifted.dragLeft[1] = 40;
    camera.handleMouse(shifted);
    EXPECT_FLOAT_EQ(camera.azimuth, 20);
    EXPECT_FLOAT_EQ(camera.pan[0], -0.1f);
    EXPECT_FLOAT_EQ(camera.pan[1], 0.1f);
}

// At exactly +-90 degrees the picture turns with the azimuth instead of flipping.
TEST(ViewCamera, StraightUpOrDownTheAzimuthTurnsThePicture) {
    struct Case {
        float elevation, azimuth;
        int awayDx, awayDy;  // screen direction of machine +Y from the origin (sign only)
    };
    const Case cases[] = {
        {90, 0, 0, -1},   // top view: +Y up
        {90, 90, 1, 0},   // turned a quarter: +Y to the right
        {90, 180, 0, 1},
        {-90, 0, 0, 1},   // from below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elevation << " / " << c.azimuth);
        ViewCamera camera;
        camera.elevation = c.elevation;
        camera.azimuth = c.azimuth;
        const PixelPoint origin = pixelOf(camera, {0, 0, 0});
        const PixelPoint away = pixelOf(camera, {0, 10, 0});
        auto sign = [](double v) { return v > 1e-3 ? 1 : v < -1e-3 ? -1 : 0; };
        EXPECT_EQ(sign(away.x - origin.x), c.awayDx);
        EXPECT_EQ(sign(away.y - origin.y), c.awayDy);
    }
}

TEST(ViewCamera, WheelZoomStopsAtItsBoundsAndKeepsTheCursorPoint) {
    ViewCamera camera;
    CanvasMouse wheel = canvas();
    wheel.hovered = true;
    wheel.mouse[0] = kWidth * 0.75f;
    wheel.mouse[1] = kHeight * 0.5f;
    wheel.wheel = -1;
    for (int i = 0; i < 100; ++i) camera.handleMouse(wheel);
    EXPECT_LE(camera.zoom, 0.1);
    EXPECT_GT(camera.zoom, 0.1 / 1.1);  // the last step crosses the bound once
    wheel.wheel = 1;
    for (int i = 0; i < 100; ++i) camera.handleMouse(wheel);
    EXPECT_GE(camera.zoom, 10);
    EXPECT_LT(camera.zoom, 11);

    // One step in keeps a point under the cursor roughly in place.
    ViewCamera fresh;
    const Vec3f underCursor{25, 0, 0};  // 3/4 across: at distance 100 the view is 100 mm wide
    const PixelPoint before = pixelOf(fresh, underCursor);
    EXPECT_NEAR(before.x, kWidth * 0.75, 0.5);
    fresh.handleMouse(wheel);
    EXPECT_NEAR(pixelOf(fresh, underCursor).x, before.x, 0.5);

    // Horizontal wheel pans; a canvas not hovered ignores the wheel.
    CanvasMouse sideways = canvas();
    sideways.hovered = true;
    sideways.wheelH = 40;
    ViewCamera panned;
    panned.handleMouse(sideways);
    EXPECT_FLOAT_EQ(panned.pan[0], -0.05f);
    sideways.hovered = false;
    panned.handleMouse(sideways);
    EXPECT_FLOAT_EQ(panned.pan[0], -0.05f);
}

TEST(ViewCamera, FitOfAnEmptyProgramOrNoDrawerLooksAtTheOrigin) {
    DrawnProgram empty({});
    for (const preview::ShaderDrawable* drawer : {static_cast<const preview::ShaderDrawable*>(&empty.drawer),
                                                  static_cast<const preview::ShaderDrawable*>(nullptr)}) {
        ViewCamera camera;
        camera.lookAt = {5, 5, 5};
        camera.zoom = 3;
        camera.pan[0] = 0.2f;
        camera.elevation = 45;
        camera.fitTo(drawer, kWidth, kHeight);
        EXPECT_EQ(camera.distance, 200);
        EXPECT_EQ(camera.lookAt.x, 0);
        EXPECT_EQ(camera.lookAt.y, 0);
        EXPECT_EQ(camera.lookAt.z, 0);
        EXPECT_EQ(camera.zoom, 1);
        EXPECT_EQ(camera.pan[0], 0);
        EXPECT_EQ(camera.elevation, 45);  // angles stay
    }
}

// A 40 x 20 mm rectangle fitted into a 2:1 target in the top view fills 1 / 1.3 of the height and is
// centred; in the orthographic projection the same.
TEST(ViewCamera, FitFramesTheProgramWithAMargin) {
    DrawnProgram rectangle({"G0 X10 Y10", "G1 X50 Y10", "X50 Y30", "X10 Y30", "X10 Y10"});
    for (const bool perspective : {true, false}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        ViewCamera camera;
        camera.setPerspective(perspective);
        camera.fitTo(&rectangle.drawer, kWidth, kHeight);
        EXPECT_FLOAT_EQ(camera.lookAt.x, 30);
        EXPECT_FLOAT_EQ(camera.lookAt.z, -20);
        const PixelPoint low = pixelOf(camera, {10, 10, 0});
        const PixelPoint high = pixelOf(camera, {50, 30, 0});
        EXPECT_NEAR((low.x + high.x) / 2, kWidth / 2.0, 1e-2);
        EXPECT_NEAR((low.y + high.y) / 2, kHeight / 2.0, 1e-2);
        // The bounds hold segment ends only, so the start at the origin is not framed.
        EXPECT_NEAR(low.y - high.y, kHeight / 1.3, 0.5);
        EXPECT_NEAR(high.x - low.x, 2 * kHeight / 1.3, 1);
    }
}

TEST(ViewCamera, OrthographicEmptySceneSpansAHundredUnitsAcrossTheShorterSide) {
    ViewCamera camera;
    camera.setPerspective(false);
    camera.elevation = 90;
    const PixelPoint left = pixelOf(camera, {-50, 0, 0}, 400, 400);
    const PixelPoint right = pixelOf(camera, {50, 0, 0}, 400, 400);
    EXPECT_NEAR(right.x - left.x, 400, 1e-2);
    EXPECT_FLOAT_EQ(camera.bounds.size.x, 76.92308f);
    EXPECT_EQ(camera.bounds.size.z, 0);
}

}  // namespace
