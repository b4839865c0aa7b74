// A client test fixture against a virtual controller: connect until idle, load lines, read fields locked.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "grbl/cnc_controller.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

namespace testsupport {

inline vgrbl::Options virtualMachine(double timeScale) {
    vgrbl::Options options;
    options.timeScale = timeScale;
    options.bootDelay = std::chrono::milliseconds(10);
    return options;
}

class ClientOnVirtualGrbl : public ::testing::Test {
protected:
    // Connects, waits for the controller to be idle and its build information to be read, and starts
    // the controller's record afresh.
    void connectIdle(vgrbl::VirtualGrbl& machine) {
        ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
        ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
        machine.clearRecord();
    }

    void load(const std::vector<std::string>& texts) {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.programLines = makeProgram(texts);
    }

    template <typename Read>
    auto locked(Read read) {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        return read(client);
    }

    bool halted() {
        return locked([](CncController& c) { return c.jobHalted; });
    }

    // Stops and waits for the controller's greeting after the reset, so that nothing started next can
    // be cleared by a greeting still on its way (a status report from before the reset may already
    // have shown the machine idle again).
    void stopAndAwaitGreeting() {
        client.stopJob();
        ASSERT_TRUE(waitUntil([&] { return greetedSinceReset(client); }));
    }

    // The console holds this client message or received line (with its "<< " marker).
    bool logged(const std::string& message) const { return consoleHas(client, "<< " + message); }

    CncController client{fastTiming()};
};

}  // namespace testsupport
