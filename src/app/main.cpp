// Program entry: the window, the interface library, fonts and theme, the frame loop and the shutdown.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app_icon_gui.h"
#include "app/application_controller.h"
#include "app/command_line.h"
#include "app/data_directory.h"
#include "app/frame_activity_gui.h"
#include "app/frame_pacer.h"
#include "app/huge_page_malloc.h"
#include "app/input_watch_gui.h"
#include "app/instance_channel.h"
#include "app/interface_scale_gui.h"
#include "app/key_input_gui.h"
#include "app/render_context_gui.h"
#include "app/software_renderer_gui.h"
#include "app/ui_globals.h"
#include "app/window_events_gui.h"
#include "consent/background_tasks.h"
#include "consent/environment_report.h"
#include "consent/privacy_state.h"
#include "grbl/program_document.h"
#include "machine/send_stages_setup.h"
#include "preview/toolpath_scene.h"
#include "serial/port_argument.h"
#include "serial/virtual_port_registry.h"
#include "ui/studio/start_request.h"
#include "ui/studio/studio_rules.h"

// Built before the entry runs and destroyed after it returns: its worker thread runs for the whole
// program, and its destructor stops the worker and closes the port without sending anything.
CncController controller;

namespace {

constexpr const char* kWindowTitle = "Brovane Control";
constexpr double kSoftwareFrameGap = 0.016;  // software frames: about 60 a second at most
// Software frames show client news about five times a second: every processor-painted frame is costly,
// and that mode has no 3D view whose tool would need to follow faster.
constexpr double kSoftwareFollowInterval = 0.19;

void onGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW Error %d: %s\n", code, description);
}

std::atomic<bool> clientNews{false};

// The client's worker wakes the frame loop when something on screen may have changed.
void wakeFrameLoop() {
    clientNews = true;
    glfwPostEmptyEvent();
}

double displayInterval() {
    const GLFWvidmode* mode = glfwGetPrimaryMonitor() != nullptr ? glfwGetVideoMode(glfwGetPrimaryMonitor()) : nullptr;
    return mode != nullptr && mode->refreshRate > 0 ? 1.0 / mode->refreshRate : 1.0 / 60.0;
}

std::string contextVersionText(GLFWwindow* window) {
    return std::to_string(glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR)) + "." +
           std::to_string(glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR)) + "." +
           std::to_string(glfwGetWindowAttrib(window, GLFW_CONTEXT_REVISION));
}

// What the command line asks, checked before anything else starts (help and version need no display).
// Returns the exit code when this start ends here; otherwise fills `request`.
std::optional<int> readCommandLine(int argc, char** argv, StartRequest& request) {
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case CommandLine::Action::ShowHelp: std::fputs(commandLineUsage().c_str(), stdout); return 0;
        case CommandLine::Action::ShowVersion: std::fputs(versionLine().c_str(), stdout); return 0;
        case CommandLine::Action::UsageError:
            std::fprintf(stderr, "brovane-control: %s\n%s", line.error.c_str(), commandLineUsage().c_str());
            return 2;
        case CommandLine::Action::Run: break;
    }
    if (line.connectPort) {
        request.port = resolvePortArgument(*line.connectPort, virtualPortRegistryDirectory());
        if (!request.port) {
            std::fprintf(stderr, "brovane-control: no device or running virtual controller named %s\n",
                         line.connectPort->c_str());
            return 2;
        }
    }
    if (line.programFile) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(*line.programFile, error).lexically_normal();
        if (error || ::access(absolute.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "brovane-control: cannot read %s: %s\n", line.programFile->c_str(),
                         std::strerror(error ? error.value() : errno));
            return 1;
        }
        request.file = absolute.string();
    }
    // A file alone goes to the window already running, unless a window of its own is asked for.
    if (request.file && !request.port && !line.newWindow) {
        switch (handFileToRunningWindow(instanceSocketPath(), *request.file)) {
            case HandOverResult::NoRunningWindow: break;
            case HandOverResult::Opened: return 0;
            case HandOverResult::Waiting:
                std::fprintf(stderr, "brovane-control: the running window opens %s once it is ready\n", request.file->c_str());
                return 0;
            case HandOverResult::Refused:
                std::fprintf(stderr, "brovane-control: the running window cannot open %s now (a job is running, "
                             "or the file cannot be read); use --new-window for a window of its own\n", request.file->c_str());
                return 1;
        }
    }
    return std::nullopt;
}

