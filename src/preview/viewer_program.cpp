#include "preview/viewer_program.h"

#include <mutex>
#include <string>
#include <utility>

#include "app/i18n.h"
#include "grbl/cnc_controller.h"

namespace preview {

ViewerProgram::Change ViewerProgram::refresh(CncController& client, Toolpath& toolpath) {
    const uint64_t current = client.getProgramGeneration();
    if (current == generation_) {
        if (!builtAheadUnreported_) return Change::None;
        builtAheadUnreported_ = false;
        tellIfCoarsened(client);
        return Change::BuiltAhead;
    }
    // Built under the client's lock from its own lines: a large program is not copied. The lock is
    // held only right after a load, when no job is streaming.
    client.readProgramLines([&](const std::vector<ProgramLine>& lines) {
        lastBuild_ = buildPreviewToolpath(toolpath, lines, budget);
        generation_ = client.programGeneration;
    });
    builtAheadUnreported_ = false;
    tellIfCoarsened(client);
    return Change::Built;
}

void ViewerProgram::buildAhead(const std::vector<ProgramLine>& lines, uint64_t generation, Toolpath& toolpath) {
    lastBuild_ = buildPreviewToolpath(toolpath, lines, budget);
    generation_ = generation;
    builtAheadUnreported_ = true;
}

void ViewerProgram::adopt(Toolpath& built, const PreviewBuild& build, uint64_t generation, Toolpath& toolpath) {
    std::swap(toolpath, built);
    lastBuild_ = build;
    generation_ = generation;
    builtAheadUnreported_ = true;
}

void ViewerProgram::tellIfCoarsened(CncController& client) const {
    if (!lastBuild_.coarsened()) return;
    std::lock_guard<std::mutex> lock(client.stateMutex);
    client.logReceived(formatMessage("log.preview_simplified", std::to_string(lastBuild_.fullDetailSegments)));
}

}  // namespace preview
