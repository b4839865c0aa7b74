#include "app/render_context_gui.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "app/bottom_inset.h"
#include "app/main_layout_gui.h"
#include "app/ui_globals.h"

namespace {

void updateBottomInset(GLFWwindow* window) {
    int windowX = 0, windowY = 0, width = 0, height = 0;
    glfwGetWindowPos(window, &windowX, &windowY);
    glfwGetWindowSize(window, &width, &height);
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorWorkarea(monitor, &workX, &workY, &workWidth, &workHeight);
    }
    bottomInset = workHeight > 0 ? computeBottomInset(windowY, height, workY, workHeight) : 8.0f;
}

void repaintFromCallback(GLFWwindow* window) {
    auto* context = static_cast<RenderContext*>(glfwGetWindowUserPointer(window));
    if (context != nullptr && !context->rendering) renderFrame(*context);
}

void onRefresh(GLFWwindow* window) { repaintFromCallback(window); }

void onFramebufferSize(GLFWwindow* window, int, int) { repaintFromCallback(window); }

}  // namespace

void renderFrame(RenderContext& context) {
    if (context.rendering) return;
    context.rendering = true;
    glfwMakeContextCurrent(context.window);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();

    updateBottomInset(context.window);
    MainLayout();
    ImGui::Render();

    int width = 0, height = 0;
    glfwGetFramebufferSize(context.window, &width, &height);
    if (width > 0 && height > 0) {
        const float* c = context.clearColor;
        glViewport(0, 0, width, height);
        glClearColor(c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(context.window);
    }
    context.rendering = false;
}

void installRenderCallbacks(RenderContext& context) {
    glfwSetWindowUserPointer(context.window, &context);
    glfwSetWindowRefreshCallback(context.window, onRefresh);
    glfwSetFramebufferSizeCallback(context.window, onFramebufferSize);
}
