// The toolpath at a reduced level of detail, drawn while the view moves when the full one is too slow
// to follow the mouse: runs of segments of one kind merged up to a length set by the program's size,
// and of those at most a budget of lines, evenly spread over the program. Colours follow the job's
// progress like the full drawing's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "preview/gcode_drawer.h"
#include "preview/shader_drawable.h"

namespace preview {

class CoarseToolpath : public ShaderDrawable {
public:
    explicit CoarseToolpath(const GcodeDrawer& full) : full_(full) {}

    // Asks for an upload when the full drawing was rebuilt or recoloured since this one was made.
    void follow();
    // Rebuilds the lines when the full drawing was rebuilt, else recolours them; always the whole array.
    bool updateData() override;
    size_t linesOnTop() const override { return passedVertices_; }

    size_t lineBudget = 30000;
    // A merged run is at most this share of the program's diagonal long (never shorter than the full
    // drawing's merge length).
    double runShareOfDiagonal = 0.01;

private:
    void rebuild();
    void recolour();

    const GcodeDrawer& full_;
    uint64_t builtFrom_ = ~uint64_t(0);  // the full drawing's rebuildCount() when made
    uint64_t colouredFrom_ = ~uint64_t(0);
    std::vector<uint32_t> lastSegment_;  // per line: the segment whose colour it shows
    size_t passedVertices_ = 0;
};

}  // namespace preview