// The window title names the loaded program, as desktop programs name their open document.
void showProgramInTitle(GLFWwindow* window, const std::string& baseTitle) {
    static std::string shownPath;
    if (currentProgramPath == shownPath) return;
    shownPath = currentProgramPath;
    const std::string title = shownPath.empty() ? baseTitle : fileNameOf(shownPath) + " - " + baseTitle;
    glfwSetWindowTitle(window, title.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    StartRequest startRequest;
    if (const std::optional<int> exitCode = readCommandLine(argc, argv, startRequest)) return *exitCode;
    restartWithHugePageMalloc(argv);
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "Error: Failed to initialize GLFW\n");
        return 1;
    }

    // The desktop entry's StartupWMClass: docks and task bars group the window under the entry's icon.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "brovane-control");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "brovane-control");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // The design's size on this monitor, or the whole work area of a smaller screen.
    const OpeningSize opening = openingWindowSize();
    glfwWindowHint(GLFW_MAXIMIZED, opening.maximise ? GLFW_TRUE : GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(opening.width, opening.height, kWindowTitle, nullptr, nullptr);
    // Without OpenGL 3.0 the interface is painted on the processor.
    const bool softwareMode = window == nullptr;
    if (softwareMode) window = createSoftwareWindow(opening.width, opening.height, opening.maximise);
    if (window == nullptr) {
        glfwTerminate();
        return 1;
    }
    if (!softwareMode) {
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
    }
    glfwSetWindowSizeLimits(window, kMinimumWindowWidth, kMinimumWindowHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    setApplicationIcon(window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = imguiIniPath().c_str();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;

    startInterfaceScale(window);  // fonts and style at the scale the window opened with
    if (softwareMode) {
        ImGui_ImplGlfw_InitForOther(window, true);
        initSoftwareRenderer();
    } else {
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 130");
    }
    installKeyInput(window);
    watchInput(window);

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
    // The first window listens for files that later starts hand over.
    std::unique_ptr<InstanceChannel> instanceChannel = InstanceChannel::listen(instanceSocketPath(), wakeFrameLoop);
    setInstanceChannel(instanceChannel.get());
    setStartRequest(startRequest);
    const std::string baseTitle = softwareMode ? kSoftwareWindowTitle : kWindowTitle;
    FramePacer pacer;
    if (softwareMode) pacer.followInterval = kSoftwareFollowInterval;
    const double interval = softwareMode ? kSoftwareFrameGap : displayInterval();
    bool fontPixelsReleased = false;
    while (!glfwWindowShouldClose(window)) {
        const double wait = pacer.nextWait(glfwGetTime(), interval);
        const unsigned long inputBefore = inputEventCount();
        const bool early = waitForWindowEvents(wait);
        if (inputEventCount() != inputBefore) pacer.noteInput();
        if (clientNews.exchange(false)) pacer.noteClientChange();
        // News from the client is drawn at a limited rate: until then, only input draws.
        if (early && pacer.nextWait(glfwGetTime(), interval) > 0.0) continue;
        // No vertical sync holds software frames back: input alone must not draw them back to back.
        const double hold = softwareMode ? pacer.holdBeforeFrame(glfwGetTime(), kSoftwareFrameGap) : 0.0;
        if (hold > 0.0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(hold));
            glfwPollEvents();
        }
        const double frameStart = glfwGetTime();  // the pace counts from the start: a slow frame does not slow it
        if (!context.rendering) renderFrame(context);
        showProgramInTitle(window, baseTitle);
        if (takeHandOverArrival()) glfwFocusWindow(window);  // the file manager's double-click shows its window
        if (releaseHeldKeys(window)) requestAnimationFrames();  // the next frame sees the key up
        pacer.noteFrame(frameStart, frameWantsMore());
        if (!fontPixelsReleased) {
            // The renderer made the font texture during the first frame; the CPU copy is not needed again.
            io.Fonts->ClearTexData();
            fontPixelsReleased = true;
        }
        if (quitRequested) glfwSetWindowShouldClose(window, GLFW_TRUE);
    }

    controller.setChangeListener(nullptr);
    setInstanceChannel(nullptr);
    instanceChannel.reset();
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
