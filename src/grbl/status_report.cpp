#include "grbl/status_report.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace {

// GRBL's state words and the successors' additions (grblHAL's "Tool" while it changes a tool).
constexpr std::string_view kStates[] = {"Idle", "Run", "Hold", "Jog", "Alarm", "Door", "Check", "Home", "Sleep", "Tool"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A state word, optionally with ":" and a sub-state number of at most three digits ("Hold:0", "Door:3").
bool isKnownState(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view word = text.substr(0, colon);
    bool known = false;
    for (std::string_view state : kStates) known = known || word == state;
    if (!known || colon == std::string_view::npos) return known;
    const std::string_view sub = text.substr(colon + 1);
    if (sub.empty() || sub.size() > 3) return false;
    for (char c : sub) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// A plain decimal as controllers print it: optional sign, digits, optional point and digits.
bool readDecimal(std::string_view text, double& value) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) at++;
    std::size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) digits++;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at) digits++;
    }
    if (digits == 0 || at != text.size() || text.size() > 32) return false;
    const std::string copy(text);
    value = std::strtod(copy.c_str(), nullptr);
    return std::isfinite(value) && std::fabs(value) <= kLargestReportedValue;
}

// From `least` to `most` comma-separated decimals, each handed to `store` with its index.
template <typename Store>
bool readValues(std::string_view text, std::size_t least, std::size_t most, Store store) {
    std::size_t index = 0;
    for (;;) {
        const std::size_t comma = text.find(',');
        double value = 0;
        if (!readDecimal(text.substr(0, comma), value) || index >= most) return false;
        store(index++, value);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return index >= least;
}

// Positions of two to nine axes (a two-axis laser sends X and Y; grblHAL up to six): the first three
// are shown, the rest must still read as numbers.
bool readAxes(std::string_view text, std::array<float, 3>& axes) {
    std::array<float, 3> read = axes;
    if (!readValues(text, 2, 9, [&](std::size_t i, double v) {
            if (i < 3) read[i] = float(v);
        }))
        return false;
    axes = read;
    return true;
}

int rounded(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

bool parseStatusReport(const std::string& line, StatusReport& report) {
    if (line.size() < 3 || line.front() != '<' || line.back() != '>') return false;
    std::string_view body(line);
    body = body.substr(1, body.size() - 2);
    const std::size_t bar = body.find('|');
    if (bar == std::string_view::npos || !isKnownState(body.substr(0, bar))) return false;

    StatusReport next = report;
    next.stateText = std::string(body.substr(0, bar));
    bool machine = false, work = false, offset = false;
    std::string_view fields = body.substr(bar + 1);
    while (!fields.empty()) {
        const std::size_t end = fields.find('|');
        const std::string_view field = fields.substr(0, end);
        fields = end == std::string_view::npos ? std::string_view() : fields.substr(end + 1);
        const std::size_t colon = field.find(':');
        const std::string_view tag = field.substr(0, colon);
        const std::string_view values = colon == std::string_view::npos ? std::string_view() : field.substr(colon + 1);
        bool ok = true;
        if (tag == "MPos") {
            ok = readAxes(values, next.machinePos);
            machine = true;
        } else if (tag == "WPos") {
            ok = readAxes(values, next.workPos);
            work = true;
        } else if (tag == "WCO") {
            ok = readAxes(values, next.workOffset);
            offset = true;
        } else if (tag == "FS") {
            ok = readValues(values, 2, 3, [&](std::size_t i, double v) {
                if (i < 2) (i == 0 ? next.feedRate : next.spindleSpeed) = rounded(v);
            }) && next.feedRate >= 0 && next.spindleSpeed >= 0;
        } else if (tag == "F") {
            ok = readValues(values, 1, 1, [&](std::size_t, double v) { next.feedRate = rounded(v); }) && next.feedRate >= 0;
        } else if (tag == "Ov") {
            int ov[3] = {};
            ok = readValues(values, 3, 3, [&](std::size_t i, double v) { ov[i] = rounded(v); }) &&
                 ov[0] >= 10 && ov[0] <= 200 && ov[1] >= 1 && ov[1] <= 100 && ov[2] >= 10 && ov[2] <= 200;
            next.feedOverride = ov[0];
            next.rapidOverride = ov[1];
            next.spindleOverride = ov[2];
        }
        // Other fields (Bf, Ln, Pn, A and the successors' own) are not shown here.
        if (!ok) return false;
    }
    if (machine && work) return false;
    if (machine) {
        for (int axis = 0; axis < 3; ++axis) next.workPos[axis] = next.machinePos[axis] - next.workOffset[axis];
    } else if (work) {
        for (int axis = 0; axis < 3; ++axis) next.machinePos[axis] = next.workPos[axis] + next.workOffset[axis];
    } else if (offset) {
        for (int axis = 0; axis < 3; ++axis) next.workPos[axis] = next.machinePos[axis] - next.workOffset[axis];
    }
    report = next;
    return true;
}
