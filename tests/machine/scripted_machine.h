// A client connected to a scripted far end: the test reads what the client writes and answers itself,
// so that nothing arrives that the test did not send.
#pragma once

#include <algorithm>
#include <string>

#include "grbl/client_test_support.h"
#include "grbl/cnc_controller.h"
#include "serial/pty_pair.h"
#include "support/wait_until.h"

namespace testsupport {

class ScriptedMachine {
public:
    ScriptedMachine() {
        client.connect(far.slavePath(), 115200);
        far.receiveUntil("\n");  // the wake-up
        far.send("Grbl 1.1h ['$' for help]\r\n[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\n");
    }

    // The controller reports `state`; true once the client has handled this very report (each one
    // carries its own X position) and has nothing in flight.
    bool report(const std::string& state) {
        const float x = static_cast<float>(++reports_);
        far.send("<" + state + "|MPos:" + std::to_string(reports_) + ".000,0.000,0.000|FS:0,0>\r\n");
        return waitUntil([&] {
            const StatusReport status = client.statusSnapshot();
            return status.machinePos[0] == x && status.stateText == state && client.getRxBytesInFlight() == 0;
        });
    }

    // What the client wrote once `until` arrived, without its status queries.
    std::string receiveUntil(const std::string& until) {
        std::string text = far.receiveUntil(until);
        text.erase(std::remove(text.begin(), text.end(), '?'), text.end());
        return text;
    }

    PtyPair far;
    CncController client{fastTiming()};

private:
    int reports_ = 0;
};

}  // namespace testsupport
