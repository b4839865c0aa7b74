/*
 * Decides when the 3D view's picture is drawn again, and how. sceneStamp records the projection,
 * view, clear colour, switches and each drawable's identity, visibility and model matrix;
 * comparing two stamps tells whether the view changed. redrawDue, coarseDetailDue and smoothLines
 * make their decisions purely from timings, flags and counts.
 */
#include "preview/scene_stamp.h"

#include <string>

namespace preview {

namespace {

constexpr double kSlowDrawSeconds = 0.05;
constexpr double kSlowDrawSpacing = 3;
constexpr size_t kSoftwareSmoothingVertices = 100000;
constexpr double kRestSeconds = 0.25;
constexpr double kMovingFrameSeconds = 1.0 / 20.0;

}  // namespace

bool redrawDue(bool viewChanged, bool contentChanged, double secondsSinceLastDraw, double lastDrawSeconds) {
    if (viewChanged) return true;
    if (!contentChanged) return false;
    // Example: after a 0.2 s draw, new content waits until 0.6 s have passed; a draw of 0.05 s or
    // less never waits.
    return lastDrawSeconds <= kSlowDrawSeconds || secondsSinceLastDraw >= kSlowDrawSpacing * lastDrawSeconds;
}

bool coarseDetailDue(double secondsSinceViewChange, double fullDetailDrawSeconds) {
    // Example: 0.1 s after a change, with a full-detail draw of 0.08 s, this gives coarse detail;
    // at 0.3 s the full detail returns.
    return secondsSinceViewChange < kRestSeconds && fullDetailDrawSeconds > kMovingFrameSeconds;
}

bool isSoftwareRasteriser(const char* renderer) {
    // A null renderer string counts as a hardware renderer.
    if (!renderer) return false;
    const std::string text = renderer;
    // A plain, case-sensitive substring match anywhere in the string.
    return text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
           text.find("swrast") != std::string::npos;
}

bool smoothLines(bool antialiasing, bool softwareRasteriser, size_t vertices) {
    return antialiasing && !(softwareRasteriser && vertices > kSoftwareSmoothingVertices);
}

SceneStamp sceneStamp(const Mat4& projection, const Mat4& view, const float clearColour[3], bool antialiasing,
                      bool depthTest, const std::vector<ShaderDrawable*>& drawables) {
    SceneStamp stamp;
    stamp.projection = projection;
    stamp.view = view;
    for (int i = 0; i < 3; ++i) stamp.clearColour[i] = clearColour[i];
    stamp.antialiasing = antialiasing;
    stamp.depthTest = depthTest;
    for (const ShaderDrawable* drawable : drawables) {
        // Drawables are stored by pointer and compared by position, so the same drawables in
        // another order count as a change.
        stamp.drawables.push_back({drawable, drawable->visible, drawable->modelMatrix});
    }
    return stamp;
}

bool operator==(const SceneStamp& a, const SceneStamp& b) {
    // Matrices and colours are compared exactly, entry by entry, with no tolerance.
    if (a.projection.m != b.projection.m || a.view.m != b.view.m || a.antialiasing != b.antialiasing ||
        a.depthTest != b.depthTest || a.drawables.size() != b.drawables.size()) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (a.clearColour[i] != b.clearColour[i]) return false;
    }
    for (size_t i = 0; i < a.drawables.size(); ++i) {
        const DrawableStamp &x = a.drawables[i], &y = b.drawables[i];
        if (x.drawable != y.drawable || x.visible != y.visible || x.model.m != y.model.m) return false;
    }
    return true;
}

}  // namespace preview
