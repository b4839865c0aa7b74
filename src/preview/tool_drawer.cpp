/*
 * Builds the tool marker's line vertices around the stored position. It draws rings at the tip top
 * and the body top, four side lines and four cone edges at rotation plus 90-degree steps, and a
 * four-spoke cross on Z = 0. setPosition only flags needsUpload. The upload then calls updateData,
 * which rebuilds every vertex and asks for a whole upload.
 */
#include "preview/tool_drawer.h"

#include <algorithm>
#include <cmath>

namespace preview {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kCirclePieces = 20;

}  // namespace

// With the defaults (diameter 3, angle 15), this gives 1.5 / tan(7.5°) ≈ 11.4.
double ToolDrawer::tipLength() const {
    if (tipAngle > 0 && tipAngle < 180) return 0.5 * diameter / std::tan(tipAngle / 2 * kPi / 180);
    return 0;
}

void ToolDrawer::setPosition(const Vec3f& p) {
    if (p.x == position.x && p.y == position.y && p.z == position.z) return;
    position = p;
    needsUpload = true;
}

bool ToolDrawer::updateData() {
    lines.clear();
    const Vec3f& p = position;
    const double r = diameter / 2;
    const double tip = tipLength();
    // The body top is at least as high as the tip, so the cylinder never ends below the cone.
    const double top = std::max(length, tip);
    auto point = [&](double angleDegrees, double radius, double z) {
        const double a = angleDegrees * kPi / 180;
        return Vec3f{float(p.x + radius * std::cos(a)), float(p.y + radius * std::sin(a)), float(z)};
    };
    auto line = [&](const Vec3f& a, const Vec3f& b) {
        lines.push_back(makeVertex(a, colour));
        lines.push_back(makeVertex(b, colour));
    };
    auto circle = [&](double z) {
        for (int k = 0; k < kCirclePieces; ++k) {
            line(point(360.0 * k / kCirclePieces, r, z), point(360.0 * (k + 1) / kCirclePieces, r, z));
        }
    };

    circle(p.z + tip);
    circle(p.z + top);
    if (tip == 0) circle(p.z);
    for (int j = 0; j < 4; ++j) {
        const double angle = rotation + 90.0 * j;
        line(point(angle, r, p.z + tip), point(angle, r, p.z + top));
        line(Vec3f{p.x, p.y, p.z}, point(angle, r, p.z + tip));
    }
    // The cross lies flat at Z = 0 under the tool's X and Y, whatever the tool's height.
    for (int i = 0; i < 4; ++i) line(Vec3f{p.x, p.y, 0}, point(rotation + 90.0 * i, r, 0));
    return true;
}

}  // namespace preview
