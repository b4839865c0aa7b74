#include "grbl/status_report.h"

#include <climits>
#include <cstdlib>

// Reads up to `count` comma-separated numbers the way "%f,%f,%f" scans them; stops at the first value
// that does not scan, leaving it and the rest untouched.
static void scanFloats(const char* text, float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (*text != ',') return;
            text++;
        }
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        if (end == text) return;
        values[i] = value;
        text = end;
    }
}

static void scanInts(const char* text, int* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (*text != ',') return;
            text++;
        }
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end == text) return;
        values[i] = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
        text = end;
    }
}

// The text right after the first occurrence of `tag`, or nullptr.
static const char* after(const std::string& line, const char* tag, std::size_t tagLength) {
    const std::size_t at = line.find(tag);
    return at == std::string::npos ? nullptr : line.c_str() + at + tagLength;
}

bool parseStatusReport(const std::string& line, StatusReport& report) {
    if (line.empty() || line[0] != '<') return false;
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) return true;
    report.stateText = line.substr(1, bar - 1);

    const char* offset = after(line, "WCO:", 4);
    if (offset) scanFloats(offset, report.workOffset.data(), 3);
    if (const char* machine = after(line, "MPos:", 5)) {
        scanFloats(machine, report.machinePos.data(), 3);
        for (int axis = 0; axis < 3; ++axis) report.workPos[axis] = report.machinePos[axis] - report.workOffset[axis];
    } else if (const char* work = after(line, "WPos:", 5)) {
        scanFloats(work, report.workPos.data(), 3);
        for (int axis = 0; axis < 3; ++axis) report.machinePos[axis] = report.workPos[axis] + report.workOffset[axis];
    } else if (offset) {
        for (int axis = 0; axis < 3; ++axis) report.workPos[axis] = report.machinePos[axis] - report.workOffset[axis];
    }

    if (const char* feedAndSpeed = after(line, "FS:", 3)) {
        int values[2] = {report.feedRate, report.spindleSpeed};
        scanInts(feedAndSpeed, values, 2);
        report.feedRate = values[0];
        report.spindleSpeed = values[1];
    } else if (const char* feed = after(line, "F:", 2)) {
        scanInts(feed, &report.feedRate, 1);
    }
    if (const char* overrides = after(line, "Ov:", 3)) {
        int values[3] = {report.feedOverride, report.rapidOverride, report.spindleOverride};
        scanInts(overrides, values, 3);
        report.feedOverride = values[0];
        report.rapidOverride = values[1];
        report.spindleOverride = values[2];
    }
    return true;
}
