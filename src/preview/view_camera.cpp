/*
 * Orbit camera around a look-at point, with elevation and azimuth in degrees, a pan as a fraction
 * of the canvas, and a zoom factor. fitTo sets the look-at point, bounds and distance from a
 * drawable's extent. handleMouse turns, pans and zooms from canvas drags and the wheel. The preset
 * views start a short eased transition that advance steps each frame before the matrices are
 * taken. projection gives an orthographic matrix sized from the bounds, or a perspective frustum
 * from the distance. view orbits the eye and turns the scene's z-up coordinates to y-up.
 */
#include "preview/view_camera.h"

#include <algorithm>
#include <cmath>

#include "preview/shader_drawable.h"

namespace preview {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTransitionSeconds = 0.2;
constexpr double kFitMargin = 1.3;
constexpr double kFrustumFactor = 4;  // the perspective frustum sees half the distance across
constexpr double kDefaultDistance = 200;
constexpr float kEmptySceneSize = 76.92308f;  // 100 units across the shorter side with the margin

double radians(double degrees) { return degrees * kPi / 180; }
float zeroIfNaN(float value) { return std::isnan(value) ? 0.0f : value; }
Vec3f zeroIfNaN(const Vec3f& v) { return {zeroIfNaN(v.x), zeroIfNaN(v.y), zeroIfNaN(v.z)}; }

}  // namespace

// The transition starts from the current angles, so a preset chosen during a transition or a drag
// continues smoothly from where the camera is.
void ViewCamera::startTransition(float toElevation, float toAzimuth, double now) {
    animFrom[0] = elevation;
    animFrom[1] = azimuth;
    animTo[0] = toElevation;
    animTo[1] = toAzimuth;
    animStart = now;
    animating = true;
}

// Targets above 360 take the short way round; the next drag wraps the angle again.
void ViewCamera::showTop(double now) { startTransition(90, azimuth > 180 ? 360 : 0, now); }
void ViewCamera::showFront(double now) { startTransition(0, azimuth > 180 ? 360 : 0, now); }
// Example: from azimuth 300, the target 450 (the same direction as 90) turns 150 degrees instead
// of 210.
void ViewCamera::showLeft(double now) { startTransition(0, azimuth > 270 ? 450 : 90, now); }
void ViewCamera::showIsometric(double now) { startTransition(45, azimuth > 180 ? 405 : 45, now); }

void ViewCamera::advance(double now) {
    if (!animating) return;
    // The easing gives k = 1 − 2^(−10t); at t = 0.5, k ≈ 0.97. Because k never quite reaches 1,
    // the end of the transition snaps to the targets exactly.
    const double t = (now - animStart) / kTransitionSeconds;
    if (t >= 1) {
        elevation = animTo[0];
        azimuth = animTo[1];
        animating = false;
        return;
    }
    const double k = 1 - std::pow(2.0, -10 * t);
    elevation = float(animFrom[0] + (animTo[0] - animFrom[0]) * k);
    azimuth = float(animFrom[1] + (animTo[1] - animFrom[1]) * k);
}

// The scene's z is up and its y runs away from the viewer, so the look-at point is (centre x,
// middle z, −centre y), matching the −90° x rotation in view. With across = 1.3 × 4 × 0.5 = 2.6, a
// scene 100 units deep gives a distance of 260 + halfZ, unless width over the aspect ratio needs
// more. Empty bounds fall back to 200. Pan and zoom are reset.
void ViewCamera::fitTo(const ShaderDrawable* drawer, int targetWidth, int targetHeight) {
    animating = false;
    if (!drawer) {
        lookAt = Vec3f();
        distance = kDefaultDistance;
        bounds = ViewBounds();
    } else {
        bounds.min = zeroIfNaN(drawer->boundsMin());
        bounds.max = zeroIfNaN(drawer->boundsMax());
        bounds.size = drawer->sizes();
        const ViewBounds& b = bounds;
        const double halfZ = (double(b.max.z) - b.min.z) / 2;
        lookAt = {float((double(b.min.x) + b.max.x) / 2), float(b.min.z + halfZ),
                  float(-((double(b.min.y) + b.max.y) / 2))};
        const double width = std::max(targetWidth, 1);
        const double ratio = targetHeight >= 1 ? width / targetHeight : width;
        const double across = kFitMargin * kFrustumFactor * 0.5;
        distance = std::max(b.size.y * across + halfZ, b.size.x * across / ratio + halfZ);
        if (distance == 0) distance = kDefaultDistance;
    }
    pan[0] = pan[1] = 0;
    zoom = 1;
}

