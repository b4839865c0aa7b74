// The time to build one Studio frame (headless, the program's own drawing code) while a program
// streams to the virtual controller with the command queue following, for a 1,000-line and a
// 1,000,000-line program, at five screen sizes. Prints the median and the 95th percentile per frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/main_layout_gui.h"
#include "app/ui_preferences.h"
#include "consent/privacy_state.h"
#include "grbl/client_test_support.h"
#include "grbl/program_document.h"
#include "ui_bench.h"
#include "virtual_grbl/virtual_grbl.h"

CncController controller(testsupport::fastTiming());

namespace {

// The line count is part of the file name, so the 1,000- and 1,000,000-line jobs sit side by side.
// For example, i = 201 gives "G1 X0.1 Y0.1 S201 F6000".
std::string writeJob(const std::filesystem::path& folder, int lines) {
    const std::filesystem::path path = folder / ("job_" + std::to_string(lines) + ".nc");
    std::ofstream out(path);
    for (int i = 0; i < lines; ++i) out << "G1 X" << (i % 200) * 0.1 << " Y" << (i / 200) * 0.1 << " S" << (i % 1000) << " F6000\n";
    return path.string();
}

struct Figures {
    double median = 0.0;
    double p95 = 0.0;
    // The lines sent during the timed frames; this shows that streaming went on while they were
    // measured.
    int linesSentDuring = 0;
};

struct Screen {
    const char* name;
    float width, height, contentScale;
};

// A fresh virtual controller and bench are made for each screen. The bench waits until the
// controller is idle with its firmware options seen, loads the program, turns the preflight
// warning off and starts the job. Timing begins only after more than 100 lines have been sent.
Figures measure(const std::string& path, int frames, const Screen& screen) {
    vgrbl::Options options;
    options.timeScale = 1000.0;
    options.bootDelay = std::chrono::milliseconds(5);
    vgrbl::VirtualGrbl grbl(options);
    uitest::UiBench bench(MainLayout);
    bench.setDisplay(screen.width, screen.height, screen.contentScale);
    controller.connect(grbl.devicePath(), 115200);
    bench.framesUntil([] { return controller.isReadyIdle() && controller.getFirmwareInfo().optionsSeen; }, 10.0);
    openProgramFile(controller, path, recentFiles());
    bench.frames(3);
    uiPreferences().preflightWarning = false;
    controller.startJob();
    bench.framesUntil([] { return controller.getLinesSent() > 100; }, 10.0);

    const int sentBefore = controller.getLinesSent();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        // Uses steady wall time per frame, unlike a processor clock.
        const auto start = std::chrono::steady_clock::now();
        bench.frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Figures figures;
    figures.linesSentDuring = controller.getLinesSent() - sentBefore;
    controller.stopJob();
    controller.disconnect();
    // With 300 frames the 95th percentile is index 285; with 600 frames it is index 570.
    std::sort(times.begin(), times.end());
    figures.median = times[times.size() / 2];
    figures.p95 = times[times.size() * 95 / 100];
    return figures;
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brovane-studio-frame";
    std::filesystem::create_directories(folder);
    privacyState().accepted = true;
    privacyState().agreementVersion = CURRENT_AGREEMENT_VERSION;
    // The last screen is 3840 x 2160 at a content scale of 2.
    const Screen screens[] = {{"1280x720", 1280, 720, 1.0f},   {"1366x768", 1366, 768, 1.0f},
                              {"1920x1080", 1920, 1080, 1.0f}, {"2560x1440", 2560, 1440, 1.0f},
                              {"3840x2160@2", 3840, 2160, 2.0f}};
    std::printf("%-12s %-10s %12s %12s %14s\n", "screen", "program", "median ms", "p95 ms", "lines sent");
    for (int lines : {1000, 1000000}) {
        const std::string job = writeJob(folder, lines);
        for (const Screen& screen : screens) {
            // The 1,000,000-line program gets 600 timed frames, while the 1,000-line one gets 300.
            const Figures f = measure(job, lines == 1000 ? 300 : 600, screen);
            std::printf("%-12s %-10d %12.3f %12.3f %14d\n", screen.name, lines, f.median, f.p95, f.linesSentDuring);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
