// Construction and destruction, connect and disconnect, the serial-lost path and firmware detection.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

// The eventfd is made before the worker thread starts because the worker waits on it between
// cycles; when it cannot be made the constructor throws and no thread is started.
CncController::CncController(WorkerTiming workerTiming) : timing(workerTiming) {
    workerWakeEvent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (workerWakeEvent < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    workerRunning = true;
    worker = std::thread(&CncController::workerLoop, this);
}

CncController::~CncController() {
    // Teardown order: stop the loop flag, wake the worker out of its pause, and join it before the
    // port is closed, so the worker is not using the link while it is torn down. Close errors are
    // swallowed because a destructor must not throw, and the eventfd is closed last.
    workerRunning = false;
    wakeWorker();
    if (worker.joinable()) worker.join();
    if (diagThread.joinable()) diagThread.join();
    try {
        closePort();
    } catch (...) {
    }
    ::close(workerWakeEvent);
}

bool CncController::connect(const std::string& port, int baud) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // Moving the attempt counter first abandons a network connect the worker may still be
        // carrying out for an earlier call.
        connectAttempt++;
        try {
            // Any link from an earlier connection is closed before the new one is made.
            closePort();
            std::unique_ptr<serial::Link> made = serial::makeLink(port, baud);
            portName = port;
            baudRate = baud;
            linkDescription = made->description();
            // True means the link opened at once, as a serial port does, and the connection is
            // completed here under the lock. False leaves the open to the worker, with the state
            // already "Connecting".
            if (made->startOpening()) {
                link = std::move(made);
                completeConnect();
            } else {
                // The rest may wait on the network: the worker does it (openPendingLink).
                pendingLink = std::move(made);
                linkOpening = true;
                connected = true;
                stallWatch.restart(std::chrono::steady_clock::now());
                stateText = "Connecting";
                logReceived(formatMessage("log.link_connecting", linkDescription));
            }
        } catch (const std::exception& error) {
            connected = false;
            logError(formatMessage("log.connection_failed", error.what()));
        } catch (...) {
            connected = false;
            logError(formatMessage("log.connection_failed", tr("log.serial_io_unknown")));
        }
        // A port left open by a failed wake-up write would be held with nobody using it.
        if (!connected) {
            try {
                closePort();
            } catch (...) {
            }
        }
    }
    // The worker is woken after the lock is released, so it takes up the new port or pendingLink
    // without waiting out its pause.
    wakeWorker();
    return connected;
}

void CncController::completeConnect() {
    connected = linkOpen();
    waitablePort = link->waitHandle();
    if (!connected) return;
    // Everything learned from the previous controller is reset, so that probe, frame, laser,
    // settings and firmware state start fresh on this connection.
    stateText = "Connecting";
    probeState = kOperationIdle;
    probeMessage.clear();
    probeAcksLeft = 0;
    probeAcksDone = false;
    probeNotice = false;
    resetFrame();
    laserOn = false;
    startAfterLaserOff = false;
    awaitingSettingsDump = false;
    resetConfigOperation(configOperation);
    firmwareInfo = FirmwareInfo();
    buildInfoRequested = false;
    environmentLogged = false;
    cutLineSaid = false;
    statusNoiseSaid = false;
    resetMotionSettings();
    // The new connection number lets the worker drop a partial received line that belongs to the
    // old connection.
    connectionNumber++;
    stallWatch.restart(std::chrono::steady_clock::now());
    linkOpenedAt = std::chrono::steady_clock::now();
    // A job the lost link halted has nothing left in this controller (a serial board resets on
    // connect; a network board has run out what it had before it can be Idle for a start). Its
    // interruption record stays for the dialog and the resume.
    if (!jobRunning) endJob(false);
    // Clearing greeted while linkOpenedAt is fresh starts the kGreetingLimit window.
    greeted = false;
    frozenSince.reset();
    // The wake-up write comes last, after all state is reset. If it leaves the link closed,
    // connect's cleanup closes the port.
    sendWakeUpLine();
}

