// The one 3D view of the run: its camera, shader program and offscreen target, and the drawables it
// draws into that target before showing it as an image on the canvas.
#pragma once

#include <optional>
#include <vector>

#include "preview/matrix4.h"
#include "preview/picture_damage.h"
#include "preview/scene_stamp.h"
#include "preview/shader_drawable.h"
#include "preview/view_camera.h"

namespace preview {

class ToolpathView {
public:
    ToolpathView() = default;
    ToolpathView(const ToolpathView&) = delete;
    ToolpathView& operator=(const ToolpathView&) = delete;

    // Draws the scene into the offscreen target and submits the canvas widget of that size at the
    // cursor (mouse handling included). False when the view cannot render: the caller shows a
    // placeholder instead.
    bool render(float width, float height);
    // The offscreen half of render: the scene into a w x h target, with `now` for the preset transition.
    // True without drawing for a target under 8 pixels. The target keeps its picture: a scene that
    // looks the same as when it was last drawn (same matrices, switches and drawables, nothing to
    // upload) is not drawn again, and new content waits while drawing is slow (see redrawDue).
    // A picture of the drawables other than the overlays is kept as well: while the camera rests,
    // a frame copies it and draws the overlays (the tool) over it, after drawing into it only the
    // lines newly passed by a job, when that gives the same picture as drawing it all again.
    bool renderTarget(int width, int height, double now);

    // While the view moves and a picture at full detail is slow (see coarseDetailDue), `coarse` is
    // drawn in place of `detailed`, both owned elsewhere; the full detail once the view rests.
    ShaderDrawable* detailed = nullptr;
    ShaderDrawable* coarse = nullptr;
    // The picture shows the reduced detail: frames must go on until the view rests and the full one is drawn.
    bool coarseShown() const { return coarseShown_; }

    // What the pictures drawn since the last call changed in the target: all of it for the first
    // picture and after any change of the camera, size, content or switches; else, for a job passing
    // lines and a moving tool, where the overlays were and are and the newly passed lines.
    PictureDamage takeDamage();

    // What the last drawing renderTarget did.
    enum class DrawKind { None, Whole, Passed, Overlays, Coarse };
    DrawKind lastDraw = DrawKind::None;

    void addDrawable(ShaderDrawable* drawable) { drawables.push_back(drawable); }
    void fitTo(const ShaderDrawable* drawer) { camera.fitTo(drawer, targetWidth, targetHeight); }
    void showTop();
    void showFront();
    void showLeft();
    void showIsometric();
    void setPerspective(bool on) { camera.setPerspective(on); }
    // Deletes the GL objects of the drawables and of the view and forgets the drawables.
    void release();

    ViewCamera camera;
    bool softwareMode = false;  // no OpenGL context: never render
    bool antialiasing = true;     // see smoothLines for large scenes in a software rasteriser
    bool softwareRasteriser = false;  // read from the renderer when the program is made
    bool depthTest = false;
    int vertexCount = 0;
    float clearColour[3] = {1, 1, 1};
    unsigned int program = 0;
    int uniformProjection = -1;
    int uniformView = -1;
    int uniformModel = -1;
    bool shaderFailed = false;
    std::vector<ShaderDrawable*> drawables;  // not owned, drawn in order
    unsigned int framebuffer = 0;
    unsigned int colourTexture = 0;
    unsigned int depthBuffer = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    // Counts the pictures drawn into the target: the window must be painted again when it changes,
    // even if the interface around it draws the same.
    unsigned long long pictureVersion = 0;
    Mat4 projection;
    Mat4 view;

private:
    enum class Layer { All, Kept, Overlays };
    bool ensureProgram();
    bool ensureFramebuffer(int width, int height);
    bool ensureBase(int width, int height);
    void clearTarget(int width, int height);
    void beginDrawing(bool smooth);
    void endDrawing();
    void drawDrawables(Layer layer);
    bool keptPictureFollows(bool smooth, std::vector<VertexChanges>& ranges);
    // Where the overlays lie in a width x height target; nothing when that cannot be known.
    std::optional<DamageRegion> overlayArea(int width, int height) const;
    // Where the picture drawn from the kept one changes the target; also notes where the overlays are now.
    PictureDamage keptPictureChanges(const std::vector<VertexChanges>& ranges, int width, int height);

    SceneStamp drawnStamp_;
    bool drawn_ = false;  // the target holds a picture of drawnStamp_
    double lastDrawStart_ = 0;    // seconds on the steady clock
    double lastDrawSeconds_ = 0;  // how long that draw took, the renderer's work included
    // The kept picture of the drawables other than the overlays, with each drawable's linesOnTop() then.
    unsigned int baseFramebuffer_ = 0;
    unsigned int baseTexture_ = 0;
    int baseWidth_ = 0;
    int baseHeight_ = 0;
    bool baseValid_ = false;
    std::vector<size_t> baseTops_;
    double lastViewChange_ = 0;    // seconds on the steady clock
    double fullDetailSeconds_ = 0;  // how long the last whole picture at full detail took
    bool coarseShown_ = false;
    bool interacting_ = false;  // the mouse turned, panned or zoomed the view in the last frame
    PictureDamage damage_;      // since the last takeDamage
    std::optional<DamageRegion> overlayArea_;  // where the overlays lie in the target's picture
};

}  // namespace preview
