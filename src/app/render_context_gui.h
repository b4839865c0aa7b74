// The window's rendering state and the one function that produces a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/partial_paint_gui.h"

struct GLFWwindow;
class WindowCopy;
namespace preview {
class ToolpathView;
}

struct RenderContext {
    bool softwareMode = false;
    bool rendering = false;  // guards against re-entrant frames from window callbacks
    bool forcePaint = true;  // the window needs painting even if the frame looks like the last one
    unsigned long long lastFrameHash = 0;  // of the last painted frame's draw data
    unsigned long long lastPictureVersion = 0;  // of the 3D view's picture in the last painted frame
    PartialPaint partialPaint;  // OpenGL only
    std::shared_ptr<WindowCopy> windowCopy;  // OpenGL only, made with the first frame
    bool windowHoldsLastPaint = false;  // parts were copied to the window, no buffers swapped since
    float clearColor[4] = {0.965f, 0.97f, 0.98f, 1.0f};
    GLFWwindow* window = nullptr;
    std::vector<std::uint32_t> pixels;  // software mode only
};

// Builds one frame and paints it, unless it is the same picture as the one on the window; does nothing
// while a frame is already being produced.
void renderFrame(RenderContext& context);

// The 3D view's new picture as a texture to show again: where its pictures changed since the last call.
RedrawnTexture redrawnViewPicture(preview::ToolpathView& view);

// Registers the context as the window's user pointer and repaints from the refresh and
// framebuffer-size callbacks, so the window stays painted while it is resized.
void installRenderCallbacks(RenderContext& context);
