// Program entry: the window, the interface library, fonts and theme, the frame loop and the shutdown.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/app_icon_gui.h"
#include "app/application_controller.h"
#include "app/data_directory.h"
#include "app/fonts_gui.h"
#include "app/frame_activity_gui.h"
#include "app/frame_pacer.h"
#include "app/huge_page_malloc.h"
#include "app/key_input_gui.h"
#include "app/render_context_gui.h"
#include "app/software_renderer_gui.h"
#include "app/theme_gui.h"
#include "app/ui_globals.h"
#include "app/window_events_gui.h"
#include "consent/background_tasks.h"
#include "consent/environment_report.h"
#include "consent/privacy_state.h"
#include "machine/send_stages_setup.h"
#include "preview/toolpath_scene.h"

// Built before the entry runs and destroyed after it returns: its worker thread runs for the whole
// program, and its destructor stops the worker and closes the port without sending anything.
CncController controller;

namespace {

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr double kSoftwareFrameGap = 0.016;  // software frames: about 60 a second at most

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

int main(int, char** argv) {
    restartWithHugePageMalloc(argv);
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "Error: Failed to initialize GLFW\n");
        return 1;
    }

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(kWindowWidth, kWindowHeight, "Brovane Control", nullptr, nullptr);
    // Without OpenGL 3.0 the interface is painted on the processor.
    const bool softwareMode = window == nullptr;
    if (softwareMode) window = createSoftwareWindow(kWindowWidth, kWindowHeight);
    if (window == nullptr) {
        glfwTerminate();
        return 1;
    }
    if (!softwareMode) {
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
    }
    glfwSetWindowSizeLimits(window, kWindowWidth, kWindowHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    setApplicationIcon(window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = imguiIniPath().c_str();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;

    loadFonts();
    applyLightTheme();
    if (softwareMode) {
        ImGui_ImplGlfw_InitForOther(window, true);
        initSoftwareRenderer();
    } else {
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 130");
    }
    installKeyInput(window);

    RenderContext context;
    context.softwareMode = softwareMode;
    context.window = window;
    installRenderCallbacks(context);

    // The 3D view's scene; its OpenGL objects are made on its first frame.
    preview::createToolpathScene(softwareMode);

    if (softwareMode) setRendererInfo("Software", "", true);
    else setRendererInfo("OpenGL", contextVersionText(window), false);
    privacyState() = loadPrivacyState();
    refreshEnvironment();
    initEnvironmentReporting();

    installSendStages(controller);
    controller.setChangeListener(wakeFrameLoop);
    FramePacer pacer;
    const double interval = softwareMode ? kSoftwareFrameGap : displayInterval();
    bool fontPixelsReleased = false;
    while (!glfwWindowShouldClose(window)) {
        const double wait = pacer.nextWait(glfwGetTime(), interval);
        if (waitForWindowEvents(wait)) pacer.noteEarlyWake();
        // No vertical sync holds software frames back: input alone must not draw them back to back.
        const double hold = softwareMode ? pacer.holdBeforeFrame(glfwGetTime(), kSoftwareFrameGap) : 0.0;
        if (hold > 0.0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(hold));
            glfwPollEvents();
        }
        if (!context.rendering) renderFrame(context);
        if (releaseHeldKeys(window)) requestAnimationFrames();  // the next frame sees the key up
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
    if (!softwareMode) releasePartialPaint(context.partialPaint);
    if (softwareMode) shutdownSoftwareRenderer();
    else ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
