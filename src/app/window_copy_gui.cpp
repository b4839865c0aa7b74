#include "app/window_copy_gui.h"

#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <GL/glx.h>

#include <cmath>
#include <cstring>

#include "preview/scene_stamp.h"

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

void WindowCopy::present(const std::vector<PaintRect>& rects, int framebufferHeight) const {
    if (copySubBuffer_ == nullptr) return;
    Display* display = glfwGetX11Display();
    const GLXWindow drawable = glfwGetGLXWindow(window_);
    for (const PaintRect& r : rects) {
        const int x0 = int(std::floor(r.x0)), x1 = int(std::ceil(r.x1));
        const int y0 = int(std::floor(r.y0)), y1 = int(std::ceil(r.y1));
        if (x1 <= x0 || y1 <= y0) continue;
        copySubBuffer_(display, drawable, x0, framebufferHeight - y1, x1 - x0, y1 - y0);
    }
    XFlush(display);
}
