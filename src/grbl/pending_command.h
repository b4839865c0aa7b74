// One command line written to the controller and not yet answered.
#pragma once

#include <string>
#include <vector>

// What a line written for a dry run is: the "$C" that enters or leaves check mode, or a checked line.
enum class DryRunRole : unsigned char { None, EnterCheck, CheckedLine, LeaveCheck };

struct PendingCommand {
    int byteCount = 0;                       // bytes written, "\n" included
    bool fromProgram = false;                // a line of the loaded program
    bool exclusive = false;                  // taken from the exclusive queue
    int programIndex = -1;                   // index into the program lines, -1 for other lines
    std::vector<std::string> responseLines;  // lines received while this was the oldest entry
    std::string text;                        // the line as written, "\n" included
    bool isSettingsDump = false;             // the "$$" of a configuration read
    bool isSettingsWrite = false;            // one setting line of a configuration write
    bool isFrameStep = false;                // a stream line sent while the frame was running
    bool isResumePreamble = false;           // a line of the preamble of a job resumed from a line
    bool isInterlude = false;                // a line of an interlude between two job lines
    bool isRoutine = false;                  // a line of a machine routine (probing outside a job)
    bool isPiece = false;                    // one of several lines a stage made of a program line, not its last
    DryRunRole dryRunRole = DryRunRole::None;  // part of a dry run (programIndex: the line checked)
    bool isQuietSettingsRead = false;        // the "$$" the client sends for itself, kept off the console
    bool isWakeUp = false;                   // the line end written on connect; its answer is optional
};
