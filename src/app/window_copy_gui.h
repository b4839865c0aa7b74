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
    // Copies the rectangles (framebuffer pixels, rows from the top) of a back buffer painted at
    // width x height to the window. The driver's back buffer follows the window's size only when buffers
    // are swapped, and a part copied from beyond it is refused by the X server (which would end the
    // program): so nothing is copied while the window's size is not the painted one, nor the one the
    // last copy was made at. False when nothing or not all was copied: the caller then swaps the
    // whole buffer, and the next frame is painted whole.
    bool present(const std::vector<PaintRect>& rects, int width, int height);

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    GLFWwindow* window_;
    CopySubBuffer copySubBuffer_ = nullptr;
    int copiedWidth_ = 0;  // the size copies may be made at: the size of the last frame, swapped or copied
    int copiedHeight_ = 0;  // while the window had it (0 while it was changing)
};