void CncController::disconnect() {
    std::lock_guard<std::mutex> lock(stateMutex);
    closeConnection();
}

void CncController::closeConnection() {
    // Unlike the serial-lost path, no interruption record is written here, and endJob(false)
    // leaves nothing for a restart to get past.
    safeHalt.clear();
    resumeAfterReset.reset();
    try {
        closePort();
    } catch (const std::exception& error) {
        logError(formatMessage("log.serial_close_failed", error.what()));
    } catch (...) {
        logError(tr("log.serial_close_unknown"));
    }
    connectAttempt++;
    connected = false;
    stateText = "Disconnected";
    abandonInterlude(tr("tool_change.connection_closed"));
    failRoutine(tr("log.routine_disconnected"));
    clearQueues();
    endJob(false);
    failDryRun(tr("dry_run.stopped_disconnected"));
    if (probeState == kOperationRunning) failRunningProbe(tr("log.probe_disconnected"));
    probeNotice = false;
    resetFrame();
    laserOn = false;
    startAfterLaserOff = false;
    awaitingSettingsDump = false;
    firmwareInfo = FirmwareInfo();
    machineFeedback = MachineFeedback();
    buildInfoRequested = false;
    resetMotionSettings();
    interruptConfigOperation(configOperation, tr("log.config_export_disconnected"));
}

void CncController::handleSerialLost(const std::string& reason) {
    // Both values are taken before the job record and queues are changed, since the final console
    // line needs them.
    const bool jobStreaming = jobRunning || (jobPaused && !jobHalted);
    const int lastLine = lastAcknowledgedLine();
    interruptJob(InterruptionCause::LinkLost, reason);
    safeHalt.clear();
    resumeAfterReset.reset();
    abandonInterlude(reason);
    failRoutine(formatMessage("log.routine_serial_lost", reason));
    connected = false;
    stateText = "Disconnected";
    clearQueues();
    // endJob(true): the job counts as halted, so a restart must get past it.
    endJob(true);
    failDryRun(tr("dry_run.stopped_disconnected"));
    if (probeState == kOperationRunning) failRunningProbe(formatMessage("log.probe_serial_lost", reason));
    probeNotice = false;
    failRunningFrame();
    laserOn = false;
    startAfterLaserOff = false;
    awaitingSettingsDump = false;
    interruptConfigOperation(configOperation, tr("log.config_export_serial_lost"));
    resetMotionSettings();
    try {
        closePort();
    } catch (...) {
    }
    logError(formatMessage("log.serial_lost", reason));
    if (jobStreaming) {
        // A line is named only when the job got past its first line. For example, with
        // jobFirstLine 10 and lastLine 10, the no-line message is logged.
        logError(lastLine > jobFirstLine ? formatMessage("log.link_lost_last_line", std::to_string(lastLine))
                                         : std::string(tr("log.link_lost_no_line")));
    }
}

void CncController::detectFirmware(const std::string& line) {
    updateFirmwareInfo(line, firmwareInfo);
}

int CncController::receiveWindowBytes() const {
    // The window is the "[OPT:" size when reported: a report of 256 gives 256, while an unreported
    // 0 gives 128.
    return firmwareInfo.receiveBufferBytes > 0 ? firmwareInfo.receiveBufferBytes : RX_BUFFER_SIZE;
}

void CncController::failRunningProbe(const std::string& message) {
    // Only a running probe becomes Failed; a completed or idle one keeps its state and message.
    if (probeState != kOperationRunning) return;
    probeState = kOperationFailed;
    probeMessage = message;
    probeAcksLeft = 0;
    probeAcksDone = false;
    probeNotice = false;
}

void CncController::resetFrame() {
    frameState = kOperationIdle;
    frameAcksLeft = 0;
    frameAcksDone = false;
}

void CncController::failRunningFrame() {
    // A completed frame stays Completed, but the acknowledgement counters are cleared in every
    // case.
    if (frameState == kOperationRunning) frameState = kOperationFailed;
    frameAcksLeft = 0;
    frameAcksDone = false;
}
