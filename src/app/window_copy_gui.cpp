#include "app/window_copy_gui.h"

#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "preview/scene_stamp.h"

namespace {

bool copyRefused = false;

int noteCopyRefused(Display*, XErrorEvent*) {
    copyRefused = true;
    return 0;
}

// The window's size on the server now (a round trip), 0 x 0 when it cannot be read.
void serverWindowSize(Display* display, Window window, int& width, int& height) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) == 0) w = h = 0;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

}  // namespace

WindowCopy::WindowCopy(GLFWwindow* window) : window_(window) {
    // On a graphics card swapping is cheap and copied parts could tear: only a software rasteriser.
    if (!preview::isSoftwareRasteriser(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))) return;
    Display* display = glfwGetX11Display();
    if (display == nullptr || glfwGetGLXWindow(window) == 0) return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) return;
    copySubBuffer_ = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

bool WindowCopy::present(const std::vector<PaintRect>& rects, int width, int height) {
    if (copySubBuffer_ == nullptr || width <= 0 || height <= 0) return false;
    Display* display = glfwGetX11Display();
    int windowWidth = 0, windowHeight = 0;
    serverWindowSize(display, glfwGetX11Window(window_), windowWidth, windowHeight);
    const bool windowAsPainted = windowWidth == width && windowHeight == height;
    const bool steady = windowAsPainted && copiedWidth_ == width && copiedHeight_ == height;
    if (!steady) {
        // The caller swaps; the driver's buffer then takes the window's size, and the next frame painted at
        // that size may copy its parts. While the window is still changing, not even that.
        copiedWidth_ = windowAsPainted ? width : 0;
        copiedHeight_ = windowAsPainted ? height : 0;
        return false;
    }
    const GLXWindow drawable = glfwGetGLXWindow(window_);
    // Should the window have changed size after all, the refusal is noted instead of ending the program.
    XSync(display, False);
    copyRefused = false;
    XErrorHandler previous = XSetErrorHandler(noteCopyRefused);
    for (const PaintRect& r : rects) {
        const int x0 = std::max(0, int(std::floor(r.x0))), x1 = std::min(width, int(std::ceil(r.x1)));
        const int y0 = std::max(0, int(std::floor(r.y0))), y1 = std::min(height, int(std::ceil(r.y1)));
        if (x1 <= x0 || y1 <= y0) continue;
        copySubBuffer_(display, drawable, x0, height - y1, x1 - x0, y1 - y0);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (copyRefused) copiedWidth_ = copiedHeight_ = 0;
    return !copyRefused;
}
