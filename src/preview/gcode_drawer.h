// The toolpath drawable: the program's segments as lines (rapids dashed), recoloured as a job passes them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gcode/toolpath.h"
#include "preview/shader_drawable.h"

namespace preview {

// Segment flag bit left to the viewer: the tool has passed the segment.
constexpr uint16_t kSegmentPassed = 1u << 3;

class GcodeDrawer : public ShaderDrawable {
public:
    Vec3f boundsMin() const override;
    Vec3f boundsMax() const override;
    Vec3f rawBoundsMin() const override;
    Vec3f rawBoundsMax() const override;

    // A full rebuild when one was requested, else the colour update of the pending segments.
    bool updateData() override;

    // The toolpath changed: the next updateData rebuilds everything (pending colour changes included).
    void requestRebuild();
    // The toolpath changed: rebuilds the vertices now (no OpenGL needed), and the next updateData
    // only asks for their upload.
    void rebuildNow();
    bool rebuiltAhead() const { return uploadOfRebuildDue_; }  // rebuilt and not yet uploaded
    void addColourChanges(const std::vector<int32_t>& indices);
    // Asks for an upload when colour changes are pending.
    void flagIfChanged();

    Rgb colourFor(const ToolpathSegment& segment) const;
    // The leading line vertices in the passed colour: the job's passed part, drawn on top.
    size_t linesOnTop() const override { return passedVertices_; }
    // Count the full rebuilds and the colour updates so far.
    uint64_t rebuildCount() const { return rebuilds_; }
    uint64_t colourCount() const { return recolours_; }

    // Cuts in one palette colour per tool (in the order the program first cuts with each), or all in the
    // normal colour; rapids and passed segments keep theirs. A change rebuilds the vertices at the next
    // updateData, as the colours are part of them.
    void setColourByTool(bool on);
    bool colourByTool() const { return colourByTool_; }
    // The tools whose cuts are drawn, in palette order; filled by a rebuild while colouring by tool.
    const std::vector<int16_t>& toolsInPaletteOrder() const { return toolOrder_; }

    Toolpath* toolpath = nullptr;  // not owned
    bool simplify = true;
    double simplifyLength = 0.5;   // mm, longest merged run
    Rgb normalColour{0, 0, 0};
    Rgb passedColour{0.851f, 0.851f, 0.851f};
    Rgb zOnlyColour{1, 0, 0};
    std::vector<int32_t> pendingChanges;

private:
    void rebuild();
    void updateColours();
    size_t runEnd(size_t first) const;  // index of the last segment merged into the run starting at first
    void orderTools(size_t first);
    void markHoles(size_t first);
    // Moves passedVertices_ back to `from` when that is before it, then on over passed vertex pairs.
    void extendPassed(size_t from);

    bool colourByTool_ = false;
    std::vector<int16_t> toolOrder_;
    static std::array<int16_t, 256> noSlots() {
        std::array<int16_t, 256> slots;
        slots.fill(-1);
        return slots;
    }
    std::array<int16_t, 256> paletteSlot_ = noSlots();  // by T number: index in toolOrder_, or -1
    bool rebuildPending_ = true;
    bool uploadOfRebuildDue_ = false;
    size_t passedVertices_ = 0;
    uint64_t rebuilds_ = 0;
    uint64_t recolours_ = 0;
};

}  // namespace preview
