// The software renderer's cost for one 1920 x 1080 Studio frame: building the interface (the program's own
// drawing code, headless), painting it on the processor (clear + rasterise), and, when an X server is at
// hand (DISPLAY), copying it to a window without a graphics API. Four screens: no program; a 100,000-line
// program loaded; the same connected to an idle virtual controller; that program streaming with the
// queue following. Prints the median and the 95th percentile of the processor time in milliseconds (the copy
// counts only the program's side of it: the conversion and the request).
#include <GLFW/glfw3.h>

#include <time.h>

#include <algorithm>
#include <chrono>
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
#include "app/ui_preferences.h"
#include "app/x11_presenter_gui.h"
#include "consent/privacy_state.h"
#include "grbl/client_test_support.h"
#include "grbl/program_document.h"
#include "ui_bench.h"
#include "virtual_grbl/virtual_grbl.h"

CncController controller(testsupport::fastTiming());

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kFrames = 200;
constexpr std::uint32_t kClearColor = 0xFFFAF7F6u;

struct Percentiles {
    double median = 0.0, p95 = 0.0;
};

Percentiles percentiles(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 95 / 100]};
}

// Processor time of this thread, so that time taken by other programs on a busy machine does not count.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double millisecondsOf(const std::function<void()>& work) {
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);

void paint() {
    std::fill(pixels.begin(), pixels.end(), kClearColor);
    paintSoftware(*ImGui::GetDrawData(), pixels.data(), kWidth, kHeight, SoftwareOptions{});
}

void report(const char* screen, uitest::UiBench& bench, X11Presenter* presenter) {
    std::vector<double> build, painting, copy, triangleOnly;
    for (int i = 0; i < kFrames; ++i) {
        build.push_back(millisecondsOf([&] { bench.frame(); }));
        painting.push_back(millisecondsOf(paint));
        if (presenter != nullptr) copy.push_back(millisecondsOf([&] { presenter->present(pixels.data(), kWidth, kHeight); }));
    }
    for (int i = 0; i < kFrames / 4; ++i) {
        triangleOnly.push_back(millisecondsOf([] {
            std::fill(pixels.begin(), pixels.end(), kClearColor);
            paintSoftware(*ImGui::GetDrawData(), pixels.data(), kWidth, kHeight, SoftwareOptions{false, false, false});
        }));
    }
    const Percentiles b = percentiles(build), p = percentiles(painting), t = percentiles(triangleOnly);
    std::printf("%-40s %7.2f %7.2f   %7.2f %7.2f   %7.2f %7.2f", screen, b.median, b.p95, p.median, p.p95, t.median, t.p95);
    if (presenter != nullptr) {
        const Percentiles c = percentiles(copy);
        std::printf("   %7.2f %7.2f", c.median, c.p95);
    }
    std::printf("\n");
}

std::string writeJob(const std::filesystem::path& folder, int lines) {
    const std::filesystem::path path = folder / "job.nc";
    std::ofstream out(path);
    for (int i = 0; i < lines; ++i) out << "G1 X" << (i % 400) * 0.1 << " Y" << (i / 400) * 0.1 << " F6000\n";
    return path.string();
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brovane-software-frame";
    std::filesystem::create_directories(folder);
    setenv("APPDATA", folder.c_str(), 1);
    privacyState().accepted = true;
    privacyState().agreementVersion = CURRENT_AGREEMENT_VERSION;

    GLFWwindow* window = nullptr;
    std::unique_ptr<X11Presenter> presenter;
    if (std::getenv("DISPLAY") != nullptr && glfwInit()) {
        window = createSoftwareWindow(kWidth, kHeight, false);
        if (window != nullptr) presenter = std::make_unique<X11Presenter>(window);
    }

    uitest::UiBench bench(MainLayout);
    initSoftwareRenderer();
    std::printf("1920 x 1080, %d frames; milliseconds of processor time, median and 95th percentile\n", kFrames);
    std::printf("%-40s %15s   %15s   %15s", "screen", "build UI", "paint", "paint, no fast");
    if (presenter != nullptr) std::printf("   %15s", presenter->present(pixels.data(), kWidth, kHeight) && presenter->usesSharedMemory()
                                                         ? "copy (MIT-SHM)" : "copy (XPutImage)");
    std::printf("\n");

    bench.frames(5);
    report("Studio, no program", bench, presenter.get());

    const std::string job = writeJob(folder, 100000);
    openProgramFile(controller, job, recentFiles());
    bench.frames(5);
    report("100,000-line program loaded", bench, presenter.get());

    vgrbl::Options options;
    options.timeScale = 1000.0;
    options.bootDelay = std::chrono::milliseconds(5);
    vgrbl::VirtualGrbl grbl(options);
    controller.connect(grbl.devicePath(), 115200);
    bench.framesUntil([] { return controller.isReadyIdle() && controller.getFirmwareInfo().optionsSeen; }, 10.0);
    bench.frames(5);
    report("the same, connected, idle", bench, presenter.get());

    uiPreferences().preflightWarning = false;
    controller.startJob();
    bench.framesUntil([] { return controller.getLinesSent() > 100; }, 10.0);
    report("that program streaming", bench, presenter.get());
    controller.stopJob();
    controller.disconnect();

    shutdownSoftwareRenderer();
    presenter.reset();
    if (window != nullptr) glfwDestroyWindow(window);
    if (std::getenv("DISPLAY") != nullptr) glfwTerminate();
    std::filesystem::remove_all(folder);
    return 0;
}
