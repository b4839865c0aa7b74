// The modal state and tool position in force before a program line, found by reading the program up
// to it the way GRBL executes it (not guessed from its first lines).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "gcode/program_line.h"

// GRBL's modal state, as "$G" reports it, plus the tool length offset.
struct ModalSnapshot {
    int motion = 0;             // 0, 1, 2, 3, 80, or 382-385 for G38.2-G38.5
    int coordinateSystem = 54;  // 54-59
    int plane = 17;             // 17 XY, 18 ZX, 19 YZ
    bool inches = false;        // G20; G21 when false
    bool incremental = false;   // G91; G90 when false
    bool inverseTime = false;   // G93; G94 when false
    int spindle = 5;            // 3, 4 or 5
    bool mist = false;          // M7
    bool flood = false;         // M8
    int tool = 0;               // T
    double feed = 0;            // F as GRBL keeps it: mm/min under G94, the block's own value under G93
    double spindleSpeed = 0;    // S
    double toolLengthOffset = 0;  // G43.1 Z, mm

    bool operator==(const ModalSnapshot& other) const;
    bool operator!=(const ModalSnapshot& other) const { return !(*this == other); }
};

struct ResumeScan {
    ModalSnapshot state;  // in force before the line
    // Where the tool is before the line, in work coordinates (mm), per axis when the program has made it
    // known: an incremental move from an unknown place, a machine-coordinate move, a probe, a return to
    // a stored position or a change of the coordinate system leaves an axis unknown until an absolute move.
    std::array<std::optional<double>, 3> position;
    std::optional<double> highestZ;      // highest Z the whole program moves to (mm, work coordinates)
    double lastUnitsPerMinuteFeed = 0;   // last feed above 0 under G94 before the line (mm/min)
    // The feed of the last G1 before the line that took Z down from a known height, under G94 (mm/min);
    // 0 when there was none.
    double lastPlungeFeed = 0;
    bool coordinateOffsetInForce = false;  // a G92 offset set by the program is in force at the line
    bool lineContinuesMotion = false;    // the line moves in the modal G2/G3/G38 mode without naming it
    std::optional<int> toolInSpindle;    // the tool of the last M6 before the line, if the program changed one
};

// Reads `lines` before `lineIndex` as GRBL would execute them (lines GRBL would refuse change nothing;
// M6 is taken as the send-time tool change stage sends it: the rest of its line counts)
// and the whole program for its highest Z. `lineIndex` must be within the program.
ResumeScan scanProgramTo(const std::vector<ProgramLine>& lines, int lineIndex);
