// Key release to jog cancel: the real program (started by bench/key_release_cancel.sh under Xvfb) is
// connected to a virtual controller this program runs; a jog key is held through XTest until the long
// jog line arrives, then released, and the time until the 0x85 byte reaches the controller is measured.
// Usage: key_release_cancel PORTS_FOLDER READY_FILE COUNT (the script starts the program once READY_FILE
// exists, and connects it). Prints each latency, median and worst in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "virtual_grbl/port_registration.h"
#include "virtual_grbl/virtual_grbl.h"

// After the controller's headers: Xlib's macros (None, Status) would clash with their names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Condition>
bool waitFor(Condition condition, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

long cancels(const vgrbl::VirtualGrbl& grbl) {
    const std::string bytes = grbl.receivedRealtime();
    return std::count(bytes.begin(), bytes.end(), '\x85');
}

bool jogLineArrived(const vgrbl::VirtualGrbl& grbl) {
    for (const std::string& line : grbl.receivedLines()) {
        if (line.rfind("$J=", 0) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORTS_FOLDER READY_FILE COUNT\n", argv[0]);
        return 2;
    }
    vgrbl::Options options;
    options.timeScale = 1.0;
    options.profile = vgrbl::Profile::Router;
    vgrbl::VirtualGrbl grbl(options);
    vgrbl::PortRegistration registration(argv[1], grbl.devicePath());
    const int count = std::atoi(argv[3]);
    std::fclose(std::fopen(argv[2], "w"));

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const auto settingsRead = [&] {
        const std::vector<std::string> lines = grbl.receivedLines();
        return std::find(lines.begin(), lines.end(), "$$") != lines.end();
    };
    if (!waitFor(settingsRead, 30.0)) {
        std::fprintf(stderr, "the program did not connect\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const KeyCode right = XKeysymToKeycode(display, XK_Right);
    const KeyCode left = XKeysymToKeycode(display, XK_Left);
    std::vector<double> latencies;
    for (int i = 0; i < count; ++i) {
        grbl.clearRecord();
        const KeyCode key = i % 2 == 0 ? right : left;  // back and forth, to stay inside the travel
        XTestFakeKeyEvent(display, key, True, 0);
        XFlush(display);
        if (!waitFor([&] { return jogLineArrived(grbl); }, 3.0)) {
            std::fprintf(stderr, "release %d: no jog line\n", i + 1);
            XTestFakeKeyEvent(display, key, False, 0);
            XFlush(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long before = cancels(grbl);
        const auto released = Clock::now();
        XTestFakeKeyEvent(display, key, False, 0);
        XFlush(display);
        if (!waitFor([&] { return cancels(grbl) > before; }, 2.0)) {
            std::fprintf(stderr, "release %d: no cancel\n", i + 1);
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
        latencies.push_back(ms);
        std::printf("release %2d: %.2f ms\n", i + 1, ms);
        waitFor([&] { return grbl.stateText() == "Idle"; }, 3.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the client sees Idle in a status report
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("key release to 0x85 at the controller: median %.2f ms, worst %.2f ms over %zu releases\n",
                latencies[latencies.size() / 2], latencies.back(), latencies.size());
    XCloseDisplay(display);
    return 0;
}
