// What the toolpath drawers ask of one segment: its kind for merging runs, its length and its drawn points.
#pragma once

#include "gcode/toolpath_segments.h"

#include <cmath>

namespace preview {

// Runs of segments merge only within one kind: feed, rapid, Z-only feed, Z-only rapid.
inline int kindOf(const ToolpathSegment& segment) {
    return ((segment.flags & SegmentZOnly) ? 2 : 0) + ((segment.flags & SegmentRapid) ? 1 : 0);
}

inline double lengthOf(const ToolpathSegment& segment) {
    const double dx = double(segment.end.x) - segment.start.x;
    const double dy = double(segment.end.y) - segment.start.y;
    const double dz = double(segment.end.z) - segment.start.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A point as drawn: an unknown Z (before the program names one) lies on the table.
inline Vec3f drawnPoint(Vec3f point) {
    if (std::isnan(point.z)) point.z = 0;
    return point;
}

}  // namespace preview
