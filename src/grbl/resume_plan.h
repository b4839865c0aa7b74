// Continuing a program from a chosen line: the preamble that restores the modal state in force there
// and brings the tool back safely, with the warnings the operator must see before confirming.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gcode/program_line.h"
#include "grbl/resume_scan.h"

struct ResumeOptions {
    // The height to lift Z to before moving across, in work coordinates (mm), as the operator
    // confirmed it; without it the program's highest Z is used.
    std::optional<double> safeZ;
    // The tool length offset to put in force (mm) instead of the program's own: a measured tool's.
    std::optional<double> toolLengthOffset;
    // The tool number to name instead of the program's last T word (the tool just put in).
    std::optional<int> tool;
    // The feed down to the line's Z when the program made no Z-down move before it (mm/min); without
    // it a slow default is used. Never the feed the line cuts across at.
    std::optional<double> plungeFeed;
    // The wait after the spindle is started before the tool goes down (seconds; none in laser mode).
    double spinUpSeconds = kDefaultSpinUpSeconds;
    bool laserMode = false;  // $32=1: M3/M4 drive a laser, which needs no spin-up
    static constexpr double kDefaultSpinUpSeconds = 4.0;
};

struct ResumePlan {
    bool valid = false;  // false: the line is not in the program, and nothing else is filled in
    int lineIndex = -1;  // the first program line sent after the preamble (0-based)
    ResumeScan scan;     // the state and position the program has at that line
    std::optional<double> liftZ;  // the height Z is lifted to (mm, work coordinates), if any
    // The lines sent before the program line, without line feeds, in order: the state (plane, units,
    // coordinate system, tool length offset, G90 G94), the approach (lift Z, rapid to the line's XY,
    // spindle or laser and coolant as at the line, feed down to its Z), then the feed mode and feed,
    // the arc and distance modes, the motion mode and the tool number.
    std::vector<std::string> preamble;
    std::vector<std::string> warnings;  // translated, in the current language
    // Lines from lineIndex on that were sent and never confirmed when the job was interrupted (0-based):
    // the controller may have received them whole, so they may run twice.
    std::vector<int> mayRunTwice;
};

// At most this many unconfirmed lines are listed (a full receive buffer holds fewer).
constexpr std::size_t kMaxUnconfirmedShown = 128;

// Plans continuing `lines` from `lineIndex` (0-based).
ResumePlan planResume(const std::vector<ProgramLine>& lines, int lineIndex, const ResumeOptions& options);

// A length or feed in mm (or mm/min) as G-code text in the program's units: at most four decimals,
// no trailing zeros ("12.5", "-0.25", "0").
std::string gcodeNumber(double millimetres, bool inches);

// How far a job that was resumed from a line has come with its preamble.
struct ResumeProgress {
    int firstLine = 0;           // index of the line the running or last job started from (0: from the top)
    int preambleLines = 0;       // preamble lines of that job (0 for a job started from the top)
    int preambleLinesAcked = 0;  // of them answered "ok"
};
