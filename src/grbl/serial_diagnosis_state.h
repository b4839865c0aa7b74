// The state of one serial connection diagnosis run, as the dialog shows it.
#pragma once

#include <string>

enum class DiagStepStatus { Pending = 0, Running = 1, Done = 2, Failed = 3 };

struct DiagStep {
    DiagStepStatus status = DiagStepStatus::Pending;
    std::string title;
    std::string detail;
    std::string extra;  // optional second line
};
