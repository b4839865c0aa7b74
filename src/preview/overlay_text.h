// Texts of the preview's overlay: program extents, job clock and frame rate.
#pragma once

#include <string>

#include "gcode/toolpath.h"

namespace preview {

// "HH:MM:SS", or "--:--:--" for a time that is not a finite number of seconds (an estimate at a feed
// such as F1e-300 is infinite) or too large to count in hours.
std::string clockText(double seconds);

// The toolpath's raw extent as the overlay's four lines: "X: min ... max" for X, Y and Z, then the
// three extents; zeros without a toolpath or for an axis the program never sets.
struct ExtentLines {
    std::string x, y, z, sizes;
};
ExtentLines extentLines(const Toolpath* toolpath);

// Frames per second, recomputed once at least a second has passed since the last value.
class FrameRateCounter {
public:
    void frame(double now);
    int value() const { return value_; }

private:
    bool started_ = false;
    double since_ = 0;
    int frames_ = 0;
    int value_ = 0;
};

}  // namespace preview
