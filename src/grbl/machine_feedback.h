// What the controller's feedback lines tell about the machine beyond its status: the last probe contact
// ("[PRB:x,y,z:1]") and the tool of its parser state ("[GC:... T2 ...]").
#pragma once

#include <array>
#include <optional>
#include <string>

struct MachineFeedback {
    std::optional<std::array<float, 3>> probe;  // machine coordinates of the last successful probe
    std::optional<int> tool;                    // the T word of the last "[GC:" line
};

// Takes one received line; lines of other kinds, failed probes ("...:0]") and unreadable values change nothing.
void takeFeedbackLine(const std::string& line, MachineFeedback& feedback);
