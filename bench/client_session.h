// What the client benchmarks share: waiting for a condition with a deadline, and a client connected to
// a virtual controller until it has read the build information and is idle.
#pragma once

#include <chrono>
#include <thread>

#include "grbl/cnc_controller.h"
#include "virtual_grbl/virtual_grbl.h"

namespace benchsupport {

template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

inline bool connectUntilIdle(CncController& client, vgrbl::VirtualGrbl& machine) {
    return client.connect(machine.devicePath(), 115200) &&
           waitFor([&] { return client.getFirmwareInfo().optionsSeen && client.isReadyIdle(); },
                   std::chrono::seconds(10));
}

}  // namespace benchsupport
