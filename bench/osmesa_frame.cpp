// The measurement behind the software renderer's choice of rasteriser: one 1920 x 1080 Studio frame painted
// by the program's OpenGL back end into Mesa's off-screen renderer (OSMesa, on the processor) against the
// rasteriser of the software mode. Wall time and processor time of the whole process (Mesa paints with
// worker threads), median of 100 frames, and the share of pixels in which the two pictures differ.
// Built only when libosmesa6-dev is installed.
#include <GL/osmesa.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/main_layout_gui.h"
#include "app/software_renderer_gui.h"
#include "consent/privacy_state.h"
#include "grbl/client_test_support.h"
#include "grbl/program_document.h"
#include "ui_bench.h"

// The global controller that the program's code works on; openProgramFile below loads the job into
// it, and it is built with the fast test timing.
CncController controller(testsupport::fastTiming());

// The back end's loader (compiled into its copy for this program), filled from OSMesa.
extern "C" {
// The back end's loader asks this kind of function for each OpenGL entry point by name; mesaProc
// below answers with OSMesa's addresses.
typedef void (*GL3WglProc)(void);
typedef GL3WglProc (*GL3WGetProcAddressProc)(const char* proc);
int imgl3wInit2(GL3WGetProcAddressProc proc);
}

namespace {

// Each median in medianCost is taken over kFrames paints.
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 100;
constexpr std::uint32_t kClearColor = 0xFFFAF7F6u;

// Converts the clock's seconds and nanoseconds to milliseconds; for example, 2 s and 500,000 ns
// give 2000.5 ms.
double clockMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Cost {
    double wall = 0.0, processor = 0.0;
};

// Paints kFrames times, timing each paint on the monotonic wall clock and on the process CPU
// clock. The process clock adds up all threads, so Mesa's worker threads count. The two lists are
// sorted separately, so the wall and processor medians may come from different frames. With 100
// frames both take index 50, the upper of the two middle values.
Cost medianCost(const std::function<void()>& paint) {
    std::vector<double> wall, processor;
    for (int i = 0; i < kFrames; ++i) {
        const double w = clockMilliseconds(CLOCK_MONOTONIC), p = clockMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        paint();
        wall.push_back(clockMilliseconds(CLOCK_MONOTONIC) - w);
        processor.push_back(clockMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - p);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(processor.begin(), processor.end());
    return {wall[wall.size() / 2], processor[processor.size() / 2]};
}

GL3WglProc mesaProc(const char* name) { return reinterpret_cast<GL3WglProc>(OSMesaGetProcAddress(name)); }

// This program's own calls go to OSMesa's functions by address too, not to the system's libGL.
struct MesaCalls {
    void (*viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*clear)(GLbitfield);
    void (*finish)();
    const GLubyte* (*getString)(GLenum);
};

// Casts OSMesa's untyped address to the exact pointer type of the MesaCalls field it fills.
template <typename F>
F mesaFunction(const char* name) {
    return reinterpret_cast<F>(OSMesaGetProcAddress(name));
}

// The OSMesa buffer is read bottom row first, so row y of the software picture is matched with row
// kHeight-1-y. Only the three bytes at shifts 0, 8 and 16 are compared. A pixel differs when its
// largest byte difference exceeds 16; for example, 0x10 against 0x25 is 21 and counts. The count
// is divided by 2,073,600 pixels.
double differingShare(const std::vector<std::uint32_t>& bottomUp, const std::vector<std::uint32_t>& topDown) {
    std::size_t differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t a = bottomUp[static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x];
            const std::uint32_t b = topDown[static_cast<std::size_t>(y) * kWidth + x];
            int largest = 0;
            for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            differing += largest > 16;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(kWidth) * kHeight);
}

}  // namespace

