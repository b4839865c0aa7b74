// What the controller takes of a line: comments and needless blanks dropped before sending, as the
// controller itself drops them, and whether what is left fits its line buffer and its receive buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gcode/program_line.h"
#include "grbl/firmware_info.h"

// The room one line has on a controller.
struct ControllerLineRoom {
    std::size_t lineBufferChars = 79;  // characters its line buffer keeps of a line (blanks and comments not counted)
    int receiveWindow = 128;           // bytes of its receive buffer; a line and its line feed stay below it
    bool keepsMessages = false;        // it acts on "(MSG, ...)" comments (grblHAL shows them)
};

// GRBL keeps 79 characters (an 80-byte line buffer); grblHAL and FluidNC keep 255 or more. A controller
// not known yet is taken for GRBL. Never more than fits the receive window with its line feed.
ControllerLineRoom controllerLineRoom(FirmwareFamily family, int receiveWindow);

// The line as it is sent: "( )" and ";" comments dropped (an unclosed "(" runs to the end, as in
// GRBL), "(MSG, ...)" kept where the controller acts on it, runs of blanks made one and blanks at the
// ends dropped. When that still would not fit the receive window, every blank goes: the controller
// drops them anyway. A "$" line (settings, system commands) is sent as it is.
std::string lineForController(std::string_view text, const ControllerLineRoom& room);

// The characters of a line the controller keeps in its line buffer: all but blanks and control bytes.
std::size_t lineBufferLength(std::string_view sentText);

// Why the controller cannot take this line as sent, or "" when it can: too long for its line buffer or,
// with its line feed, for its receive window (translated, with the counts).
std::string lineRoomProblem(std::string_view sentText, const ControllerLineRoom& room);

// The first program line from `first` on that cannot be sent as it is in the file: cut when loaded, or
// too long for the controller once compacted. -1 when every line fits; otherwise `problem` says why (for
// a cut line it stays empty). Reads each line once, building nothing for lines without comments.
int firstLineThatDoesNotFit(const std::vector<ProgramLine>& lines, int first, const ControllerLineRoom& room,
                            std::string& problem);
