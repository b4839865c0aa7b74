/*
 * Parses a probe report into three machine coordinates and the touched flag, accepting only an
 * ending of exactly "0]" or "1]".
 */
#include "grbl/probe_report.h"

#include <cstdlib>
#include <cstring>

std::optional<ProbeContact> parseProbeReport(const std::string& line) {
    if (line.rfind("[PRB:", 0) != 0) return std::nullopt;
    const char* cursor = line.c_str() + 5;
    ProbeContact contact;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        char* end = nullptr;
        contact.machine[axis] = std::strtod(cursor, &end);
        // The coordinates must be separated by ',' and the third ended by ':'.
        if (end == cursor || *end != (axis < 2 ? ',' : ':')) return std::nullopt;
        cursor = end + 1;
    }
    if (std::strcmp(cursor, "1]") == 0) contact.touched = true;
    else if (std::strcmp(cursor, "0]") != 0) return std::nullopt;
    return contact;
}
