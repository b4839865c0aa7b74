/*
 * Turns the toolpath's segments into line vertex pairs, one pair per run of merged segments. Every
 * segment's vertexIndex points at its run's pair, so colour changes can be written in place.
 * updateData takes one of three paths: it uploads a rebuild done ahead by rebuildNow, rebuilds
 * fully (on request, or when nothing is pending), or recolours the pending segment indices and
 * marks only the changed vertex range dirty. passedVertices_ counts the leading pairs in the
 * passed colour. The rebuilds_ and recolours_ counters let another drawable see when to follow.
 * When colouring by tool, orderTools fills the palette slots inside rebuild before any colour is
 * chosen.
 */
#include "preview/gcode_drawer.h"

#include "gcode/huge_pages.h"
#include "preview/drawn_segment.h"
#include "preview/tool_palette.h"

#include <algorithm>
#include <cmath>

namespace preview {

// With no toolpath every bound is a default Vec3f.
Vec3f GcodeDrawer::boundsMin() const { return toolpath ? toolpath->bounds.min : Vec3f(); }
Vec3f GcodeDrawer::boundsMax() const { return toolpath ? toolpath->bounds.max : Vec3f(); }
Vec3f GcodeDrawer::rawBoundsMin() const { return toolpath ? toolpath->rawBounds.min : Vec3f(); }
Vec3f GcodeDrawer::rawBoundsMax() const { return toolpath ? toolpath->rawBounds.max : Vec3f(); }

// Pending colour changes are dropped because the rebuild reads every segment's colour afresh.
void GcodeDrawer::requestRebuild() {
    pendingChanges.clear();
    rebuildPending_ = true;
    uploadOfRebuildDue_ = false;
    needsUpload = true;
}

// The flag is set after rebuild, which clears it.
void GcodeDrawer::rebuildNow() {
    rebuild();
    uploadOfRebuildDue_ = true;
    needsUpload = true;
}

void GcodeDrawer::addColourChanges(const std::vector<int32_t>& indices) {
    pendingChanges.insert(pendingChanges.end(), indices.begin(), indices.end());
}

void GcodeDrawer::flagIfChanged() {
    if (!pendingChanges.empty()) needsUpload = true;
}

void GcodeDrawer::setColourByTool(bool on) {
    if (on == colourByTool_) return;
    colourByTool_ = on;
    requestRebuild();
}

// Passed beats everything. Then, when colouring by tool, a non-rapid cut whose tool has a palette
// slot takes that slot's colour. A Z-only feed takes zOnlyColour. Everything else, Z-only rapids
// included, takes normalColour.
Rgb GcodeDrawer::colourFor(const ToolpathSegment& segment) const {
    if (segment.flags & kSegmentPassed) return passedColour;
    if (colourByTool_ && !(segment.flags & SegmentRapid) && segment.tool >= 0) {
        const int16_t slot = paletteSlot_[size_t(segment.tool)];
        if (slot >= 0) return toolPaletteColour(size_t(slot));
    }
    if (!(segment.flags & SegmentRapid) && (segment.flags & SegmentZOnly)) return zOnlyColour;
    return normalColour;
}

bool GcodeDrawer::updateData() {
    if (uploadOfRebuildDue_) {  // requestRebuild clears it, so no rebuild is pending
        uploadOfRebuildDue_ = false;
        // Marks passed after rebuildNow are written into the vertices before the single upload;
        // clearDirty then drops their dirty range, as the whole array goes up.
        if (!pendingChanges.empty()) updateColours();  // marks passed since the rebuild go up with it
        clearDirty();
        return true;
    }
    // An empty pending list also takes the full rebuild path, so a call with nothing to recolour
    // rebuilds everything.
    if (rebuildPending_ || pendingChanges.empty()) {
        rebuild();
        return true;
    }
    updateColours();
    // After a partial recolour, the result is true only while vertexBuffer is still 0. Otherwise
    // the range marked dirty by updateColours is what changed.
    return vertexBuffer == 0;
}

size_t GcodeDrawer::runEnd(size_t first) const {
    const ToolpathSegments& segments = toolpath->segments;
    const size_t n = segments.size();
    // Without simplify, or at the last segment, each run is a single segment.
    if (!simplify || first + 1 >= n) return first;
    const ToolpathSegment& start = segments[first];
    const int kind = kindOf(start);
    double length = lengthOf(start);
    size_t last = first;
    for (size_t j = first + 1; j < n; ++j) {
        const ToolpathSegment& next = segments[j];
        if (kindOf(next) != kind) break;
        // While colouring by tool, a cut with another tool ends the run, so each line shows one
        // tool's colour; a rapid skips the tool check.
        if (colourByTool_ && next.tool != start.tool && !(next.flags & SegmentRapid)) break;
        length += lengthOf(next);
        // A NaN length also ends the run; the first segment is kept even when it alone exceeds
        // simplifyLength.
        if (!(length <= simplifyLength)) break;
        last = j;
    }
    return last;
}

// Drawing starts after the first segment whose end has numeric X and Y: that segment and the ones
// before it only set where the path begins.
void GcodeDrawer::rebuild() {
    ++rebuilds_;
    rebuildPending_ = false;
    uploadOfRebuildDue_ = false;
    pendingChanges.clear();
    clearDirty();
    lines = std::vector<Vertex>();
    points.clear();
    triangles.clear();
    toolOrder_.clear();
    paletteSlot_.fill(-1);
    passedVertices_ = 0;
    if (!toolpath) return;
    ToolpathSegments& segments = toolpath->segments;
    const size_t n = segments.size();
    size_t first = 0;
    // Leading segments whose end lacks a numeric X or Y get -1, so updateColours skips them. The
    // first segment with both also gets -1, and drawing starts after it.
    while (first < n && (std::isnan(segments[first].end.x) || std::isnan(segments[first].end.y))) {
        segments[first].vertexIndex = -1;
        ++first;
    }
    if (first < n) segments[first].vertexIndex = -1;
    if (colourByTool_) orderTools(first + 1);

    size_t runs = 0;
    // A counting pass with the same runEnd lets lines be reserved once; both passes produce the
    // same runs, as nothing they read changes between them.
    for (size_t i = first + 1; i < n; i = runEnd(i) + 1) ++runs;
    lines.reserve(runs * 2);
    adviseHugePages(lines.data(), lines.capacity() * sizeof(Vertex));  // written once, page by page

    for (size_t i = first + 1; i < n;) {
        const size_t last = runEnd(i);
        const int32_t vertexIndex = int32_t(lines.size());
        // Every member of the run shares the pair's index, so a change to any member recolours the
        // whole pair.
        for (size_t j = i; j <= last; ++j) segments[j].vertexIndex = vertexIndex;
        const ToolpathSegment& start = segments[i];
        const ToolpathSegment& end = segments[last];
        const Rgb colour = colourFor(end);
        const bool rapid = start.flags & SegmentRapid;
        const VertexType type = rapid ? VertexDash : VertexLine;
        const Vec3f data = rapid ? start.start : Vec3f();
        lines.push_back(makeVertex(drawnPoint(start.start), colour, type, data));
        lines.push_back(makeVertex(drawnPoint(end.end), colour, type, data));
        i = last + 1;
    }
    markHoles(first + 1);
    passedVertices_ = 0;
    // The rebuilt vertices already carry the passed colour for passed segments, so walking from 0
    // restores passedVertices_ when a rebuild happens mid-job.
    extendPassed(0);
}

// A hole: a feed straight down that comes straight back up (a drilling cycle, a peck). Seen from above
// its lines are a point, so its bottom gets a marker of a fixed size on screen, in the plunge's colour.
void GcodeDrawer::markHoles(size_t first) {
    constexpr float kHoleMarkerPixels = 7.0f;
    const ToolpathSegments& segments = toolpath->segments;
    for (size_t i = first; i + 1 < segments.size(); ++i) {
        const ToolpathSegment& down = segments[i];
        const ToolpathSegment& up = segments[i + 1];
        // The negated comparisons skip NaN heights. Only a non-rapid Z-only move that goes down
        // qualifies, and the move after it may be a feed or a rapid.
        if ((down.flags & SegmentRapid) || !(down.flags & SegmentZOnly) || !(down.end.z < down.start.z)) continue;
        if (!(up.flags & SegmentZOnly) || !(up.end.z > up.start.z)) continue;
        // The marker's on-screen size travels in the data's x component.
        points.push_back(makeVertex(drawnPoint(down.end), colourFor(down), VertexPoint, Vec3f{kHoleMarkerPixels, 0, 0}));
    }
}

// The palette goes to the tools in the order the drawn segments first cut with them.
void GcodeDrawer::orderTools(size_t first) {
    const ToolpathSegments& segments = toolpath->segments;
    // last holds the previous cutting tool, so a string of cuts with one tool skips the slot
    // lookup; rapids and negative tools leave it unchanged.
    int16_t last = -1;
    for (size_t i = first; i < segments.size(); ++i) {
        const ToolpathSegment& segment = segments[i];
        if (segment.tool == last || segment.tool < 0 || (segment.flags & SegmentRapid)) continue;
        last = segment.tool;
        // A tool keeps the slot of its first cut however often it returns.
        if (paletteSlot_[size_t(last)] >= 0) continue;
        paletteSlot_[size_t(last)] = int16_t(toolOrder_.size());
        toolOrder_.push_back(last);
    }
}

// Rewrites the colour of the changed segments' vertex pairs in place; the changed vertices are left
// for a partial upload. A merged run shows the colour of its last changed member.
void GcodeDrawer::updateColours() {
    // Sorting and removing duplicates writes each segment once. When several members of one run
    // change, the one with the highest index writes last, and its colour stays.
    std::sort(pendingChanges.begin(), pendingChanges.end());
    pendingChanges.erase(std::unique(pendingChanges.begin(), pendingChanges.end()), pendingChanges.end());
    const size_t n = toolpath ? toolpath->segments.size() : 0;
    size_t lowest = SIZE_MAX, highest = 0;
    for (const int32_t index : pendingChanges) {
        if (index < 0 || size_t(index) >= n) continue;
        const ToolpathSegment& segment = toolpath->segments[size_t(index)];
        // Undrawn segments and indices whose pair would lie past the array's end are skipped.
        if (segment.vertexIndex < 0 || size_t(segment.vertexIndex) + 1 >= lines.size()) continue;
        const Rgb colour = colourFor(segment);
        for (size_t v = size_t(segment.vertexIndex); v <= size_t(segment.vertexIndex) + 1; ++v) {
            lines[v].colour[0] = colour.r;
            lines[v].colour[1] = colour.g;
            lines[v].colour[2] = colour.b;
        }
        lowest = std::min(lowest, size_t(segment.vertexIndex));
        highest = std::max(highest, size_t(segment.vertexIndex));
    }
    pendingChanges.clear();
    // True only when at least one pair was written. Pairs at 10 and 40 mark from 10 to 42,
    // reaching past vertex 41, the second of the last pair.
    if (lowest <= highest) {
        ++recolours_;
        markDirty(lowest, highest + 2);
        // A recolour can take the passed colour off earlier pairs, so the count is walked again
        // from the lowest pair written.
        extendPassed(lowest);
    }
}

void GcodeDrawer::extendPassed(size_t from) {
    // Rounds from down to a pair boundary (7 gives 6) and only ever moves the count back.
    passedVertices_ = std::min(passedVertices_, from - from % 2);
    // The first vertex of each pair decides, as both vertices of a pair are always written
    // together; the first pair not exactly in the passed colour stops the walk.
    while (passedVertices_ + 1 < lines.size()) {
        const float* c = lines[passedVertices_].colour;
        if (c[0] != passedColour.r || c[1] != passedColour.g || c[2] != passedColour.b) break;
        passedVertices_ += 2;
    }
}

}  // namespace preview
