// Job controls: start, pause, resume, stop, soft reset, and the completion hand-over to the interface.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

// Returns the first reason a job cannot start, or "" when it can. `fault` is true only for the
// first two reasons, no port and a halted job, which startJob logs as errors; the rest are
// ordinary notices.
std::string CncController::startRefusalUnlocked(bool& fault) const {
    fault = true;
    if (!isPortOpenUnlocked()) return tr("log.start_not_connected");
    if (jobHalted) return tr("log.start_stream_error");
    fault = false;
    if (programLines.empty()) return tr("log.start_no_gcode");
    if (jobRunning) return tr("log.start_already_running");
    if (jobPaused) return tr("log.start_paused");
    if (!pipelineClearUnlocked()) return tr("log.start_waiting_response");
    // A controller that reports Idle but is not found idle here is reported as not responding; any
    // other state is named in the message.
    if (baseState() == "Idle" && !isIdleUnlocked()) return tr("halt.start_not_responding");
    if (!isIdleUnlocked()) return formatMessage("log.start_not_idle", stateText);
    return "";
}

std::string CncController::startRefusal() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    bool fault = false;
    return startRefusalUnlocked(fault);
}

void CncController::startJob() {
    std::lock_guard<std::mutex> lock(stateMutex);
    bool fault = false;
    if (const std::string why = startRefusalUnlocked(fault); !why.empty()) return fault ? logError(why) : logReceived(why);
    const std::string unsendable = programLinesRefusal(0);
    if (!unsendable.empty()) return logError(unsendable);
    const std::string refusal = prepareSendStages(0);
    if (!refusal.empty()) return logReceived(refusal);
    if (laserOn) {
        startAfterLaserOff = true;
        queueExclusive("M5\n");
        return;
    }
    beginJobProgress();
}

// Expects stateMutex to be held. Every line goes back to Pending and every counter to zero before
// jobRunning is set, and the worker is woken only after all of this state is in place.
void CncController::beginJobProgress() {
    for (ProgramLine& line : programLines) {
        line.state = ProgramLineState::Pending;
        line.response.clear();
    }
    nextLine = 0;
    linesSent = 0;
    linesAcked = 0;
    elapsedSeconds = 0.0;
    lastJobDuration = 0.0;
    jobCompleted = false;
    allLinesAcked = false;
    programEndSent = false;
    jobStart = std::chrono::steady_clock::now();
    jobRunning = true;
    jobPaused = false;
    jobFirstLine = 0;
    resumePreamble.clear();
    preambleLineCount = 0;
    preambleLinesAcked = 0;
    interruption.cause = InterruptionCause::None;
    safeHalt.clear();
    haltedByError = false;
    resumeAfterReset.reset();
    programEndReported = false;
    answeredThrough = 0;
    resetSendStages();
    planOverridesFromStart();
    wakeWorker();
}

void CncController::pauseJob() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (isPortOpenUnlocked()) {
        if (jobRunning) {
            // State changes only if the feed-hold byte was written; a running job becomes paused,
            // while motion without a job only shows "Hold".
            if (sendRealtime('!')) {
                jobRunning = false;
                jobPaused = true;
                stateText = "Hold";
            }
            return;
        }
        if (baseState() == "Run") {
            if (sendRealtime('!')) stateText = "Hold";
            return;
        }
    }
    logReceived(tr("log.pause_not_running"));
}

void CncController::resumeJob() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (jobHalted && isPortOpenUnlocked()) return logError(tr("halt.resume_refused"));
    if (!canResumeUnlocked()) return logReceived(tr("log.resume_not_hold"));
    if (!sendRealtime('~')) return;
    // Only a paused job is set running again and the worker woken; a hold of other motion just
    // shows "Run".
    if (jobPaused) {
        jobRunning = true;
        jobPaused = false;
        wakeWorker();
    }
    stateText = "Run";
}

void CncController::stopJob() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isMotionActiveUnlocked()) return logReceived(tr("log.stop_no_job"));
    // Both stop paths send Ctrl+X (0x18) and clean up only if it was written; stopJob needs active
    // motion, while softReset needs only an open port.
    if (sendRealtime(0x18)) resetCleanup("log.probe_cancelled");
}

void CncController::softReset() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isPortOpenUnlocked()) return;
    if (sendRealtime(0x18)) resetCleanup("log.probe_cancelled_reset");
}

void CncController::resetCleanup(const char* probeMessageKey) {
    abandonInterlude(tr("tool_change.controller_reset"));
    failRoutine(tr("log.routine_cancelled"));
    // This marks a dry run Failed with its phase Off, so the greeting after the reset makes
    // dryRunSeesWelcome do nothing.
    failDryRun(tr("dry_run.stopped_reset"));
    failRunningProbe(tr(probeMessageKey));
    failRunningFrame();
    clearQueues();
    awaitingSettingsDump = false;
    // endJob(false) also clears jobHalted, so a job may start again after a reset.
    endJob(false);
    safeHalt.clear();
    resumeAfterReset.reset();
    laserOn = false;
    startAfterLaserOff = false;
    interruptConfigOperation(configOperation, tr("log.config_export_reset"));
    stateText = "Connecting";
}

void CncController::endJob(bool halted) {
    jobRunning = false;
    jobPaused = false;
    allLinesAcked = false;
    programEndSent = false;
    jobHalted = halted;
    haltedByError = false;
}

// One-shot: returns true once per completion, clearing jobCompleted and handing back
// lastJobDuration.
bool CncController::consumeJobCompletion(double& seconds) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!jobCompleted) return false;
    jobCompleted = false;
    seconds = lastJobDuration;
    return true;
}
