// The preview's budget: the viewer's toolpath is built with arc chords from a sagitta tolerance and a
// cap on its segment count, coarsening its chords when a program would go past the cap.
#pragma once

#include <cstddef>
#include <vector>

#include "gcode/program_line.h"
#include "gcode/toolpath.h"

namespace preview {

struct PreviewBudget {
    // Largest distance of an arc chord from its arc, in mm: a hundredth of a millimetre is below a pixel
    // at the highest zoom on any job wider than a few centimetres. Chords stay at least 0.1 mm long.
    double sagitta = 0.01;
    // Most segments one build keeps: about 64 bytes each in the toolpath and up to 80 in the vertices
    // and again in the driver's copy, so a 1,000,000-line job with its preview stays well within 1 GB,
    // and a software renderer draws it in seconds rather than minutes. Moves are never dropped: a
    // program with more moves than this keeps one segment per move.
    size_t segmentCap = 2000000;
};

struct PreviewBuild {
    ToolpathCount count;        // what the toolpath now holds
    size_t fullDetailSegments;  // what the full detail would have made
    double coarseness = 1;      // 1: full detail; k: chords about k times fewer
    bool coarsened() const { return coarseness > 1 && count.segments < fullDetailSegments; }
};

// The detail at a coarseness k >= 1: the sagitta grows with k squared and the shortest chord, the
// rotary step and the spline tolerance with k, so cut moves make about k times fewer pieces.
ToolpathDetail previewDetail(const PreviewBudget& budget, double coarseness);

// Resets the toolpath and builds the lines into it within the budget. The common case is one build;
// for a program past the cap, the coarseness that fits is worked out from the cut moves the first build
// logged (no second pass over the program), and the program is built once more at it.
PreviewBuild buildPreviewToolpath(Toolpath& toolpath, const std::vector<ProgramLine>& lines,
                                  const PreviewBudget& budget = PreviewBudget());

}  // namespace preview
