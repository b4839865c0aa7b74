// Feeds arbitrary bytes, cut into reads of varying size, through line splitting, line sorting, status
// parsing (only believable reports taken), greeting and firmware detection and the program-end scan.
#include "grbl/firmware_info.h"
#include "grbl/grbl_protocol.h"
#include "grbl/status_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t readSize = 1 + data[0] % 64;  // the first byte picks how the stream is cut
    std::string buffer;
    std::vector<std::string> lines;
    StatusReport report;
    FirmwareInfo firmware;
    for (std::size_t at = 1; at < size; at += readSize) {
        const std::size_t count = std::min(readSize, size - at);
        lines.clear();
        splitReceivedLines(buffer, std::string(reinterpret_cast<const char*>(data + at), count), lines);
        if (buffer.size() > kMaxReceivedLineLength) std::abort();
        for (const std::string& line : lines) {
            if (line.empty() || line.find('\n') != std::string::npos) std::abort();
            updateFirmwareInfo(line, firmware);
            const StatusReport before = report;
            if (classifyReceivedLine(line) == ReceivedLineKind::Status) {
                // A report taken holds only finite numbers in range; noise leaves everything as it was.
                if (parseStatusReport(line, report)) {
                    for (const auto* axes : {&report.machinePos, &report.workOffset}) {
                        for (float v : *axes) {
                            if (!(std::fabs(v) <= kLargestReportedValue)) std::abort();
                        }
                    }
                    if (report.feedOverride < 10 || report.feedOverride > 200) std::abort();
                } else if (report != before) {
                    std::abort();
                }
            }
            if (isControllerGreeting(line) && classifyReceivedLine(line) != ReceivedLineKind::Welcome) std::abort();
            isUrgentControllerMessage(line);
            isProgramEnd(line);
            baseStateOf(report.stateText);
        }
    }
    return 0;
}
