// Program entry: the window, the interface library, fonts and theme, the frame loop and the shutdown.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <string>

#include "app/app_icon_gui.h"
#include "app/application_controller.h"
#include "app/data_directory.h"
#include "app/fonts_gui.h"
#include "app/frame_activity_gui.h"
#include "app/frame_pacer.h"
#include "app/render_context_gui.h"
#include "app/theme_gui.h"
#include "app/ui_globals.h"
#include "consent/background_tasks.h"
#include "consent/environment_report.h"
#include "consent/privacy_state.h"
#include "preview/toolpath_scene.h"

// Built before the entry runs and destroyed after it returns: its worker thread runs for the whole
// program, and its destructor stops the worker and closes the port without sending anything.
CncController controller;

namespace {

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

void onGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW Error %d: %s\n", code, description);
}

// The client's worker wakes the frame loop when something on screen may have changed.
void wakeFrameLoop() { glfwPostEmptyEvent(); }

double displayInterval() {
    const GLFWvidmode* mode = glfwGetPrimaryMonitor() != nullptr ? glfwGetVideoMode(glfwGetPrimaryMonitor()) : nullptr;
    return mode != nullptr && mode->refreshRate > 0 ? 1.0 / mode->refreshRate : 1.0 / 60.0;
}

std::string contextVersionText(GLFWwindow* window) {
    return std::to_string(glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR)) + "." +
           std::to_string(glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR)) + "." +
           std::to_string(glfwGetWindowAttrib(window, GLFW_CONTEXT_REVISION));
}

}  // namespace

int main() {
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "Error: Failed to initialize GLFW\n");
        return 1;
    }

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(kWindowWidth, kWindowHeight, "Brovane Control", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "Error: could not create an OpenGL 3.0 window (see the GLFW error above).\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    glfwSetWindowSizeLimits(window, kWindowWidth, kWindowHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    setApplicationIcon(window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = imguiIniPath().c_str();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;

    loadFonts();
    applyLightTheme();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    RenderContext context;
    context.softwareMode = false;
    context.window = window;
    installRenderCallbacks(context);

    // The 3D view's scene; its OpenGL objects are made on its first frame.
    preview::createToolpathScene(context.softwareMode);

    setRendererInfo("OpenGL", contextVersionText(window), false);
    privacyState() = loadPrivacyState();
    refreshEnvironment();
    initEnvironmentReporting();

    controller.setChangeListener(wakeFrameLoop);
    FramePacer pacer;
    const double interval = displayInterval();
    bool fontPixelsReleased = false;
    while (!glfwWindowShouldClose(window)) {
        const double wait = pacer.nextWait(glfwGetTime(), interval);
        const double waitStart = glfwGetTime();
        if (wait > 0.0) glfwWaitEventsTimeout(wait);
        else glfwPollEvents();
        if (wait > 0.0 && glfwGetTime() - waitStart < wait - 0.001) pacer.noteEarlyWake();
        if (!context.rendering) renderFrame(context);
        pacer.noteFrame(glfwGetTime(), frameWantsMore());
        if (!fontPixelsReleased) {
            // The renderer made the font texture during the first frame; the CPU copy is not needed again.
            io.Fonts->ClearTexData();
            fontPixelsReleased = true;
        }
        if (quitRequested) glfwSetWindowShouldClose(window, GLFW_TRUE);
    }

    controller.setChangeListener(nullptr);
    waitForBackgroundTasks();
    preview::destroyToolpathScene();  // while the OpenGL context still exists
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
