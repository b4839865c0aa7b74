// When and how the 3D view's picture is drawn: what it depends on (so an unchanged scene is not drawn
// again), when new content is drawn, and whether lines are smoothed.
#pragma once

#include <vector>

#include "preview/matrix4.h"
#include "preview/shader_drawable.h"

namespace preview {

struct DrawableStamp {
    const ShaderDrawable* drawable = nullptr;
    bool visible = false;
    Mat4 model;
};

// The matrices, the drawing switches and each drawable's visibility and model matrix. Changed
// geometry or colours are seen through the drawables' needsUpload, not through the stamp.
struct SceneStamp {
    Mat4 projection;
    Mat4 view;
    float clearColour[3] = {0, 0, 0};
    bool antialiasing = false;
    bool depthTest = false;
    std::vector<DrawableStamp> drawables;
};

SceneStamp sceneStamp(const Mat4& projection, const Mat4& view, const float clearColour[3], bool antialiasing,
                      bool depthTest, const std::vector<ShaderDrawable*>& drawables);
bool operator==(const SceneStamp& a, const SceneStamp& b);
inline bool operator!=(const SceneStamp& a, const SceneStamp& b) { return !(a == b); }

// Whether to draw the picture again. A changed view (camera, size, switches, drawables) is drawn at
// once; new content alone (progress colours, the tool marker) too, unless the last draw was slow (over
// 50 ms, as a million lines are in a software renderer): then it waits until three times that draw's
// duration has passed since it, so the rest of the interface keeps most of the time while a job streams.
bool redrawDue(bool viewChanged, bool contentChanged, double secondsSinceLastDraw, double lastDrawSeconds);

// Whether to draw the reduced level of detail: while the view moves (it changed less than 0.25 s ago)
// and only when the last picture at full detail took longer than a frame at 20 pictures a second.
// Once the view rests the full detail is drawn again.
bool coarseDetailDue(double secondsSinceViewChange, double fullDetailDrawSeconds);

// Whether the OpenGL renderer string names a software rasteriser (Mesa's llvmpipe, softpipe, swrast).
bool isSoftwareRasteriser(const char* renderer);
// Lines are smoothed when antialiasing is on, except in a software rasteriser for scenes of more than
// 100,000 vertices: there smoothing costs about three times the drawing, and lines that dense show
// no steps to smooth.
bool smoothLines(bool antialiasing, bool softwareRasteriser, size_t vertices);

}  // namespace preview
