// What cut a job short and what the operator needs to know to get back to it: the cause, the last line
// the controller acknowledged, the lines sent but never confirmed and the last reported position.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gcode/program_line.h"

enum class InterruptionCause : std::uint8_t {
    None,
    LinkLost,         // the port failed or vanished (a pulled cable)
    Stalled,          // the stall watchdog halted the job
    ControllerReset,  // the controller greeted while the job streamed: it reset itself
    Alarm,            // the controller raised an alarm during the job
    AnswerLost,       // an answer was lost on the link; the controller has consumed every line sent
};

struct JobInterruption {
    InterruptionCause cause = InterruptionCause::None;
    std::string detail;             // the link's error, the stall condition, the welcome or alarm line
    int lastAcknowledgedLine = -1;  // 0-based index of the last line answered in order; -1: none
    int firstUnconfirmed = -1;      // 0-based range of the lines sent and not confirmed; -1: none
    int lastUnconfirmed = -1;
    std::array<float, 3> machinePosition{};
    std::string port;               // the port the job ran on
    std::uint64_t number = 0;       // counts interruptions since start, so each is shown once
};

// Marks the lines in [first, end) still marked Sent as Unconfirmed and returns the first and last so
// marked (-1, -1 for none).
std::pair<int, int> markUnconfirmed(std::vector<ProgramLine>& lines, int first, int end);

// The 0-based indices of the lines from `from` on that read Unconfirmed, at most `limit` of them.
std::vector<int> unconfirmedLinesFrom(const std::vector<ProgramLine>& lines, int from, std::size_t limit);
