// Machining time of a program, line by line, as a GRBL 1.1h controller runs it, and the time left while a
// job runs.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>
#include <vector>

#include "gcode/grbl_line_model.h"
#include "gcode/grbl_planner.h"
#include "gcode/motion_settings.h"
#include "gcode/program_line.h"

// The feed and rapid overrides (percent) the controller applies from a program line on.
struct OverrideChange {
    size_t line = 0;  // 0-based
    int feedPercent = 100;
    int rapidPercent = 100;
    bool operator==(const OverrideChange& other) const {
        return line == other.line && feedPercent == other.feedPercent && rapidPercent == other.rapidPercent;
    }
};
// Changes in increasing line order; none means 100 % throughout.
using OverridePlan = std::vector<OverrideChange>;

// Times a program fed line by line. A line's time is when the controller answers it, counted from the job
// start: when its last move has entered the planner, or when the wait it asks for is over. The total is
// when the machine has stopped after the last move.
class TimeEstimator {
public:
    // The times of the lines go to `lineSeconds`, which must have room for every line added. The moves of
    // each line are planned with the overrides the plan gives from that line on.
    TimeEstimator(const MotionSettings& settings, AnswerSlots lineSeconds, OverridePlan overrides = {});
    TimeEstimator(const TimeEstimator&) = delete;
    TimeEstimator& operator=(const TimeEstimator&) = delete;

    // One program line; pieces joined with "\n" (as a send-time stage makes them) are planned one by one,
    // and the line is answered when its last piece is.
    void addLine(std::string_view text);
    // Runs the rest of the program and returns the total; every line's time is then written.
    double finish();

private:
    AnswerSlots lineSeconds_;
    OverridePlan overrides_;
    size_t nextOverride_ = 0;
    size_t lines_ = 0;
    GrblPlanner planner_;
    GrblLineModel model_;
    double idleDelay_;
    double total_ = -1;
};

// Fills every line's cumulativeSeconds (the time it is answered) and returns the total; 0 for no lines.
double estimateProgramTime(std::vector<ProgramLine>& lines, const MotionSettings& settings = MotionSettings(),
                           const OverridePlan& overrides = {});

// The estimated time left after the first linesAcked lines were answered: the total less the
// cumulative time of line linesAcked (1-based) when that line exists, never below 0; 0 with no lines.
double remainingSeconds(const std::vector<ProgramLine>& lines, double estimatedTotalSeconds, int64_t linesAcked);
