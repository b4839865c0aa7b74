// Continuing the loaded program from a chosen line: the proposal, the plan, and the job that sends the
// preamble and then the program from that line.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"


// The first line not marked Processed is where the earlier run stopped; -1 when every line was
// processed or no program is loaded.
int CncController::proposedResumeLine() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    for (std::size_t i = 0; i < programLines.size(); ++i) {
        if (programLines[i].state != ProgramLineState::Processed) return static_cast<int>(i);
    }
    return -1;
}

ResumePlan CncController::planResumeFrom(int lineIndex, const ResumeOptions& options) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    ResumeOptions staged = options;
    // Laser mode is taken from the controller's settings, not from the caller, so the spin-up wait
    // follows the machine.
    staged.laserMode = motionSettings.laserMode;
    // Send stages adjust the options exactly as resumeFromLineUnlocked does, so the plan shown
    // matches the one that will be sent.
    for (const auto& stage : sendStages) stage->forResume(programLines, lineIndex, staged);
    return planResume(programLines, lineIndex, staged);
}

bool CncController::canResumeFromLine() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    // A resume is possible from a ready state with the laser off, or after an error halt through a
    // soft reset.
    return (canStartJobUnlocked() && !laserOn) || canResetIntoResumeUnlocked();
}

bool CncController::canResetIntoResumeUnlocked() const {
    // Only a job halted by an error that is no longer running, with a program loaded, no resume
    // pending, no dry run, and the controller in Hold:0 or Idle qualifies.
    return isPortOpenUnlocked() && jobHalted && haltedByError && !jobRunning && !programLines.empty() &&
           !resumeAfterReset && !dryRunActiveUnlocked() && (stateText == "Hold:0" || stateText == "Idle");
}

bool CncController::resumeFromLine(int lineIndex, const ResumeOptions& options) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (canResetIntoResumeUnlocked()) {
        // The index is checked before the reset because the plan is only made afterwards; index i
        // is reported as line i + 1.
        if (lineIndex < 0 || lineIndex >= static_cast<int>(programLines.size())) {
            logReceived(formatMessage("log.resume_no_line", std::to_string(lineIndex + 1)));
            return false;
        }
        // 0x18 is GRBL's soft reset; when it cannot be sent, no resume is scheduled.
        if (!sendRealtime(0x18)) return false;
        resetCleanup("log.probe_cancelled_reset");
        // Stored with greeted false; startResumeAfterReset acts only once greeted is true, the
        // state is Idle and the pipeline is clear.
        resumeAfterReset = ResumeAfterReset{lineIndex, options, false};
        logReceived(formatMessage("halt.resume_after_reset", std::to_string(lineIndex + 1)));
        return true;
    }
    return resumeFromLineUnlocked(lineIndex, options);
}

void CncController::startResumeAfterReset() {
    // Takes no lock itself while reading shared state and calling the unlocked resume, so the
    // caller must hold stateMutex.
    if (!resumeAfterReset || !resumeAfterReset->greeted || stateText != "Idle" || !pipelineClearUnlocked()) return;
    const ResumeAfterReset pending = *resumeAfterReset;
    // The pending request is cleared before the attempt, so a refused resume is not retried.
    resumeAfterReset.reset();
    resumeFromLineUnlocked(pending.lineIndex, pending.options);
}

bool CncController::resumeFromLineUnlocked(int lineIndex, const ResumeOptions& options) {
    // Checked again under this lock because the state may have changed since canResumeFromLine was
    // asked.
    if (!canStartJobUnlocked() || laserOn) {
        logReceived(tr("log.resume_not_ready"));
        return false;
    }
    ResumeOptions staged = options;
    staged.laserMode = motionSettings.laserMode;
    for (const auto& stage : sendStages) stage->forResume(programLines, lineIndex, staged);
    const ResumePlan plan = planResume(programLines, lineIndex, staged);
    if (!plan.valid) {
        logReceived(formatMessage("log.resume_no_line", std::to_string(lineIndex + 1)));
        return false;
    }
    // Refusals come in order: a line outside the plan, lines that cannot be sent from here, then a
    // send stage that cannot prepare; each one logs and returns false.
    const std::string unsendable = programLinesRefusal(lineIndex);
    if (!unsendable.empty()) {
        logError(unsendable);
        return false;
    }
    const std::string refusal = prepareSendStages(lineIndex);
    if (!refusal.empty()) {
        logReceived(refusal);
        return false;
    }
    // Lines before the resumed one keep what the earlier run made of them.
    std::vector<std::pair<ProgramLineState, std::string>> earlier;
    earlier.reserve(lineIndex);
    // The states and responses of the lines before the resume point are saved around
    // beginJobProgress so they keep the earlier run's results; the strings are moved, not copied.
    for (int i = 0; i < lineIndex; ++i) earlier.emplace_back(programLines[i].state, std::move(programLines[i].response));
    beginJobProgress();
    for (int i = 0; i < lineIndex; ++i) {
        programLines[i].state = earlier[i].first;
        programLines[i].response = std::move(earlier[i].second);
    }
    // The counters start at lineIndex so the skipped lines count as done: resuming at index 100 of
    // 500 starts with 100 sent and 100 acknowledged.
    nextLine = lineIndex;
    linesSent = lineIndex;
    linesAcked = lineIndex;
    jobFirstLine = lineIndex;
    std::vector<std::string> preamble = plan.preamble;
    // Send stages may rewrite the preamble before it is queued; the count is taken after that, so
    // the acknowledgements are compared with what is actually sent.
    for (const auto& stage : sendStages) stage->forPreamble(preamble);
    for (const std::string& line : preamble) resumePreamble.push_back(line + "\n");
    preambleLineCount = static_cast<int>(preamble.size());
    preambleLinesAcked = 0;
    // The console names the line's number in the file, not its index.
    logReceived(formatMessage("log.resume_started", std::to_string(programLines[lineIndex].number)));
    return true;
}

ResumeProgress CncController::resumeProgress() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return ResumeProgress{jobFirstLine, preambleLineCount, preambleLinesAcked};
}

// Sends the next preamble line; false when none is left to send or it does not fit yet.
bool CncController::sendResumePreambleLine() {
    // The front line stays queued until it fits the receive window, so a line that does not fit
    // now is tried again on a later call rather than dropped.
    if (resumePreamble.empty()) return false;
    const std::string line = resumePreamble.front();
    if (!fitsReceiveBuffer(rxBytesInFlight, line.size(), receiveWindowBytes())) return false;
    PendingCommand command;
    command.isResumePreamble = true;
    writeLine(line, command);
    resumePreamble.pop_front();
    // Logged without its trailing line feed.
    logSent(line.substr(0, line.size() - 1));
    return true;
}

void CncController::handleResumePreambleAnswer(const std::string& answer) {
    // Any answer that is not an error counts as one acknowledged preamble line.
    if (!isErrorAnswer(answer)) {
        preambleLinesAcked++;
        finishCheck();
        return;
    }
    // As for an error on a program line: the job stops at once and the motion already planned is held.
    resumePreamble.clear();
    // The rest of the preamble is dropped, so nothing more of it is sent after the error.
    logError(formatMessage("log.resume_preamble_error", answer));
    haltJobOnError();
}
