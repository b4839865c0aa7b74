/*
 * Reads feedback lines into MachineFeedback: a "[PRB:" line sets the probe only when
 * parseProbeReport finds a contact that touched, and a "[GC:" line sets the tool from its T word;
 * any other line leaves both fields as they were.
 */
#include "grbl/machine_feedback.h"

#include <cstdlib>

#include "grbl/probe_report.h"

namespace {

void takeProbe(const std::string& line, MachineFeedback& feedback) {
    const std::optional<ProbeContact> contact = parseProbeReport(line);
    if (!contact || !contact->touched) return;
    feedback.probe = std::array<float, 3>{static_cast<float>(contact->machine[0]),
                                          static_cast<float>(contact->machine[1]),
                                          static_cast<float>(contact->machine[2])};
}

// The number right after " T" must be non-negative and followed by a space or "]": " T2 " gives 2,
// while " T2x" or " T-1" change nothing.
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
