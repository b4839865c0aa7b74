// Jogging: one incremental jog line on the stream queue, and the real-time jog cancel.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "machine/machine_commands.h"

void CncController::jog(float dx, float dy, float dz, std::int32_t feed) {
    const std::string command = buildJogCommand(dx, dy, dz, feed);
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyForJogUnlocked()) return logReceived(tr("log.jog_skipped"));
    streamQueue.push_back(command);
    stateText = "Jog";
}

void CncController::cancelJog() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (isPortOpenUnlocked()) sendRealtime(0x85);
}
