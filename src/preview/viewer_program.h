// The viewer's copy of the program: notices a newly loaded program on the client and rebuilds the
// viewer's toolpath from it within the preview's budget.
#pragma once

#include <cstdint>

#include "gcode/toolpath.h"
#include "preview/preview_budget.h"

class CncController;

namespace preview {

class ViewerProgram {
public:
    // When the client holds a program this viewer has not built yet, rebuilds the toolpath from it and
    // returns true; the caller then has the drawer rebuilt and the view fitted. A build that had to
    // coarsen its chords says so in the console.
    bool refresh(CncController& client, Toolpath& toolpath);

    // The client's program generation the toolpath was last built from.
    uint64_t generation() const { return generation_; }
    const PreviewBuild& lastBuild() const { return lastBuild_; }

    PreviewBudget budget;

private:
    uint64_t generation_ = 0;
    PreviewBuild lastBuild_;
};

}  // namespace preview
