// Machining time of a program, line by line, as a GRBL 1.1h controller runs it, and the time left while a
// job runs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gcode/grbl_line_model.h"
#include "gcode/grbl_planner.h"
#include "gcode/motion_settings.h"
#include "gcode/program_line.h"

// Times a program fed line by line. A line's time is when the controller answers it, counted from the job
// start: when its last move has entered the planner, or when the wait it asks for is over. The total is
// when the machine has stopped after the last move.
class TimeEstimator {
public:
    explicit TimeEstimator(const MotionSettings& settings);
    TimeEstimator(const TimeEstimator&) = delete;
    TimeEstimator& operator=(const TimeEstimator&) = delete;

    void addLine(std::string_view text);
    // Runs the rest of the program and returns the total; every line's time is then known.
    double finish();
    const std::vector<double>& lineSeconds() const { return lineSeconds_; }

private:
    std::vector<double> lineSeconds_;
    GrblPlanner planner_;
    GrblLineModel model_;
    double idleDelay_;
    double total_ = -1;
};

// Fills every line's cumulativeSeconds (the time it is answered) and returns the total; 0 for no lines.
double estimateProgramTime(std::vector<ProgramLine>& lines, const MotionSettings& settings = MotionSettings());

// The estimated time left after the first linesAcked lines were answered: the total less the
// cumulative time of line linesAcked (1-based) when that line exists, never below 0; 0 with no lines.
double remainingSeconds(const std::vector<ProgramLine>& lines, double estimatedTotalSeconds, int64_t linesAcked);
