// The OpenGL and ImGui half of the 3D view: shader program, offscreen target, scene and canvas.
#include "preview/toolpath_view.h"

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "preview/gl_api_gui.h"
#include "preview/shader_sources.h"

namespace preview {

namespace {

// Targets narrower or lower than this are skipped: render and renderTarget report success without
// drawing anything.
constexpr int kSmallestTarget = 8;
// Pixels around a projected vertex that a line through it can touch: its width, smoothing, rounding.
constexpr float kLinePad = 2.0f;

// Draw pacing and the coarse-detail timing measure durations, so a steady clock is used; changes
// to the wall clock cannot distort them.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Compiles one shader; 0 (with the log printed) when it does not compile.
GLuint compileShader(const GlApi& gl, GLenum kind, const char* source) {
    const GLuint shader = gl.createShader(kind);
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    GLint compiled = GL_FALSE;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // A failed shader is deleted here, so the caller only has to test for 0; the log is cut to
    // 1024 bytes.
    if (compiled == GL_TRUE) return shader;
    GLchar log[1024] = {0};
    gl.getShaderInfoLog(shader, sizeof log, nullptr, log);
    std::printf("Shader compile error: %s\n", log);
    gl.deleteShader(shader);
    return 0;
}

// A location of -1, which GL gives for a uniform the linked program does not use, is skipped
// instead of sent to GL.
void loadMatrix(const GlApi& gl, int location, const Mat4& matrix) {
    if (location >= 0) gl.uniformMatrix4fv(location, 1, GL_FALSE, matrix.m.data());
}

}  // namespace

// The program is built once; shaderFailed latches any failure (no GL API, compile or link), so the
// build is not retried every frame and renderTarget and render return false from then on.
bool ToolpathView::ensureProgram() {
    if (program) return true;
    if (shaderFailed) return false;
    const GlApi* gl = glApi();
    if (!gl) {
        shaderFailed = true;
        return false;
    }
    const GLuint vertexShader = compileShader(*gl, GL_VERTEX_SHADER, kVertexShaderSource);
    const GLuint fragmentShader = compileShader(*gl, GL_FRAGMENT_SHADER, kFragmentShaderSource);
    // The stage that did compile is deleted so that a half-built pair does not linger.
    if (!vertexShader || !fragmentShader) {
        if (vertexShader) gl->deleteShader(vertexShader);
        if (fragmentShader) gl->deleteShader(fragmentShader);
        shaderFailed = true;
        return false;
    }
    const GLuint linked = gl->createProgram();
    gl->attachShader(linked, vertexShader);
    gl->attachShader(linked, fragmentShader);
    gl->linkProgram(linked);
    // Once linked, the program keeps the attached shaders, so deleting them here only releases
    // them together with the program.
    gl->deleteShader(vertexShader);
    gl->deleteShader(fragmentShader);
    GLint status = GL_FALSE;
    gl->getProgramiv(linked, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        GLchar log[1024] = {0};
        gl->getProgramInfoLog(linked, sizeof log, nullptr, log);
        std::printf("Shader link error: %s\n", log);
        gl->deleteProgram(linked);
        shaderFailed = true;
        return false;
    }
    program = linked;
    // The renderer string is read only after a successful link, when a context is surely current;
    // smoothLines uses the result to choose smoothing.
    softwareRasteriser = isSoftwareRasteriser(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    uniformProjection = gl->getUniformLocation(program, "p_matrix");
    uniformView = gl->getUniformLocation(program, "v_matrix");
    uniformModel = gl->getUniformLocation(program, "m_matrix");
    // getAttribLocation gives -1 for an attribute the program does not use.
    attributeLocations.position = gl->getAttribLocation(program, "a_position");
    attributeLocations.colour = gl->getAttribLocation(program, "a_color");
    attributeLocations.data = gl->getAttribLocation(program, "a_data");
    attributeLocations.type = gl->getAttribLocation(program, "a_type");
    return true;
}

// The target is reused while its size matches; otherwise its colour texture and depth buffer are
// made again at the new size, the framebuffer name is kept, and drawn_ is cleared so that the next
// frame draws a whole picture.
bool ToolpathView::ensureFramebuffer(int width, int height) {
    const GlApi* gl = glApi();
    if (!gl) return false;
    if (framebuffer && width == targetWidth && height == targetHeight) return true;
    drawn_ = false;
    if (colourTexture) glDeleteTextures(1, &colourTexture);
    if (depthBuffer) gl->deleteRenderbuffers(1, &depthBuffer);
    colourTexture = depthBuffer = 0;
    if (!framebuffer) gl->genFramebuffers(1, &framebuffer);
    gl->bindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    // A null pointer only allocates the storage; a picture is drawn into it before it is shown.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    gl->genRenderbuffers(1, &depthBuffer);
    gl->bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    gl->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl->bindRenderbuffer(GL_RENDERBUFFER, 0);

    gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
    gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    const GLenum status = gl->checkFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) std::printf("FBO check failed, status: 0x%X\n", status);
    // The default framebuffer is bound again; renderTarget binds the one it needs and restores the
    // caller's binding at its end.
    gl->bindFramebuffer(GL_FRAMEBUFFER, 0);
    targetWidth = width;
    targetHeight = height;
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// The kept picture has a colour texture only and no depth buffer, because it is used only while
// depthTest is off; a new size leaves baseValid_ false until a whole picture is drawn into it.
bool ToolpathView::ensureBase(int width, int height) {
    const GlApi* gl = glApi();
    if (!gl) return false;
    if (baseFramebuffer_ && baseWidth_ == width && baseHeight_ == height) return true;
    baseValid_ = false;
    if (baseTexture_) glDeleteTextures(1, &baseTexture_);
    if (!baseFramebuffer_) gl->genFramebuffers(1, &baseFramebuffer_);
    glGenTextures(1, &baseTexture_);
    glBindTexture(GL_TEXTURE_2D, baseTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Nearest filtering suits a texture that is only copied pixel for pixel by blits.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl->bindFramebuffer(GL_FRAMEBUFFER, baseFramebuffer_);
    gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, baseTexture_, 0);
    const bool complete = gl->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl->bindFramebuffer(GL_FRAMEBUFFER, 0);
    baseWidth_ = width;
    baseHeight_ = height;
    return complete;
}

// Projection and view are loaded once per pass; each drawable loads its own model matrix.
// GL_PROGRAM_POINT_SIZE lets the vertex shader size points.
void ToolpathView::beginDrawing(bool smooth) {
    const GlApi& gl = *glApi();
    glEnable(GL_PROGRAM_POINT_SIZE);
    gl.useProgram(program);
    loadMatrix(gl, uniformProjection, projection);
    loadMatrix(gl, uniformView, view);
    // Smoothing blends with source alpha, so a line drawn again over itself comes out darker; this
    // is why keptPictureFollows rejects smoothed partial drawing.
    if (smooth) {
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (depthTest) glEnable(GL_DEPTH_TEST);
}

// Every switch that beginDrawing may have turned on is turned off, so the next pass, and whatever
// draws after the view, starts from the same state.
void ToolpathView::endDrawing() {
    glApi()->useProgram(0);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

// Order in drawables is drawing order: without a depth test, later drawables cover earlier ones.
// Kept skips the overlays, Overlays draws only them, and All draws both.
void ToolpathView::drawDrawables(Layer layer) {
    for (ShaderDrawable* drawable : drawables) {
        if (!drawable->visible) continue;
        if ((layer == Layer::Kept && drawable->overlay) || (layer == Layer::Overlays && !drawable->overlay)) continue;
        loadMatrix(*glApi(), uniformModel, drawable->modelMatrix);
        drawable->draw();
    }
}

void ToolpathView::clearTarget(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Whether the kept picture can be brought up to date by drawing only what the uploads changed: lines
// that are all on top now (the passed part did not shrink), drawn unsmoothed (smoothed edges would
// blend over the old colour). Takes the drawables' changes; fills `ranges` (per drawable).
bool ToolpathView::keptPictureFollows(bool smooth, std::vector<VertexChanges>& ranges) {
    // A kept picture that is invalid, or was drawn with a different number of drawables, cannot
    // follow. Every drawable's changes are still taken below, so none carry over to a later frame.
    bool follows = baseValid_ && baseTops_.size() == drawables.size();
    ranges.assign(drawables.size(), VertexChanges());
    for (size_t i = 0; i < drawables.size(); ++i) {
        ShaderDrawable* drawable = drawables[i];
        const VertexChanges changes = drawable->takeChanges();
        // Overlays are drawn anew over each copy, so their changes are only consumed.
        if (drawable->overlay || !changes.any()) continue;
        // Lines already on top in the kept picture may be rewritten too (another member of a merged
        // run passed): on top every line has the passed colour, so their order does not matter.
        const bool onTopNow = follows && !changes.whole && !smooth && drawable->linesOnTop() >= baseTops_[i] &&
                              changes.end <= drawable->linesOnTop();
        follows = follows && onTopNow;
        ranges[i] = changes;
    }
    return follows;
}

// The result is the union of padded screen boxes around each visible overlay's triangles, lines
// and points. The pad grows with line width; a width of 3 gives 5 pixels. A single box that cannot
// be projected makes the whole area unknown.
std::optional<DamageRegion> ToolpathView::overlayArea(int width, int height) const {
    DamageRegion area;
    for (const ShaderDrawable* drawable : drawables) {
        if (!drawable->overlay || !drawable->visible) continue;
        const Mat4 clip = projection * view * drawable->modelMatrix;
        const float pad = kLinePad + float(drawable->lineWidth);
        for (const std::vector<Vertex>* list : {&drawable->triangles, &drawable->lines, &drawable->points}) {
            const std::optional<PaintRect> box = projectedBox(*list, 0, list->size(), clip, width, height, pad);
            if (!box) return std::nullopt;
            area.add(*box);
        }
    }
    return area;
}

// The copy has to refresh where the overlays were (to erase the old tool), where new lines passed,
// and where the overlays are now. The old area is read before overlayArea_ is replaced below.
PictureDamage ToolpathView::keptPictureChanges(const std::vector<VertexChanges>& ranges, int width, int height) {
    PictureDamage changes;
    // After a whole redraw of the kept picture, or with no known old overlay area, the whole
    // target is copied.
    changes.all = lastDraw == DrawKind::Whole || !overlayArea_;
    if (overlayArea_) {
        for (const PaintRect& part : overlayArea_->rects()) changes.add(part);
    }
    // The loop stops as soon as everything is damaged, since further boxes would add nothing.
    for (size_t i = 0; i < drawables.size() && !changes.all; ++i) {
        if (!ranges[i].any()) continue;
        const ShaderDrawable& drawable = *drawables[i];
        const std::optional<PaintRect> box =
            projectedBox(drawable.lines, ranges[i].first, ranges[i].end, projection * view * drawable.modelMatrix, width,
                         height, kLinePad + float(drawable.lineWidth));
        if (box) {
            changes.add(*box);
        } else {
            changes.addAll();
        }
    }
    // Both positions are covered. Example: a tool moving from pixels 100–120 to 110–130 copies
    // both boxes, which erases the old tool and leaves room for the new one.
    overlayArea_ = overlayArea(width, height);
    if (!overlayArea_) changes.addAll();
    if (overlayArea_) {
        for (const PaintRect& part : overlayArea_->rects()) changes.add(part);
    }
    return changes;
}

// The damage is handed over and a fresh record started, so that each draw's changes are reported
// exactly once.
PictureDamage ToolpathView::takeDamage() {
    PictureDamage taken = std::move(damage_);
    damage_ = PictureDamage();
    damage_.all = false;
    return taken;
}

bool ToolpathView::renderTarget(int width, int height, double now) {
    if (softwareMode || shaderFailed) return false;
    // Too small to draw; true keeps the caller from showing a placeholder.
    if (width < kSmallestTarget || height < kSmallestTarget) return true;
    if (!ensureProgram() || !ensureFramebuffer(width, height)) return false;
    camera.advance(now);
    projection = camera.projection(width, height);
    view = camera.view();
    // The stamp is compared with the one from the last drawn picture; when they are equal and
    // nothing is uploaded, no drawing is needed.
    SceneStamp stamp = sceneStamp(projection, view, clearColour, antialiasing, depthTest, drawables);
    const bool viewChanged = !drawn_ || stamp != drawnStamp_;
    const double start = steadySeconds();
    // A view moves while the mouse turns, pans or zooms it, a preset transition runs, or changes follow
    // each other closely (measured from the end of the last changed picture); a single change (a fit
    // after a load) is no move.
    const bool moving = interacting_ || camera.animating;
    // While moving, the last change counts as just now, so coarseDetailDue sees no rest.
    const double sinceChange = moving ? 0.0 : start - lastViewChange_;
    const bool changedFromPicture = viewChanged && drawn_;
    // The first picture is always at full detail (drawn_). Coarse stays chosen while it is on
    // screen, even when the view is unchanged, until coarseDetailDue finds that the view has
    // rested long enough.
    const bool coarseNow = drawn_ && coarse && detailed && (viewChanged || coarseShown_) &&
                           coarseDetailDue(sinceChange, fullDetailSeconds_);
    // An upload of coarse counts only when coarse is about to be drawn.
    bool contentChanged = coarseNow && coarse->needsUpload;
    for (const ShaderDrawable* drawable : drawables) contentChanged = contentChanged || drawable->needsUpload;
    // Switching back from coarse to full detail counts as a view change for redrawDue, even when
    // the stamp is the same.
    const bool backToFull = coarseShown_ && !coarseNow;
    // A postponed draw still returns true: the canvas keeps showing the last picture.
    if (!redrawDue(viewChanged || backToFull, contentChanged, start - lastDrawStart_, lastDrawSeconds_)) return true;

    const GlApi& gl = *glApi();
    GLint previous = 0;
    // The caller's framebuffer binding is saved here and restored after drawing.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    size_t vertices = 0;
    for (ShaderDrawable* drawable : drawables) {
        if (drawable->needsUpload) drawable->upload();
        vertices += drawable->visible ? drawable->vertexCount() : 0;
    }
    // Only visible drawables count toward the vertex total that decides smoothing.
    const bool smooth = program && smoothLines(antialiasing, softwareRasteriser, vertices);
    std::vector<VertexChanges> ranges;
    // A view change moves every pixel, so drawing only the passed lines is ruled out;
    // keptPictureFollows still runs so that the changes are consumed.
    const bool follows = keptPictureFollows(smooth, ranges) && !viewChanged;
    coarseShown_ = coarseNow;

    if (coarseNow) {
        // The view moves: the reduced detail, straight into the target; the kept picture is redrawn
        // at full detail once the view rests.
        if (coarse->needsUpload) coarse->upload();
        // The changes to coarse are consumed here so they do not pile up. The kept picture is not
        // updated in this branch, so it is marked invalid.
        coarse->takeChanges();
        baseValid_ = false;
        gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        clearTarget(width, height);
        beginDrawing(smooth);
        for (ShaderDrawable* drawable : drawables) {
            if (!drawable->visible) continue;
            loadMatrix(gl, uniformModel, drawable->modelMatrix);
            (drawable == detailed ? coarse : drawable)->draw();
        }
        endDrawing();
        lastDraw = DrawKind::Coarse;
        // A coarse picture replaces the whole target.
        damage_.addAll();
    } else if (depthTest || !ensureBase(width, height)) {
        // Depth decides what covers what: no kept picture, everything is drawn in one go.
        baseValid_ = false;
        gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        clearTarget(width, height);
        if (program) {
            beginDrawing(smooth);
            drawDrawables(Layer::All);
            endDrawing();
        }
        lastDraw = DrawKind::Whole;
        damage_.addAll();
    } else {
        // The kept picture of everything but the overlays, brought up to date; then copied to the
        // target and the overlays drawn over it.
        gl.bindFramebuffer(GL_FRAMEBUFFER, baseFramebuffer_);
        glViewport(0, 0, width, height);
        lastDraw = DrawKind::Overlays;
        // Lines passed with nothing else changed are drawn into the old picture; otherwise the
        // kept picture is cleared and drawn whole. lastDraw stays Overlays when no range needs
        // drawing.
        if (!follows) {
            clearTarget(width, height);
            lastDraw = DrawKind::Whole;
        }
        if (program) {
            // Partial drawing is never smoothed; this matches the condition in keptPictureFollows.
            beginDrawing(follows ? false : smooth);
            if (!follows) {
                drawDrawables(Layer::Kept);
            } else {
                for (size_t i = 0; i < drawables.size(); ++i) {
                    if (!ranges[i].any()) continue;
                    loadMatrix(gl, uniformModel, drawables[i]->modelMatrix);
                    drawables[i]->drawLines(ranges[i].first, ranges[i].end);
                    lastDraw = DrawKind::Passed;
                }
            }
            endDrawing();
        }
        // Each drawable's lines on top are stored for the next keptPictureFollows to compare
        // against.
        baseTops_.clear();
        for (const ShaderDrawable* drawable : drawables) baseTops_.push_back(drawable->linesOnTop());
        baseValid_ = true;

        // The target holds the last picture: only where it changes is copied again.
        const PictureDamage changes = keptPictureChanges(ranges, width, height);
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, baseFramebuffer_);
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // The target still holds the last frame, so only the damaged parts, or everything, are
        // copied before the overlays are drawn over them.
        if (changes.all) {
            gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        for (const PaintRect& part : changes.parts.rects()) {
            const GLint x0 = GLint(part.x0), y0 = GLint(part.y0), x1 = GLint(part.x1), y1 = GLint(part.y1);
            gl.blitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        damage_.add(changes);
        // This binds the target for both reading and drawing again, for the overlay pass.
        gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (program) {
            beginDrawing(smooth);
            drawDrawables(Layer::Overlays);
            endDrawing();
        }
    }
    vertexCount = int(vertices);
    glFinish();  // the draw's whole cost, for pacing the next one
    gl.bindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    drawnStamp_ = std::move(stamp);
    drawn_ = true;
    ++pictureVersion;
    lastDrawStart_ = start;
    lastDrawSeconds_ = steadySeconds() - start;
    // Only whole pictures measure the full-detail cost that coarseDetailDue weighs; partial and
    // coarse draws would understate it.
    if (lastDraw == DrawKind::Whole) fullDetailSeconds_ = lastDrawSeconds_;
    if (changedFromPicture) lastViewChange_ = steadySeconds();  // from the end of the draw: slow draws still move
    return true;
}

// The canvas size is truncated to whole pixels for the target; the image is still stretched over
// the fractional size.
bool ToolpathView::render(float width, float height) {
    if (softwareMode || shaderFailed) return false;
    if (width < kSmallestTarget || height < kSmallestTarget) return true;
    // The picture is drawn before the mouse is read, so this frame's drag shows in the next
    // frame's picture.
    if (!renderTarget(int(width), int(height), ImGui::GetTime())) return false;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size(width, height);
    // An invisible button covering the canvas for all three mouse buttons makes the canvas the
    // active item while dragging; this is what IsItemActive reports to the camera.
    ImGui::InvisibleButton("##toolpath3d_canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const ImGuiIO& io = ImGui::GetIO();
    CanvasMouse mouse;
    mouse.activated = ImGui::IsItemActivated();
    mouse.active = ImGui::IsItemActive();
    mouse.hovered = ImGui::IsItemHovered();
    mouse.leftDown = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    mouse.rightDown = ImGui::IsMouseDown(ImGuiMouseButton_Right);
    mouse.middleDown = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    mouse.shift = io.KeyShift;
    // A lock threshold of 0 reports the drag from the very first pixel of movement, so turning and
    // panning start at once.
    const ImVec2 left = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f);
    const ImVec2 right = ImGui::GetMouseDragDelta(ImGuiMouseButton_Right, 0.0f);
    const ImVec2 middle = ImGui::GetMouseDragDelta(ImGuiMouseButton_Middle, 0.0f);
    mouse.dragLeft[0] = left.x;
    mouse.dragLeft[1] = left.y;
    mouse.dragRight[0] = right.x;
    mouse.dragRight[1] = right.y;
    mouse.dragMiddle[0] = middle.x;
    mouse.dragMiddle[1] = middle.y;
    mouse.wheel = io.MouseWheel;
    mouse.wheelH = io.MouseWheelH;
    mouse.mouse[0] = io.MousePos.x;
    mouse.mouse[1] = io.MousePos.y;
    mouse.canvasMin[0] = origin.x;
    mouse.canvasMin[1] = origin.y;
    mouse.canvasSize[0] = width;
    mouse.canvasSize[1] = height;
    camera.handleMouse(mouse);
    // Read by the next renderTarget as movement; the wheel counts only while the pointer is over
    // the canvas.
    interacting_ = mouse.active || (mouse.hovered && (mouse.wheel != 0 || mouse.wheelH != 0));

    // The offscreen image is upside down in memory.
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 end(origin.x + width, origin.y + height);
    // The GL texture name is passed as the ImGui texture ID, and the image is shown at the cursor
    // position taken before the button advanced it.
    drawList->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(colourTexture)), origin, end,
                       ImVec2(0, 1), ImVec2(1, 0), IM_COL32_WHITE);
    drawList->AddRect(origin, end, ImGui::GetColorU32(ImVec4(0.784f, 0.784f, 0.784f, 1.0f)), 0.0f, 0, 1.0f);
    return true;
}

// The presets use the same ImGui clock that render passes to renderTarget, so advance measures the
// transition on that clock.
void ToolpathView::showTop() { camera.showTop(ImGui::GetTime()); }
void ToolpathView::showFront() { camera.showFront(ImGui::GetTime()); }
void ToolpathView::showLeft() { camera.showLeft(ImGui::GetTime()); }
void ToolpathView::showIsometric() { camera.showIsometric(ImGui::GetTime()); }

// The drawables are forgotten, so they must be added again before the next render. coarse is not
// in that list: it is released separately and flagged for upload, so its data is sent again the
// next time it is drawn.
void ToolpathView::release() {
    for (ShaderDrawable* drawable : drawables) drawable->releaseBuffers();
    drawables.clear();
    const GlApi* gl = glApi();
    if (gl && program) gl->deleteProgram(program);
    if (gl && framebuffer) gl->deleteFramebuffers(1, &framebuffer);
    if (colourTexture) glDeleteTextures(1, &colourTexture);
    if (gl && depthBuffer) gl->deleteRenderbuffers(1, &depthBuffer);
    if (gl && baseFramebuffer_) gl->deleteFramebuffers(1, &baseFramebuffer_);
    if (baseTexture_) glDeleteTextures(1, &baseTexture_);
    program = framebuffer = colourTexture = depthBuffer = 0;
    baseFramebuffer_ = baseTexture_ = 0;
    targetWidth = targetHeight = baseWidth_ = baseHeight_ = 0;
    drawn_ = false;
    baseValid_ = false;
    coarseShown_ = false;
    overlayArea_.reset();
    // After a release everything counts as changed, so the next takeDamage repaints the whole
    // canvas.
    damage_.addAll();
    if (coarse) {
        coarse->releaseBuffers();
        coarse->needsUpload = true;
    }
}

}  // namespace preview
