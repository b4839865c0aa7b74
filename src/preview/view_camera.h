// The 3D view's camera: angles, pan, zoom and distance, preset transitions, fitting, mouse handling and
// the projection and view matrices. Plain maths; the OpenGL side only loads the matrices.
#pragma once

#include "gcode/toolpath_segments.h"
#include "preview/matrix4.h"

namespace preview {

class ShaderDrawable;

struct ViewBounds {
    Vec3f min, max, size;
};

// What the canvas widget reported this frame (ImGui's drag deltas since the press, no threshold).
struct CanvasMouse {
    bool activated = false;  // the canvas became active this frame
    bool active = false;
    bool hovered = false;
    bool leftDown = false, rightDown = false, middleDown = false;
    bool shift = false;
    float dragLeft[2] = {0, 0};
    float dragRight[2] = {0, 0};
    float dragMiddle[2] = {0, 0};
    float wheel = 0;   // vertical, positive up
    float wheelH = 0;  // horizontal
    float mouse[2] = {0, 0};
    float canvasMin[2] = {0, 0};
    float canvasSize[2] = {0, 0};
};

// A point of the scene on the target: pixels from the left and from the top, and whether it lies in
// front of the camera.
struct PixelPoint {
    double x = 0, y = 0;
    bool visible = false;
};

class ViewCamera {
public:
    // Starts a transition to a preset from the current angles; `now` in seconds (ImGui's clock).
    void showTop(double now);
    void showFront(double now);
    void showLeft(double now);
    void showIsometric(double now);
    void setPerspective(bool on) { perspective = on; }

    // Moves the angles along a running transition (exponential ease-out over 0.2 s).
    void advance(double now);

    // Frames the drawer's bounds for a target of the given size (0 x 0 when none exists yet); no drawer
    // gives the empty default. Angles and projection mode stay.
    void fitTo(const ShaderDrawable* drawer, int targetWidth, int targetHeight);

    void handleMouse(const CanvasMouse& input);

    // The matrices for a target of w x h pixels. The orthographic projection of an empty scene stores
    // a default size in bounds, hence not const.
    Mat4 projection(int w, int h);
    Mat4 view() const;

    float elevation = 90;  // degrees, [-90, 90] while dragging
    float azimuth = 0;     // degrees, wrapped into [0, 360] while dragging
    float dragStartAngles[2] = {90, 0};
    float pan[2] = {0, 0};  // fractions of the canvas size
    float dragStartPan[2] = {0, 0};
    Vec3f lookAt;  // in view space: machine (x, y, z) is (x, z, -y)
    double zoom = 1.0;
    double distance = 100.0;
    bool perspective = true;
    ViewBounds bounds;
    bool animating = false;
    float animFrom[2] = {90, 0};
    float animTo[2] = {90, 0};
    double animStart = 0;

private:
    void startTransition(float toElevation, float toAzimuth, double now);
};

// Where the scene point lands on a w x h target drawn with these matrices.
PixelPoint projectToPixel(const Mat4& projection, const Mat4& view, const Vec3f& point, int w, int h);

}  // namespace preview
