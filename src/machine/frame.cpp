// The frame: rapid moves around the loaded program's XY extent, streamed and tracked to completion.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "machine/machine_commands.h"

bool CncController::runFrame() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!canFrameUnlocked()) {
        logReceived(tr("log.frame_skipped"));
        return false;
    }
    const std::vector<std::string> lines =
        buildFrameCommands(programBounds.minX, programBounds.maxX, programBounds.minY, programBounds.maxY);
    frameState = kOperationRunning;
    frameAcksLeft = static_cast<int>(lines.size());
    frameAcksDone = false;
    streamQueue.insert(streamQueue.end(), lines.begin(), lines.end());
    wakeWorker();
    stateText = "Run";
    return true;
}
