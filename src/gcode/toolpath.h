// G-code interpreter for the preview and the time estimate: program lines to straight 3D segments.
#pragma once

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
    ToolpathSegments segments;            // addresses stay put while the toolpath grows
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
