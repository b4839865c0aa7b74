// One console entry: its stamped text and what kind of line it is, which decides its colour.
#pragma once

#include <cstdint>
#include <string>

enum class ConsoleKind : std::uint8_t {
    Sent,      // a line or real-time byte the program wrote (">> ")
    Received,  // the controller's answers and messages, and the program's notes (">> " absent)
    Error,     // the controller's error: and ALARM: lines, and the program's own connection and error lines
};

struct ConsoleEntry {
    std::string text;
    ConsoleKind kind = ConsoleKind::Received;
};

// A received text that reports a fault: an "error:" answer or an "ALARM:" line, also as the last line
// of an answer that carries the lines before it.
bool isControllerFault(const std::string& text);
