// Real-time overrides: the support the controller's build information shows, and sending the bytes.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

OverrideSupport CncController::overrideSupport() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return overrideSupportOf(firmwareInfo);
}

bool CncController::sendOverride(OverrideCommand command) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isPortOpenUnlocked() || !overrideAllowed(overrideSupportOf(firmwareInfo), command)) {
        logReceived(tr("log.override_unsupported"));
        return false;
    }
    return sendRealtime(static_cast<std::uint8_t>(command));
}
