// The one-line device commands: homing, unlock, work zero and the laser test.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "machine/machine_commands.h"

void CncController::home() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyForHomeOrUnlockUnlocked()) return logReceived(tr("log.home_skipped"));
    queueExclusive("$H\n");
    stateText = "Home";
}

void CncController::unlock() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyForHomeOrUnlockUnlocked()) return logReceived(tr("log.unlock_skipped"));
    queueExclusive("$X\n");
}

void CncController::setWorkZero(const std::string& axes) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyIdleUnlocked()) return logReceived(tr("log.set_zero_skipped"));
    queueExclusive(buildWorkZeroCommand(axes));
    // A Z zero set by hand replaces the one the probe found.
    if (axes == "Z" || axes == "ALL") probeNotice = false;
}

void CncController::laserControl(bool on, int power) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyForLaserUnlocked()) return logReceived(tr("log.laser_control_skipped"));
    queueExclusive(on ? buildLaserCommand(power) : "M5\n");
}
