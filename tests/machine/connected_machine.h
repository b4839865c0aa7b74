// A client connected to a virtual GRBL controller over a pseudo-terminal, ready for machine operations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "grbl/client_test_support.h"
#include "grbl/cnc_controller.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

namespace testsupport {

// A typical desktop router at fifty times real speed: slow enough to watch a move, fast enough to keep the
// tests short.
inline vgrbl::Options machineOptions(double timeScale = 50.0) {
    vgrbl::Options options;
    options.profile = vgrbl::Profile::Router;
    options.timeScale = timeScale;
    options.bootDelay = std::chrono::milliseconds(5);
    return options;
}

// A controller with homing switched on: it starts locked in Alarm, as a real machine does.
inline vgrbl::Options homingOptions() {
    vgrbl::Options options = machineOptions();
    options.settings = {{22, 1}};
    return options;
}

class ConnectedMachine {
public:
    // Connects and waits until the controller has greeted, reported `state` and, when idle, answered
    // the build-information request; then clears the controller's record.
    explicit ConnectedMachine(vgrbl::Options options = machineOptions(), const std::string& state = "Idle")
        : grbl(std::move(options)) {
        ready = client.connect(grbl.devicePath(), 115200) && waitUntil([&] {
                    if (client.getStateText() != state) return false;
                    if (state != "Idle") return client.isReadyForHomeOrUnlock();
                    return readyAfterConnecting(client);
                });
        grbl.clearRecord();
    }

    // The lines the controller received since the record was cleared, without the requests the client
    // makes for itself (build information, then the settings for the time estimate).
    std::vector<std::string> lines() const {
        std::vector<std::string> lines = grbl.receivedLines();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line == "$I" || line == "$$"; }),
                    lines.end());
        return lines;
    }

    bool received(const std::string& line) const {
        const std::vector<std::string> all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    // The console holds `message` (without its time stamp).
    bool logged(const std::string& message) const { return consoleHas(client, message); }
    long loggedTimes(const std::string& message) const {
        const std::vector<std::string> messages = consoleMessages(client);
        return std::count(messages.begin(), messages.end(), message);
    }

    // The client is idle with nothing queued or in flight, and the controller agrees. The client's own
    // "$$" is answered too: it goes out as soon as the machine is first idle, and a command issued
    // while it is in flight would be refused.
    bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return waitUntil(
            [&] { return grbl.stateText() == "Idle" && client.isReadyIdle() && settingsReadQuietly(client); },
            timeout);
    }

    // The controller jogs, and the client has its jog line answered, so a release would cancel it.
    bool jogging() {
        return waitUntil([&] { return grbl.stateText() == "Jog" && client.isJogging() && client.isReadyForJog(); });
    }

    // A move sent from the console runs on the controller and the client has seen it run, so a
    // feed hold is taken as pausing it.
    bool moving() {
        return waitUntil([&] {
            return grbl.stateText() == "Run" && client.getStateText() == "Run" && client.getRxBytesInFlight() == 0;
        });
    }

    bool waitState(const std::string& clientState, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return waitUntil([&] { return client.getStateText() == clientState; }, timeout);
    }

    // Loads a program from text through a temporary file, as the open-file dialog would.
    bool load(const std::string& program) {
        TempDir dir;
        std::ofstream(dir.file("program.nc")) << program;
        return client.loadProgram(dir.file("program.nc"));
    }

    vgrbl::VirtualGrbl grbl;
    CncController client{fastTiming()};
    bool ready = false;
};

}  // namespace testsupport
