// Reading a program line by line as a GRBL-family controller would take it: what it would refuse, and
// what can be sent in its place (drilling cycles as moves, G43 Hn as G43.1, full circles with their end
// point, path control and output M-codes left out). The file itself is never changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gcode/controller_dialect.h"
#include "gcode/line_words.h"

// One kind of line the controller would refuse as written. The first six can be converted; the rest
// cannot and are refused before a job.
enum class Finding : uint8_t {
    CannedCycle,        // G73, G81, G82, G83 (and G98/G99): sent as the G0/G1/G4 moves they stand for
    ToolLengthTable,    // G43 Hn: G43.1 with the offset measured for the tool, or left out
    PathControl,        // G64, G61.1: left out (GRBL always blends by junction deviation)
    FullCircleArc,      // G2/G3 without end point words: the current position's words added
    OutputMCode,        // M62-M65, M100-M199: left out
    MistCoolant,        // M7 on a build without it: left out, or sent as M8
    CutterCompensation, // G41, G42
    Subroutine,         // O-words
    Parameter,          // # parameters
    Expression,         // [...] expressions
    Spline,             // G5, G5.1
    UnknownGCode,
    UnknownMCode,
    CycleNotConvertible,  // a drilling cycle this program cannot send as moves (see the line's detail)
    ArcNotConvertible,    // a full circle whose start point is not known
};
constexpr int kFindingCount = 15;
constexpr int kConvertibleFindings = 6;  // the first six

inline bool isConvertible(Finding finding) { return int(finding) < kConvertibleFindings; }
inline uint32_t findingBit(Finding finding) { return uint32_t(1) << int(finding); }

// Which conversions are in force. One switched off leaves its lines as written: the controller then
// refuses them, so they count as refused.
struct ConversionOptions {
    bool cannedCycles = true;
    bool toolLength = true;
    bool pathControl = true;
    bool fullCircles = true;
    bool outputMCodes = true;
    bool mistCoolant = true;      // M7 left out (or mapped, below)
    bool mistAsFlood = false;     // M7 sent as M8 rather than left out

    bool converts(Finding finding) const;
    bool operator==(const ConversionOptions& other) const;
    bool operator!=(const ConversionOptions& other) const { return !(*this == other); }
};

// What to do with one line.
struct LineVerdict {
    uint32_t findings = 0;   // findingBit() of each kind found on the line
    bool refused = false;    // a finding that is not converted: the line must not be sent
    bool rewritten = false;  // `text` replaces the line (several lines joined with "\n"; empty: nothing sent)
    bool leftOut = false;    // words were left out of the line (a warning for the operator)
    std::string text;
    std::string detail;      // the word or reason behind the first finding ("G81", "M62", "Q missing")
};

// A quick look for a G73, G81, G82 or G83 word (comments not told apart): lines without one need no
// converter to be drawn.
bool mayHoldDrillingCycle(std::string_view line);

// Length offsets measured for tools in this session (mm), by tool number.
using ToolOffsetLookup = std::function<std::optional<double>(int tool)>;

// Follows a program's modal state from its first line; each line must be given in order.
class ProgramConverter {
public:
    ProgramConverter(const ControllerDialect& dialect, const ConversionOptions& options);
    void setToolOffsets(ToolOffsetLookup lookup) { offsets_ = std::move(lookup); }
    LineVerdict next(std::string_view line);

private:
    struct Axis {
        double value = 0;
        bool known = false;
    };
    struct Cycle {
        int code = 0;  // 73, 81, 82, 83
        double r = 0, z = 0, q = 0, p = 0;
        bool hasR = false, hasZ = false, hasQ = false, hasP = false;
        double initialZ = 0;
        bool initialKnown = false;
    };

    bool followPlainLine(std::string_view line);
    void applyModes();
    void classify(LineVerdict& verdict);
    bool runsCycle() const;
    bool fullCircle() const;
    void rewrite(LineVerdict& verdict);
    // The moves a drilling cycle stands for, one per line; false (with the reason) when it cannot be sent so.
    bool cycleMoves(std::string& out, std::string& reason);
    bool circleEndWords(std::string& out, std::string& reason);
    void follow(bool cycleRan);
    std::string number(double value) const;

    GcodeLineWords words_;
    ControllerDialect dialect_;
    ConversionOptions options_;
    ToolOffsetLookup offsets_;
    bool absolute_ = true;
    bool inches_ = false;
    int plane_ = 17;
    double motion_ = 0;    // the modal motion: 0, 1, 2, 3, 38.x, 80, or a cycle's 73/81/82/83
    int retract_ = 98;     // G98 or G99
    Axis position_[3];     // X, Y, Z in the program's units and coordinates
    Cycle cycle_;
    int tool_ = -1;        // the last T word
};
