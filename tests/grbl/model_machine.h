// The virtual controller's model driven in simulated time, one line at a time, as a job would run it:
// the reference an interrupted and resumed job is compared with.
#pragma once

#include <string>

#include "virtual_grbl/controller.h"

namespace testsupport {

class ModelMachine {
public:
    explicit ModelMachine(bool laserMode) {
        if (laserMode) send("$32=1");
        grbl.takeOutput();
    }

    // Sends one line and lets the machine finish it; false when it is not answered "ok".
    bool send(const std::string& line) {
        grbl.receive(line + "\n");
        std::string said = grbl.takeOutput();
        for (int step = 0; step < 200000 && (grbl.busy() || said.find("ok\r\n") == std::string::npos); ++step) {
            if (said.find("error:") != std::string::npos) break;
            grbl.advance(0.01);
            said += grbl.takeOutput();
        }
        return said.find("ok\r\n") != std::string::npos && said.find("error:") == std::string::npos;
    }

    void reset() {
        grbl.receive("\x18");
        grbl.takeOutput();
    }

    // "$G" without its line end: "[GC:G1 G54 G17 G21 G90 G94 M5 M9 T0 F300 S0]".
    std::string modes() {
        grbl.receive("$G\n");
        const std::string said = grbl.takeOutput();
        return said.substr(0, said.find("\r\n"));
    }

    vgrbl::Vec3 workPosition() const { return vgrbl::operator-(grbl.machinePosition(), grbl.workOffset()); }

    vgrbl::Controller grbl;
};

}  // namespace testsupport
