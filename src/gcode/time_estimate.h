// Machining time estimate of a program, line by line, and the time left while a job runs.
#pragma once

#include <cstdint>
#include <vector>

#include "gcode/program_line.h"

// Fills every line's cumulativeSeconds from the toolpath of the lines (0.1 mm arc chords): each
// segment takes its length at its feed, rapids and feeds of 0 or less at 2000 mm/min. Returns the
// total, 0 for no lines.
double estimateProgramTime(std::vector<ProgramLine>& lines);

// The estimated time left after the first linesAcked lines were answered: the total less the
// cumulative time of line linesAcked (1-based) when that line exists, never below 0; 0 with no lines.
double remainingSeconds(const std::vector<ProgramLine>& lines, double estimatedTotalSeconds, int64_t linesAcked);