void ViewCamera::handleMouse(const CanvasMouse& in) {
    if (in.activated) {
        dragStartAngles[0] = elevation;
        dragStartAngles[1] = azimuth;
        dragStartPan[0] = pan[0];
        dragStartPan[1] = pan[1];
    }
    const float width = in.canvasSize[0], height = in.canvasSize[1];
    if (in.active) {
        // Angles come from the drag start plus the whole drag, at half a degree per pixel, so they
        // do not drift. Azimuth wraps into 0–360, and elevation is clamped to ±90.
        if ((in.leftDown && !in.shift) || (in.middleDown && !in.shift)) {
            animating = false;
            const float* drag = in.middleDown ? in.dragMiddle : in.dragLeft;
            azimuth = dragStartAngles[1] - 0.5f * drag[0];
            while (azimuth < 0) azimuth += 360;
            while (azimuth > 360) azimuth -= 360;
            elevation = std::clamp(dragStartAngles[0] + 0.5f * drag[1], -90.0f, 90.0f);
        }
        // The pan moves by the drag as a fraction of the canvas size; the y sign is flipped
        // because screen y grows downward.
        if (in.rightDown || ((in.leftDown || in.middleDown) && in.shift)) {
            const float* drag = in.rightDown ? in.dragRight : in.middleDown ? in.dragMiddle : in.dragLeft;
            if (width > 0) pan[0] = dragStartPan[0] - drag[0] / width;
            if (height > 0) pan[1] = dragStartPan[1] + drag[1] / height;
        }
    }
    if (!in.hovered || width <= 0 || height <= 0) return;
    // Zooming keeps the point under the cursor roughly in place.
    const float relX = (in.mouse[0] - in.canvasMin[0]) / width - 0.5f;
    const float relY = (in.mouse[1] - in.canvasMin[1]) / height - 0.5f;
    if (in.wheel < 0 && zoom > 0.1) {
        zoom /= 1.1;
        pan[0] = pan[0] - (relX + pan[0]) / 11;
        pan[1] = pan[1] + (relY - pan[1]) / 11;
    } else if (in.wheel > 0 && zoom < 10) {
        zoom *= 1.1;
        pan[0] = pan[0] + 0.1f * (relX + pan[0]);
        pan[1] = pan[1] - 0.1f * (relY - pan[1]);
    }
    // The horizontal wheel pans by its amount in pixels relative to the canvas width.
    if (in.wheelH != 0) pan[0] -= in.wheelH / width;
}

// In perspective, the pan shifts the frustum window, with near at 2 and far at 10 × distance. In
// orthographic, units per pixel come from the bounds with the margin: 100 × 50 units on 800 × 600
// gives 1.3 × max(50/600, 100/800) = 0.1625, divided by zoom.
Mat4 ViewCamera::projection(int w, int h) {
    const double aspect = double(w) / h;
    if (perspective) {
        return frustumMatrix(aspect * (pan[0] - 0.5), aspect * (pan[0] + 0.5), pan[1] - 0.5, pan[1] + 0.5, 2,
                             10 * distance);
    }
    const double sx = bounds.size.x, sy = bounds.size.y, sz = bounds.size.z;
    const double diagonal = std::sqrt(sx * sx + sy * sy + sz * sz);
    double unitsPerPixel, depth;
    if (diagonal != 0) {
        unitsPerPixel = kFitMargin * std::max(sy / h, sx / w);
        depth = std::max(diagonal, 1000.0);
    } else {
        // Empty bounds are replaced here, so later calls take the branch above; this is why
        // projection is not const.
        bounds.size = {kEmptySceneSize, kEmptySceneSize, 0};
        unitsPerPixel = kFitMargin * std::max(double(kEmptySceneSize) / h, double(kEmptySceneSize) / w);
        depth = 1000;
    }
    const double k = unitsPerPixel / zoom;
    return orthoMatrix((pan[0] * w - w / 2.0) * k, (pan[0] * w + w / 2.0) * k, (pan[1] * h - h / 2.0) * k,
                       (pan[1] * h + h / 2.0) * k, -depth, depth);
}

Mat4 ViewCamera::view() const {
    const double e = radians(elevation), a = radians(azimuth);
    const Vec3d centre{lookAt.x, lookAt.y, lookAt.z};
    const Vec3d dir{std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
    // Without perspective, only the direction matters, so the eye sits one unit from the centre.
    const double reach = perspective ? distance : 1.0;
    const Vec3d eye{centre.x + reach * dir.x, centre.y + reach * dir.y, centre.z + reach * dir.z};
    Vec3d up{0, std::cos(e) >= 0 ? 1.0 : -1.0, 0};
    // At exactly ±90, the view direction is parallel to y, so up is taken from the azimuth
    // instead.
    if (std::fabs(elevation) == 90) {
        // Looking straight up or down, the azimuth keeps turning the picture.
        const double turned = elevation < 0 ? a + kPi : a;
        up = {-std::sin(turned), std::cos(e), -std::cos(turned)};
    }
    Mat4 result = lookAtMatrix(eye, centre, up);
    // Zoom in perspective scales the scene about the look-at point.
    if (perspective) {
        result = result * translationMatrix(centre.x, centre.y, centre.z) * scaleMatrix(zoom) *
                 translationMatrix(-centre.x, -centre.y, -centre.z);
    }
    return result * rotationXMatrix(-90);
}

PixelPoint projectToPixel(const Mat4& projection, const Mat4& view, const Vec3f& point, int w, int h) {
    const Vec4d clip = transform(projection * view, {point.x, point.y, point.z, 1});
    PixelPoint pixel;
    // A point behind the eye, or with a NaN w, stays invisible; the pixel y grows downward from
    // the top.
    if (!(clip.w > 0)) return pixel;
    pixel.x = (clip.x / clip.w + 1) / 2 * w;
    pixel.y = (1 - clip.y / clip.w) / 2 * h;
    pixel.visible = true;
    return pixel;
}

}  // namespace preview
