// The controller's probe report ("[PRB:x,y,z:1]"): where a G38 move stopped and whether it touched.
#pragma once

#include <array>
#include <optional>
#include <string>

// A probe's result as the controller reported it, in machine coordinates (mm), at the report's full precision.
struct ProbeContact {
    std::array<double, 3> machine{};
    bool touched = false;
};

// The report in `line`, or nothing when the line is not one or cannot be read ("[PRB:1,2:1]",
// "[PRB:a,b,c:1]", a flag other than 0 or 1, anything after the closing bracket).
std::optional<ProbeContact> parseProbeReport(const std::string& line);
