// One received line at a time through everything that reads what the controller says about itself:
// status reports (only believable ones taken), greetings, "[VER:", "[OPT:" and "$I" lines, feedback
// and probe lines, the receive buffer field.
#include "grbl/firmware_info.h"
#include "grbl/grbl_protocol.h"
#include "grbl/machine_feedback.h"
#include "grbl/probe_report.h"
#include "grbl/stall_watchdog.h"
#include "grbl/status_report.h"

#include <cmath>
#include <cstdlib>
#include <string>

// Each input is treated as one whole received line, never split, so embedded newlines and NUL
// bytes reach all the readers below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    StatusReport report;
    // The copy is taken before parsing so that a refused line can be checked to have left the
    // report untouched.
    const StatusReport before = report;
    if (parseStatusReport(line, report)) {
        const std::string base = baseStateOf(report.stateText);
        // A taken report's state, reduced by baseStateOf, must be one of these ten names; anything
        // else aborts so the fuzzer records the input.
        if (base != "Idle" && base != "Run" && base != "Hold" && base != "Jog" && base != "Alarm" && base != "Door" &&
            base != "Check" && base != "Home" && base != "Sleep" && base != "Tool")
            std::abort();
        for (const auto* axes : {&report.machinePos, &report.workPos, &report.workOffset}) {
            for (float v : *axes) {
                if (!std::isfinite(v)) std::abort();
            }
        }
        if (report.feedRate < 0 || report.spindleSpeed < 0 || report.rapidOverride < 1 || report.rapidOverride > 100 ||
            report.spindleOverride < 10 || report.spindleOverride > 200)
            std::abort();
    } else if (report != before) {
        std::abort();
    }
    FirmwareInfo firmware;
    updateFirmwareInfo(line, firmware);
    // Zero means the line gave no buffer size; any size that is taken must lie between 64 and
    // 65536 bytes.
    if (firmware.receiveBufferBytes != 0 && (firmware.receiveBufferBytes < 64 || firmware.receiveBufferBytes > 65536))
        std::abort();
    // A version number of zero or more may only come from a "[VER:" line or a greeting.
    if (firmware.versionMajor >= 0 && line.rfind("[VER:", 0) != 0 && !isControllerGreeting(line)) std::abort();
    MachineFeedback feedback;
    takeFeedbackLine(line, feedback);
    parseProbeReport(line);
    // The free-buffer field, when present, must never be negative.
    if (const std::optional<int> free = receiveBufferFreeOf(line); free && *free < 0) std::abort();
    return 0;
}
