/*
 * Builds the coarse line array from the full drawer's toolpath. Drawn segments are grouped into
 * runs of one kind and counted once to choose a stride. A second walk keeps every stride-th run as
 * one two-vertex line, coloured like that run's last segment, and records that segment's index so
 * recolour can refresh colours without regrouping. follow compares the full drawer's rebuild and
 * colour counters with those seen when this was built or coloured. updateData rebuilds only when
 * the rebuild counter moved.
 */
#include "preview/coarse_toolpath.h"

#include "preview/drawn_segment.h"

#include <algorithm>
#include <cmath>

namespace preview {

namespace {

// The full drawer gives a negative vertexIndex to the segments that only set where the path
// begins, so these break runs and never start one.
bool drawn(const ToolpathSegment& segment) { return segment.vertexIndex >= 0; }

// The last segment of the run from `first`: drawn segments of one kind up to `longest` in total.
size_t runEnd(const ToolpathSegments& segments, size_t first, double longest) {
    const int kind = kindOf(segments[first]);
    double length = lengthOf(segments[first]);
    size_t last = first;
    for (size_t j = first + 1; j < segments.size(); ++j) {
        const ToolpathSegment& next = segments[j];
        if (!drawn(next) || kindOf(next) != kind) break;
        length += lengthOf(next);
        // The negated test also ends the run on a NaN length. The segment that would pass longest
        // starts the next run, while the first segment always stays in its own run however long it
        // is.
        if (!(length <= longest)) break;
        last = j;
    }
    return last;
}

}  // namespace

void CoarseToolpath::follow() {
    if (full_.rebuildCount() != builtFrom_ || full_.colourCount() != colouredFrom_) needsUpload = true;
}

bool CoarseToolpath::updateData() {
    if (full_.rebuildCount() != builtFrom_) rebuild();
    else recolour();
    return true;
}

void CoarseToolpath::rebuild() {
    builtFrom_ = full_.rebuildCount();
    lines.clear();
    lastSegment_.clear();
    const Toolpath* toolpath = full_.toolpath;
    if (toolpath) {
        const ToolpathSegments& segments = toolpath->segments;
        const Vec3f size = full_.sizes();
        const double diagonal = std::sqrt(double(size.x) * size.x + double(size.y) * size.y + double(size.z) * size.z);
        // A 300 x 400 x 0 mm program has a 500 mm diagonal, so at the default share of 0.01 runs
        // merge up to 5 mm, but never less than the full drawer's simplifyLength.
        const double longest = std::max(full_.simplifyLength, diagonal * runShareOfDiagonal);
        size_t runs = 0;
        for (size_t i = 0; i < segments.size();) {
            if (!drawn(segments[i])) {
                ++i;
                continue;
            }
            ++runs;
            i = runEnd(segments, i, longest) + 1;
        }
        // Every stride-th run, so the lines kept are spread over the whole program.
        const size_t stride = std::max<size_t>(1, (runs + lineBudget - 1) / std::max<size_t>(1, lineBudget));
        lines.reserve(2 * (runs / stride + 1));
        size_t run = 0;
        for (size_t i = 0; i < segments.size();) {
            if (!drawn(segments[i])) {
                ++i;
                continue;
            }
            const size_t last = runEnd(segments, i, longest);
            // run counts every run, kept or not, so the grouping matches the counting pass, which
            // used the same runEnd and longest.
            if (run++ % stride == 0) {
                const ToolpathSegment& start = segments[i];
                const ToolpathSegment& end = segments[last];
                const Rgb colour = full_.colourFor(end);
                const bool rapid = start.flags & SegmentRapid;
                const VertexType type = rapid ? VertexDash : VertexLine;
                // Rapids are drawn dashed and carry their run's start point as vertex data; feed
                // lines carry a default Vec3f.
                const Vec3f data = rapid ? start.start : Vec3f();
                lines.push_back(makeVertex(drawnPoint(start.start), colour, type, data));
                lines.push_back(makeVertex(drawnPoint(end.end), colour, type, data));
                lastSegment_.push_back(uint32_t(last));
            }
            i = last + 1;
        }
    }
    recolour();
}

void CoarseToolpath::recolour() {
    colouredFrom_ = full_.colourCount();
    passedVertices_ = 0;
    const Toolpath* toolpath = full_.toolpath;
    if (!toolpath) return;
    bool prefix = true;
    // The second bound keeps the index inside lines should the two arrays disagree in length.
    for (size_t k = 0; k < lastSegment_.size() && 2 * k + 1 < lines.size(); ++k) {
        const ToolpathSegment& segment = toolpath->segments[lastSegment_[k]];
        const Rgb colour = full_.colourFor(segment);
        for (size_t v = 2 * k; v <= 2 * k + 1; ++v) {
            lines[v].colour[0] = colour.r;
            lines[v].colour[1] = colour.g;
            lines[v].colour[2] = colour.b;
        }
        // Only the unbroken leading stretch of passed lines counts. With lines passed, passed,
        // unpassed, passed, passedVertices_ ends at 4.
        prefix = prefix && (segment.flags & kSegmentPassed);
        if (prefix) passedVertices_ = 2 * k + 2;
    }
}

}  // namespace preview
