#include "preview/viewer_program.h"

#include <mutex>
#include <string>

#include "app/i18n.h"
#include "grbl/cnc_controller.h"

namespace preview {

bool ViewerProgram::refresh(CncController& client, Toolpath& toolpath) {
    const uint64_t current = client.getProgramGeneration();
    if (current == generation_) return false;
    // Built under the client's lock from its own lines: a large program is not copied. The lock is
    // held only right after a load, when no job is streaming.
    client.readProgramLines([&](const std::vector<ProgramLine>& lines) {
        lastBuild_ = buildPreviewToolpath(toolpath, lines, budget);
        generation_ = client.programGeneration;
    });
    if (lastBuild_.coarsened()) {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.logReceived(formatMessage("log.preview_simplified", std::to_string(lastBuild_.fullDetailSegments)));
    }
    return true;
}

}  // namespace preview
