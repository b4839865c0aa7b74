// Jogging: one incremental jog line on the stream queue, and the real-time jog cancel.
#include "grbl/cnc_controller.h"

#include <algorithm>

#include "app/i18n.h"
#include "machine/machine_commands.h"

void CncController::jog(float dx, float dy, float dz, std::int32_t feed) {
    const std::string command = buildJogCommand(dx, dy, dz, feed);
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyForJogUnlocked()) return logReceived(tr("log.jog_skipped"));
    streamQueue.push_back(command);
    wakeWorker();
    stateText = "Jog";
}

void CncController::cancelJog() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isPortOpenUnlocked()) return;
    // The cancel byte goes out at once while queued lines wait for the worker: a jog line still
    // waiting would start after its own cancel (a quick tap in continuous mode) and run its full
    // 10 m. It is dropped instead.
    const auto isJogLine = [](const std::string& line) { return line.rfind("$J=", 0) == 0; };
    streamQueue.erase(std::remove_if(streamQueue.begin(), streamQueue.end(), isJogLine), streamQueue.end());
    sendRealtime(0x85);
}
