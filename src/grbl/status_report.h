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

// Reads a "<State|MPos:...|FS:...>" line into `report`. Fields the line lacks, or whose numbers do not
// scan, keep their values; the work or machine position is derived from the stored offset. Returns
// false when the line is not a status report; a report without "|" is accepted and changes nothing.
bool parseStatusReport(const std::string& line, StatusReport& report);
