// Programs whose modal state changes along the way, for the tests of resuming from a line.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// One named program for the resume tests, given as the raw text lines sent to the model machine
// and to makeProgram.
struct ResumeProgram {
    const char* name;
    // Passed to the model machine's constructor, so the machine runs with the laser-mode behaviour
    // the program expects.
    bool laserMode;
    std::vector<std::string> lines;
};

// Tests pick entries by position (0, 3 and 5), with line indices and expected preambles tied to
// these exact lines. Reordering or editing an entry changes those tests' expectations.
inline const ResumeProgram kResumePrograms[] = {
    {"inches with incremental blocks", false,
     {"G20 G90 G0 X0 Y0 Z0.2", "G1 Z-0.05 F20", "G91 G1 X1 Y0.5", "X0.5", "G90 G0 Z0.2", "X2 Y2",
      "G91 G1 Z-0.25 F10", "X-0.5 Y-0.5", "Y0.25", "G90 G0 Z0.2", "X0 Y0"}},
    {"second work coordinate system", false,
     {"G10 L2 P2 X10 Y5 Z-2", "G55 G21 G90", "G0 X0 Y0 Z5", "G1 Z-1 F300", "G1 X10 Y0", "G2 X20 Y10 I0 J10",
      "G1 X0 Y10", "G0 Z5", "X3 Y4"}},
    {"laser M4 with power changes", true,
     {"G21 G90 M4 S0", "G0 X0 Y0", "G1 X10 S300 F1200", "G1 Y10 S600", "G0 X20", "G1 X30 S1000", "Y0 S250",
      "M5", "G0 X0 Y0"}},
    {"flood coolant", false,
     {"G21 G90 G0 X0 Y0 Z5", "M3 S10000", "M8", "G1 Z-1 F200", "G1 X20 F800", "M9", "G0 Z5", "M8", "G0 X5 Y5",
      "G1 Z-2 F150", "G1 Y20"}},
    {"inverse time feed", false,
     {"G21 G90 G0 X0 Y0 Z1", "G93 G1 Z-0.5 F60", "G1 X10 F30", "G1 Y10 F15", "G94 G1 X0 F500", "G93 G1 Y0 F20",
      "G1 X5 Y5 F40"}},
    {"a later line changes the first lines' state back", false,
     {"G20 G91 G55 M8 M3 S5000", "G90 G0 X0 Y0 Z0.5", "G21", "G54", "M9", "M5", "G0 X5 Y5 Z2", "G1 Z-1 F300",
      "G1 X10", "Y8"}},
};

}  // namespace testsupport
