// A dry run of the loaded program through GRBL's check mode: its result as the interface shows it.
#pragma once

#include <string>
#include <vector>

enum class DryRunStatus {
    None,       // never run, or the last result was cleared
    Running,    // entering check mode, checking lines, or leaving check mode and waiting for the reset
    Completed,  // every line checked and check mode left: the errors below are the whole result
    Failed,     // ended early (refused, stopped, reset, alarm, lost connection or stalled): see `failure`
};

struct DryRunError {
    int lineIndex = 0;   // 0-based index into the program lines
    int fileLine = 0;    // that line's number in the file
    int code = 0;        // N of "error:N", 0 when the answer carried no number
    std::string answer;  // the answer as received, "error:20"
    std::string text;    // GRBL's description of the code, translated
};

struct DryRunRecord {
    DryRunStatus status = DryRunStatus::None;
    int lineCount = 0;     // program lines the run checks
    int linesChecked = 0;  // of them answered so far
    std::vector<DryRunError> errors;  // in program order
    std::string failure;   // why a Failed run ended, as written to the console
    double seconds = 0;    // from sending "$C" to the controller's greeting after leaving check mode
};

// GRBL 1.1's description of an "error:N" code in the current language; unknown codes get a generic text.
std::string grblErrorText(int code);

// The N of an "error:N" answer, or 0.
int grblErrorCode(const std::string& answer);

// Where a dry run is, for the client's worker.
enum class DryRunPhase {
    Off,
    Entering,       // "$C" to be written
    EnteringSent,   // "$C" written, waiting for "[MSG:Enabled]" and "ok"
    Checking,       // program lines going out; "$C" again once all are answered
    LeavingSent,    // "$C" written to leave, waiting for its "ok"
    AwaitingReset,  // check mode left: GRBL resets and greets
};
