// Reading and writing the controller's $ settings through the client: the start operations queue
// "$$" or the setting lines; the worker's answer, alarm and reset paths finish the record.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

void CncController::startConfigRead() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyIdleUnlocked()) return logReceived(tr("log.config_export_skipped"));
    beginConfigRead(configOperation);
    awaitingSettingsDump = true;
    queueExclusive("$$\n");
}

void CncController::startConfigWrite(const std::vector<SettingValue>& settings) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyIdleUnlocked()) return logReceived(tr("log.config_export_skipped"));
    if (!beginConfigWrite(configOperation, settings)) return;
    for (const std::string& line : settingWriteLines(settings)) queueExclusive(line);
}

void CncController::clearConfigOperation() {
    std::lock_guard<std::mutex> lock(stateMutex);
    ::clearConfigOperation(configOperation);
}
