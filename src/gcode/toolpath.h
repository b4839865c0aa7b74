// G-code interpreter for the preview and the time estimate: program lines to straight 3D segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gcode/toolpath_segments.h"

struct ProgramLine;

// An axis-aligned box; a NaN side takes the first number given to it.
struct ToolpathBox {
    Vec3f min;
    Vec3f max;
    ToolpathBox();
    void extend(const Vec3f& point) {
        extendAxis(min.x, max.x, point.x);
        extendAxis(min.y, max.y, point.y);
        extendAxis(min.z, max.z, point.z);
    }

private:
    static void extendAxis(float& low, float& high, float value) {
        if (value != value) return;  // NaN leaves the side
        if (!(low <= value)) low = value;    // also when low is NaN
        if (!(high >= value)) high = value;
    }
};

// Receives segments as they are made, for users that need no stored toolpath (the time estimate).
class ToolpathSegmentSink {
public:
    virtual void addSegment(const ToolpathSegment& segment) = 0;

protected:
    ~ToolpathSegmentSink() = default;
};

// The most pieces one move is cut into: 0.1 mm chords for arcs up to 3.2 m long and 5 degree steps for
// rotary moves up to 160000 degrees; longer moves get longer pieces.
constexpr int kMaxPiecesPerMove = 32768;

// How finely arcs, splines and rotary moves are cut into straight pieces. The defaults are the
// interpreter's own (0.1 mm arc chords), which the time estimate uses.
struct ToolpathDetail {
    double chordLength = 0.1;       // arc chords of at most this length along the arc; 0 or less: 0.1
    double sagitta = 0;             // above 0: arc chords as long as this deviation from the arc allows,
                                    // never shorter than chordLength and never over a quarter turn
    double rotaryStepDegrees = 5;   // one piece of a rotary move per this many degrees
    double splineTolerance = 0.1;   // largest distance of a spline chord's middle from the curve
};

// What a build makes: all segments, and those that come from cutting arcs, splines and rotary moves
// into pieces (the part a coarser detail makes smaller).
struct ToolpathCount {
    size_t segments = 0;
    size_t cutSegments = 0;
};

// A move a build cut into pieces, kept with just what decides its piece count at any detail, so a
// caller can ask what another detail would make without interpreting the program again.
struct CutMove {
    enum Kind : uint8_t { Arc, Rotary, Spline };
    Kind kind = Arc;
    double a = 0;  // Arc: radius; Rotary: the rotary change in degrees; Spline: its piece count
    double b = 0;  // Arc: sweep in radians; Spline: the tolerance it was cut at
};

// The pieces the move makes at `detail`: exact for arcs and rotary moves, an estimate for splines
// (their piece count grows with one over the square root of the tolerance).
size_t cutMovePieces(const CutMove& move, const ToolpathDetail& detail);

class Toolpath {
public:
    // Modal state, carried from line to line and from one build to the next.
    bool absoluteMode = true;
    bool absoluteArcCenters = false;
    bool metricUnits = true;
    double lastMotionCode = -1;
    double feedRate = 0;
    double spindleSpeed = 0;
    double rapidRate = 300;
    Vec3f position;
    Vec3f rotary;
    float splineTail[2] = {0, 0};
    int32_t plane = 0;
    int32_t commandCount = 0;
    // The tool that cuts: until the program's first M6 a T word names it (CAM output that changes tools
    // with M0 writes no M6); from then on only an M6 puts the last named tool in, and a T word alone
    // just names the next one.
    int16_t selectedTool = -1;
    int16_t tool = -1;
    bool toolChangeSeen = false;

    // Result.
    ToolpathBox bounds;     // segment end points after the rotary transform
    ToolpathBox rawBounds;  // segment end points before it
    double shortestSegment;  // shortest non-zero straight piece; NaN when none
    ToolpathSegments segments;            // addresses stay put while the toolpath grows
    std::vector<int32_t> lineCommandCount;  // commandCount after each input line

    Toolpath();

    // Drops every segment and puts the modal state back to its start; rapidRate stays.
    void reset();
    // Like reset, but the segment storage is kept for the next build (release it with
    // segments.releaseUnusedBlocks() once that build is done).
    void resetKeepingStorage();

    // Appends the toolpath of the lines. segmentLength is the arc chord in mm; 0 or less means 0.1.
    void build(const std::vector<std::string>& lines, double segmentLength);
    void build(const std::vector<ProgramLine>& lines, double segmentLength);

    // Interprets the lines like build() but hands each segment to the sink instead of keeping it.
    void build(const std::vector<ProgramLine>& lines, double segmentLength, ToolpathSegmentSink& sink);

    // Appends the toolpath of the lines cut as finely as `detail` says, keeping at most segmentLimit
    // segments. Past the limit the rest of the program is only counted (arcs by their chord count,
    // without computing their points), so the toolpath then holds the program's beginning only and the
    // bounds cover what it holds. Returns what the whole build makes; a counted arc chord that repeats
    // its predecessor's point is counted although storing would drop it. A build on course to make more
    // than twice the limit (judged every 16,384 lines) stops keeping segments there, as its caller will
    // only use the count. When cutMoves is given, every arc, spline and rotary move cut into pieces
    // (kept or counted) is appended to it in order.
    ToolpathCount build(const std::vector<std::string>& lines, const ToolpathDetail& detail, size_t segmentLimit,
                        std::vector<CutMove>* cutMoves = nullptr);
    ToolpathCount build(const std::vector<ProgramLine>& lines, const ToolpathDetail& detail, size_t segmentLimit,
                        std::vector<CutMove>* cutMoves = nullptr);

private:
    class Builder;
    template <class Lines>
    ToolpathCount buildLines(const Lines& lines, const ToolpathDetail& detail, size_t segmentLimit,
                             ToolpathSegmentSink* sink, std::vector<CutMove>* cutMoves = nullptr);
};
