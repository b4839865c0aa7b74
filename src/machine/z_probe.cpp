// The Z probe: the eight probe lines on the exclusive queue, tracked until the machine rests.
#include "grbl/cnc_controller.h"

#include <cmath>

#include "app/i18n.h"
#include "machine/machine_commands.h"

// Holds stateMutex throughout, so the queued lines and the probe fields change together. A machine
// that is not ready and idle only gets a log line, and its previous probe state is left as it was.
void CncController::probeZ(float plateThickness, float maxTravel) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyIdleUnlocked()) return logReceived(tr("log.z_probe_skipped"));
    // NaN and infinite values fail isfinite, and zero or negative ones fail the range test. Either
    // way the operation is marked failed before anything is queued.
    if (!std::isfinite(plateThickness) || !std::isfinite(maxTravel) || plateThickness <= 0 || maxTravel <= 0) {
        probeState = kOperationFailed;
        probeMessage = tr("log.invalid_probe_settings");
        return logReceived(probeMessage);
    }
    // Each non-empty piece between newlines is queued separately with its own newline. Empty
    // pieces (a trailing or doubled newline) are skipped, so "A\nB\n" queues two lines, and count,
    // then probeAcksLeft, is 2.
    const std::string text = buildProbeCommands(plateThickness, maxTravel);
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            queueExclusive(text.substr(start, end - start) + "\n");
            count++;
        }
        start = end + 1;
    }
    probeState = kOperationRunning;
    probeMessage.clear();
    probeAcksLeft = count;
    probeAcksDone = false;
    probeNotice = false;
    probePlateThickness = plateThickness;
    probeMaxTravel = maxTravel;
    stateText = "Run";
}

void CncController::resetProbeStatus() {
    std::lock_guard<std::mutex> lock(stateMutex);
    // Only a finished or failed probe is cleared; a running one keeps its state and settings.
    if (probeState == kOperationRunning) return;
    probeState = kOperationIdle;
    probeMessage.clear();
    probePlateThickness = 0.0f;
    probeMaxTravel = 0.0f;
}
