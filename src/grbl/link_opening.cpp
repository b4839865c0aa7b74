// The worker's half of a connect whose link may wait (a network connect): it opens the link without
// the state lock, then completes the connect unless a disconnect or another connect came meanwhile.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

bool CncController::openPendingLink() {
    std::unique_ptr<serial::Link> opening;
    int attempt = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (!linkOpening || !pendingLink) return false;
        opening = std::move(pendingLink);
        attempt = connectAttempt;
    }
    std::string failure;
    try {
        opening->finishOpening([&] { return !workerRunning || connectAttempt != attempt; });
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = tr("log.serial_io_unknown");
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // Disconnected or connecting elsewhere meanwhile: this link is not wanted any more.
        if (connectAttempt != attempt || !linkOpening) return true;
        linkOpening = false;
        if (failure.empty()) {
            link = std::move(opening);
            try {
                completeConnect();
                if (!connected) failure = tr("log.serial_no_longer_open");
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        if (!failure.empty()) {
            connected = false;
            stateText = "Disconnected";
            try {
                closePort();
            } catch (...) {
            }
            logReceived(formatMessage("log.connection_failed", failure));
        }
    }
    if (void (*listener)() = changeListener.load()) listener();
    return true;
}
