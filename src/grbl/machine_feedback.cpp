#include "grbl/machine_feedback.h"

#include <cstdlib>

namespace {

bool readNumber(const char*& cursor, float& value) {
    char* end = nullptr;
    value = std::strtof(cursor, &end);
    if (end == cursor) return false;
    cursor = end;
    return true;
}

void takeProbe(const std::string& line, MachineFeedback& feedback) {
    const char* cursor = line.c_str() + 5;  // after "[PRB:"
    std::array<float, 3> position{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!readNumber(cursor, position[axis])) return;
        if (*cursor != (axis < 2 ? ',' : ':')) return;
        ++cursor;
    }
    if (std::string(cursor) != "1]") return;
    feedback.probe = position;
}

void takeParserState(const std::string& line, MachineFeedback& feedback) {
    const std::size_t at = line.find(" T");
    if (at == std::string::npos) return;
    char* end = nullptr;
    const long tool = std::strtol(line.c_str() + at + 2, &end, 10);
    if (end == line.c_str() + at + 2 || (*end != ' ' && *end != ']') || tool < 0) return;
    feedback.tool = static_cast<int>(tool);
}

}  // namespace

void takeFeedbackLine(const std::string& line, MachineFeedback& feedback) {
    if (line.rfind("[PRB:", 0) == 0) takeProbe(line, feedback);
    else if (line.rfind("[GC:", 0) == 0) takeParserState(line, feedback);
}
