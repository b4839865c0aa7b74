// G-code interpreter for the preview and the time estimate: program lines to straight 3D segments.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct ProgramLine;

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// Bits of ToolpathSegment::flags. Bits 3, 5 and 9 to 15 are left to the viewer.
enum ToolpathSegmentFlag : uint16_t {
    SegmentAbsolute = 1u << 0,
    SegmentArc = 1u << 1,
    SegmentClockwise = 1u << 2,
    SegmentRapid = 1u << 4,
    SegmentMetric = 1u << 6,
    SegmentSpline = 1u << 7,
    SegmentZOnly = 1u << 8,
};

// One straight piece of the toolpath, end points after the rotary transform.
struct ToolpathSegment {
    double feedRate = 0;
    double spindleSpeed = 0;
    Vec3f start;
    Vec3f end;
    int32_t index = 0;         // advances once per straight move and once per arc or spline piece
    int32_t lineIndex = 0;     // program line the move came from
    int32_t commandIndex = 0;  // motion command it belongs to
    int32_t vertexIndex = -1;  // written by the viewer
    int32_t plane = 0;         // the arc's plane; 0 for straight and spline pieces
    uint16_t flags = 0;
};

// An axis-aligned box; a NaN side takes the first number given to it.
struct ToolpathBox {
    Vec3f min;
    Vec3f max;
    ToolpathBox();
    void extend(const Vec3f& point);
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

    // Result.
    ToolpathBox bounds;     // segment end points after the rotary transform
    ToolpathBox rawBounds;  // segment end points before it
    double shortestSegment;  // shortest non-zero straight piece; NaN when none
    std::deque<ToolpathSegment> segments;  // addresses stay put while the toolpath grows
    std::vector<int32_t> lineCommandCount;  // commandCount after each input line

    Toolpath();

    // Drops every segment and puts the modal state back to its start; rapidRate stays.
    void reset();

    // Appends the toolpath of the lines. segmentLength is the arc chord in mm; 0 or less means 0.1.
    void build(const std::vector<std::string>& lines, double segmentLength);
    void build(const std::vector<ProgramLine>& lines, double segmentLength);

    // Interprets the lines like build() but hands each segment to the sink instead of keeping it.
    void build(const std::vector<ProgramLine>& lines, double segmentLength, ToolpathSegmentSink& sink);

private:
    class Builder;
    template <class Lines>
    void buildLines(const Lines& lines, double segmentLength, ToolpathSegmentSink* sink);
};
