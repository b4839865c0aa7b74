// The controller's status report: state word, positions, feed, spindle and overrides, and its parser.
#pragma once

#include <array>
#include <string>

struct StatusReport {
    std::string stateText = "Disconnected";
    std::array<float, 3> machinePos{};
    std::array<float, 3> workPos{};
    std::array<float, 3> workOffset{};
    int feedRate = 0;
    int spindleSpeed = 0;
    int feedOverride = 100;
    int rapidOverride = 100;
    int spindleOverride = 100;
};

inline bool operator==(const StatusReport& a, const StatusReport& b) {
    return a.stateText == b.stateText && a.machinePos == b.machinePos && a.workPos == b.workPos &&
           a.workOffset == b.workOffset && a.feedRate == b.feedRate && a.spindleSpeed == b.spindleSpeed &&
           a.feedOverride == b.feedOverride && a.rapidOverride == b.rapidOverride &&
           a.spindleOverride == b.spindleOverride;
}
inline bool operator!=(const StatusReport& a, const StatusReport& b) { return !(a == b); }

// Reads a "<State|MPos:...|FS:...>" line into `report`. Fields the line lacks keep their values; the work
// or machine position is derived from the stored offset. Only a whole, believable report is taken: a
// known state word (with a numeric sub-state), plain decimal numbers (no "inf", "nan", exponents or hex)
// within what a machine can report, and overrides within the controller's ranges. Anything else is
// noise on the link: false, and `report` is left as it was.
bool parseStatusReport(const std::string& line, StatusReport& report);

// The largest magnitude a position, offset, feed or spindle speed may have in a believable report.
constexpr double kLargestReportedValue = 1e6;