int main() {
    // The program's data folder is pointed at a temporary folder through APPDATA, and the privacy
    // agreement is set as accepted at the current version.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brovane-osmesa-frame";
    std::filesystem::create_directories(folder);
    setenv("APPDATA", folder.c_str(), 1);
    privacyState().accepted = true;
    privacyState().agreementVersion = CURRENT_AGREEMENT_VERSION;

    // A zero-terminated attribute list: RGBA, no depth or stencil bits, and a compatibility
    // profile of version 3.0.
    const int attributes[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 0, OSMESA_STENCIL_BITS, 0,
                              OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, OSMESA_CONTEXT_MAJOR_VERSION, 3,
                              OSMESA_CONTEXT_MINOR_VERSION, 0, 0};
    const double startContext = clockMilliseconds(CLOCK_MONOTONIC);
    OSMesaContext context = OSMesaCreateContextAttribs(attributes, nullptr);
    std::vector<std::uint32_t> mesaPixels(static_cast<std::size_t>(kWidth) * kHeight);
    // OSMesaMakeCurrent binds mesaPixels as the colour buffer, so every Mesa paint writes straight
    // into this vector.
    if (context == nullptr || !OSMesaMakeCurrent(context, mesaPixels.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        std::printf("OSMesa: no OpenGL 3.0 context could be created\n");
        return 1;
    }
    uitest::UiBench bench(MainLayout);
    // The loader is filled before Init because Init already calls OpenGL. GLSL 130 matches the 3.0
    // context.
    if (imgl3wInit2(mesaProc) != 0 || !ImGui_ImplOpenGL3_Init("#version 130")) {
        std::printf("OSMesa: the OpenGL back end did not start\n");
        return 1;
    }
    const MesaCalls gl{mesaFunction<decltype(MesaCalls::viewport)>("glViewport"),
                       mesaFunction<decltype(MesaCalls::clearColor)>("glClearColor"),
                       mesaFunction<decltype(MesaCalls::clear)>("glClear"), mesaFunction<decltype(MesaCalls::finish)>("glFinish"),
                       mesaFunction<decltype(MesaCalls::getString)>("glGetString")};
    ImGui_ImplOpenGL3_NewFrame();  // makes the font texture
    // The Mesa font texture is saved because compare puts it back after each software run.
    const ImTextureID mesaTexture = ImGui::GetIO().Fonts->TexID;
    std::printf("OSMesa context and back end ready after %.0f ms: %s, %s\n", clockMilliseconds(CLOCK_MONOTONIC) - startContext,
                reinterpret_cast<const char*>(gl.getString(GL_RENDERER)), reinterpret_cast<const char*>(gl.getString(GL_VERSION)));

    std::vector<std::uint32_t> softwarePixels(mesaPixels.size());
    // glFinish waits until Mesa has finished, so the timing covers the whole paint and mesaPixels
    // holds the picture.
    const auto paintMesa = [&gl] {
        gl.viewport(0, 0, kWidth, kHeight);
        gl.clearColor(0.965f, 0.97f, 0.98f, 1.0f);
        gl.clear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        gl.finish();
    };
    const auto paintOwn = [&softwarePixels] {
        std::fill(softwarePixels.begin(), softwarePixels.end(), kClearColor);
        paintSoftware(*ImGui::GetDrawData(), softwarePixels.data(), kWidth, kHeight, SoftwareOptions{});
    };
    // Order matters here. The software renderer is initialised and a frame is built before its
    // paints, so the draw data refers to its textures. After shutdown, the Mesa font texture is
    // restored, a frame is rebuilt and Mesa paints once more, so the two compared pictures come
    // from consecutive builds of the same screen.
    const auto compare = [&](const char* screen) {
        bench.frames(3);
        const Cost mesa = medianCost(paintMesa);
        initSoftwareRenderer();
        bench.frame();
        const Cost own = medianCost(paintOwn);
        shutdownSoftwareRenderer();
        ImGui::GetIO().Fonts->SetTexID(mesaTexture);
        bench.frame();
        paintMesa();
        std::printf("%-30s OSMesa %6.2f ms wall %6.2f ms processor | own %6.2f ms wall %6.2f ms processor | %.2f %% of pixels differ\n",
                    screen, mesa.wall, mesa.processor, own.wall, own.processor, 100.0 * differingShare(mesaPixels, softwarePixels));
    };
    compare("Studio, no program");
    // Writes lines such as "G1 X1 Y1 F6000" for i = 401; X cycles through 0 to 399 and Y rises
    // every 400 lines.
    std::ofstream(folder / "job.nc") << [] {
        std::string text;
        for (int i = 0; i < 100000; ++i) text += "G1 X" + std::to_string(i % 400) + " Y" + std::to_string(i / 400) + " F6000\n";
        return text;
    }();
    openProgramFile(controller, (folder / "job.nc").string(), recentFiles());
    compare("100,000-line program loaded");

    // The back end is shut down while its context still exists, and only then is the context
    // destroyed.
    ImGui_ImplOpenGL3_Shutdown();
    OSMesaDestroyContext(context);
    std::filesystem::remove_all(folder);
    return 0;
}
