// The MDI line's state and what Enter or the send button does with it.
#pragma once

#include <cstddef>
#include <string>

#include "machine/command_history.h"

class CncController;

constexpr std::size_t kMdiBufferSize = 256;  // 255 characters and the terminating zero

struct MdiLine {
    char buffer[kMdiBufferSize] = {};
    CommandHistory history;
    int historyCursor = -1;     // -1 when not browsing the history
    bool refocusInput = false;  // put the keyboard focus back into the input in the next frame
    bool historyLoaded = false;
};

// The MDI line of this run.
MdiLine& mdiLine();

// `text` without leading and trailing white space (the C library's test).
std::string trimText(const std::string& text);

// Puts `text` into the input, cut to the buffer's 255 bytes.
void setMdiText(MdiLine& line, const std::string& text);

// Reads historyPath() into the history, on the first call for this line only.
void loadHistory(MdiLine& line);
// Writes the history to historyPath().
void saveHistory(const MdiLine& line);

// Sends the trimmed input when it is not blank and `enabled` holds, remembers it in the history
// (also when the client refuses it), saves the history and empties the input for the next command.
void submitMdi(CncController& client, MdiLine& line, bool enabled);
