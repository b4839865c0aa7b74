/*
 * Marks toolpath segments as passed while a job runs. update keeps a cursor, next_, across calls
 * and only moves it forward. The cursor restarts at zero when the generation changes, and every
 * mark is cleared when the count of acknowledged lines drops. A segment is marked once its command
 * falls within the answered lines, provided the tool is not on it.
 */
#include "preview/progress_walk.h"

#include <cmath>

#include "preview/gcode_drawer.h"

namespace preview {

namespace {

constexpr double kOnSegmentTolerance = 0.01;  // mm

double distance(const Vec3f& a, const Vec3f& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The tool is on the segment when going through it is no detour.
bool toolOnSegment(const Vec3f& tool, const ToolpathSegment& segment) {
    // Uses the triangle inequality. Example: for a segment from (0,0,0) to (10,0,0), a tool at
    // (5,0,0) gives 5 + 5 - 10 = 0, which counts as on the segment, while a tool at (5,1,0) gives
    // about 0.198, which does not.
    return distance(tool, segment.start) + distance(tool, segment.end) - distance(segment.start, segment.end) <
           kOnSegmentTolerance;
}

}  // namespace

std::vector<int32_t> ProgressWalk::update(Toolpath& toolpath, uint64_t generation, int linesAcked,
                                          const Vec3f& tool) {
    std::vector<int32_t> changed;
    ToolpathSegments& segments = toolpath.segments;
    if (segments.empty()) {
        seen_ = false;
        return changed;
    }
    // New content only rewinds the cursor; existing marks are cleared below only when fewer lines
    // are acknowledged.
    if (!seen_ || generation != generation_) {
        seen_ = true;
        generation_ = generation;
        next_ = 0;
    }
    // Fewer answered lines than last time: a new job; every passed mark goes.
    if (linesAcked < lastAcked_) {
        for (size_t i = 0; i < segments.size(); ++i) {
            if (segments[i].flags & kSegmentPassed) {
                segments[i].flags &= uint16_t(~kSegmentPassed);
                changed.push_back(int32_t(i));
            }
        }
        next_ = 0;
    }
    lastAcked_ = linesAcked;
    if (linesAcked < 1 || toolpath.lineCommandCount.empty()) return changed;

    // Clamps the acknowledged count to the lines the toolpath knows; that line's lineCommandCount,
    // less one, becomes the last command index.
    const size_t line = std::min(size_t(linesAcked), toolpath.lineCommandCount.size()) - 1;
    const int64_t lastCommand = int64_t(toolpath.lineCommandCount[line]) - 1;
    for (; next_ < segments.size(); ++next_) {
        ToolpathSegment& segment = segments[next_];
        // The walk admits commands up to one past the last answered line and stops at the first
        // segment beyond that.
        if (segment.commandIndex > lastCommand + 1) break;
        // The cursor stays on this segment, so the next frame resumes from it.
        if (toolOnSegment(tool, segment)) break;  // the segment being cut
        if (!(segment.flags & kSegmentPassed)) {
            segment.flags |= kSegmentPassed;
            changed.push_back(int32_t(next_));
        }
    }
    return changed;
}

}  // namespace preview
