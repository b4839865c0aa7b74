// A large program text split into its lines by two threads while its time estimate follows the split.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "gcode/motion_settings.h"
#include "gcode/program_file.h"
#include "gcode/program_line.h"

struct SplitAndEstimate {
    ProgramBounds bounds;
    double totalSeconds = 0;
    bool cancelled = false;  // the lines and figures are then incomplete
};

// Fills `lines` (empty before) with the kept lines of `text` (blank and comment lines skipped, as
// parseProgramLines does), scans their XY extent and estimates their time for these settings. The text
// is cut into pieces that either thread splits, the estimate's thread taking the next piece whenever it
// has caught up with the lines made; the figures are those of one thread doing it all in turn.
// `afterSplit` runs on the calling thread once every line exists and the text is no longer read here,
// while the estimate may still run. With a `control`, progress goes from `progressFrom` to 1, the
// split taking `splitShare` of it, and a cancel stops both threads soon.
SplitAndEstimate splitAndEstimate(std::string_view text, const MotionSettings& settings,
                                  std::vector<ProgramLine>& lines, const std::function<void()>& afterSplit,
                                  LoadControl* control = nullptr, double progressFrom = 0, double splitShare = 0);
