// The state of one serial connection diagnosis run, as the dialog shows it, and what a run works with.
#pragma once

#include <array>
#include <chrono>
#include <string>

enum class DiagStepStatus { Pending = 0, Running = 1, Done = 2, Failed = 3 };

struct DiagStep {
    DiagStepStatus status = DiagStepStatus::Pending;
    std::string title;
    std::string detail;
    std::string extra;  // optional second line
};

// A copy of the diagnosis fields, taken under the diagnosis lock.
struct DiagnosisSnapshot {
    bool running = false;
    bool finished = false;  // the last run has ended and the summary is valid
    bool success = false;
    std::string summary;
    std::string port;  // the port that answered (success only)
    int baud = 0;      // the rate it answered at (success only)
    std::string target;  // the network address the run examined; empty for the serial ports
    std::array<DiagStep, 4> steps{};
};

// The pauses of a run: after the scan and the driver check start, after a step is done, the time a
// controller has to answer at one rate (polled in ticks), and the wait for the answer to "?".
struct DiagnosisTiming {
    std::chrono::milliseconds stepStartPause{300};
    std::chrono::milliseconds stepDonePause{200};
    std::chrono::milliseconds answerWindow{1500};
    std::chrono::milliseconds pollTick{50};
    std::chrono::milliseconds statusQueryWait{500};
};

// Where a run looks: the system's device trees (ports, USB devices, processes) and its pace.
struct DiagnosisSetup {
    std::string sysRoot = "/sys";
    std::string devRoot = "/dev";
    std::string procRoot = "/proc";
    std::string systemRoot = "/";  // where the serial adapter access rule is looked for
    DiagnosisTiming timing;
};
