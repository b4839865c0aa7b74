// Showing only the changed parts of a frame: where OpenGL runs on the processor and GLX offers
// GLX_MESA_copy_sub_buffer, rectangles of the back buffer are copied to the window instead of swapping
// the whole of it, and the back buffer keeps the last frame for the next one.
#pragma once

#include <vector>

#include "app/paint_damage.h"

struct GLFWwindow;

class WindowCopy {
public:
    // With the window's OpenGL context current.
    explicit WindowCopy(GLFWwindow* window);

    bool usable() const { return copySubBuffer_ != nullptr; }
    // Copies the rectangles (framebuffer pixels, rows from the top) of the back buffer to the window.
    void present(const std::vector<PaintRect>& rects, int framebufferHeight) const;

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    GLFWwindow* window_;
    CopySubBuffer copySubBuffer_ = nullptr;
};
