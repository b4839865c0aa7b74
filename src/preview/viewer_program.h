// The viewer's copy of the program: notices a newly loaded program on the client and rebuilds the
// viewer's toolpath from it within the preview's budget.
#pragma once

#include <cstdint>
#include <vector>

#include "gcode/toolpath.h"
#include "preview/preview_budget.h"

class CncController;

namespace preview {

class ViewerProgram {
public:
    enum class Change { None, Built, BuiltAhead };
    // When the client holds a program this viewer has not built yet, rebuilds the toolpath from it
    // (Built); the caller then has the drawer rebuilt and the view fitted. A program built ahead during
    // its load is reported once (BuiltAhead): its drawer was rebuilt then. A build that had to coarsen
    // its chords says so in the console.
    Change refresh(CncController& client, Toolpath& toolpath);

    // Builds the toolpath from lines the client is loading as `generation` (during its load, while the
    // estimate runs); the next refresh then only reports it, console line included.
    void buildAhead(const std::vector<ProgramLine>& lines, uint64_t generation, Toolpath& toolpath);

    // Takes a toolpath built elsewhere (on a load's thread) for `generation` in place of the current one,
    // which goes to `built` in exchange; the next refresh reports it like a program built ahead.
    void adopt(Toolpath& built, const PreviewBuild& build, uint64_t generation, Toolpath& toolpath);

    // The client's program generation the toolpath was last built from.
    uint64_t generation() const { return generation_; }
    const PreviewBuild& lastBuild() const { return lastBuild_; }

    PreviewBudget budget;

private:
    // The console line when the last build had to coarsen its chords.
    void tellIfCoarsened(CncController& client) const;

    uint64_t generation_ = 0;
    bool builtAheadUnreported_ = false;
    PreviewBuild lastBuild_;
};

}  // namespace preview
