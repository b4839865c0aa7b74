// The client's record of an interrupted job, the safe hold after a stall halt, lost answers settled by
// what the controller shows, and continuing a job from where it stopped.
#include "grbl/cnc_controller.h"

#include <algorithm>

#include "app/i18n.h"

void CncController::interruptJob(InterruptionCause cause, const std::string& detail) {
    if (!jobRunning && !jobPaused && !(jobHalted && interruption.cause != InterruptionCause::None)) return;
    const std::pair<int, int> marked = markUnconfirmed(programLines, jobFirstLine, nextLine);
    if (interruption.cause == InterruptionCause::None) {
        interruption = JobInterruption();
        interruption.number = ++interruptionCount;
        interruption.firstUnconfirmed = marked.first;
        interruption.lastUnconfirmed = marked.second;
    } else if (marked.first >= 0) {
        interruption.firstUnconfirmed = interruption.firstUnconfirmed < 0 ? marked.first
                                                                          : std::min(interruption.firstUnconfirmed, marked.first);
        interruption.lastUnconfirmed = std::max(interruption.lastUnconfirmed, marked.second);
    }
    interruption.cause = cause;
    interruption.detail = detail;
    // Lines are answered in order: the last acknowledged one is just before the first unconfirmed.
    interruption.lastAcknowledgedLine =
        interruption.firstUnconfirmed >= 0 ? interruption.firstUnconfirmed - 1 : nextLine - 1;
    if (interruption.lastAcknowledgedLine < jobFirstLine) interruption.lastAcknowledgedLine = -1;
    interruption.machinePosition = machinePos;
    interruption.port = portName;
    statusEvents++;
}

JobInterruption CncController::jobInterruption() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return interruption;
}

bool CncController::settleLostAnswers() {
    const bool everythingSent = programEndSent || nextLine >= static_cast<int>(programLines.size());
    if (!stallWatch.drained() && !(programEndReported && everythingSent)) return false;
    int first = -1;
    int last = -1;
    for (const PendingCommand& entry : inFlight) {
        if (!entry.fromProgram || entry.programIndex < 0) continue;
        if (first < 0) first = entry.programIndex;
        last = entry.programIndex;
    }
    if (first < 0) return false;
    // Answers are matched to lines in order, so the one lost may belong to any line sent since the
    // last moment every line had its answer; the lines still waiting are only the last ones.
    const std::string from = std::to_string(std::max(answeredThrough, jobFirstLine) + 1);
    if (everythingSent) {
        // The controller ran or skipped the lines whose answers were lost, and nothing is left to send.
        markUnconfirmed(programLines, first, last + 1);
        linesAcked += static_cast<int>(
            std::count_if(inFlight.begin(), inFlight.end(), [](const PendingCommand& entry) { return !entry.isPiece; }));
        inFlight.clear();
        rxBytesInFlight = 0;
        allLinesAcked = true;
        logError(formatMessage("log.answer_lost_finished", from));
        return true;
    }
    const std::string message = formatMessage("log.answer_lost_halted", from);
    interruptJob(InterruptionCause::AnswerLost, message);
    jobRunning = false;
    jobPaused = false;
    allLinesAcked = false;
    jobHalted = true;
    logError(message);
    return true;
}

bool CncController::canContinueUnlocked() const {
    if (!isPortOpenUnlocked() || !jobHalted || jobRunning || dryRunActiveUnlocked()) return false;
    if (stateText != "Idle" && stateText != "Hold:0") return false;
    if (interruption.cause == InterruptionCause::AnswerLost) return true;
    if (interruption.cause != InterruptionCause::Stalled) return false;
    // Every line sent has its answer after all, and none of them was an error.
    for (const PendingCommand& entry : inFlight) {
        if (entry.fromProgram) return false;
    }
    if (interruption.firstUnconfirmed < 0) return true;
    for (int i = interruption.firstUnconfirmed; i <= interruption.lastUnconfirmed; ++i) {
        if (programLines[i].state != ProgramLineState::Processed) return false;
    }
    return true;
}

bool CncController::canContinueInterruptedJob() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return canContinueUnlocked();
}

bool CncController::continueInterruptedJob() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!canContinueUnlocked()) {
        logReceived(tr("log.continue_not_ready"));
        return false;
    }
    if (interruption.cause == InterruptionCause::AnswerLost) {
        // The controller consumed these lines: their answers will never come.
        linesAcked += static_cast<int>(
            std::count_if(inFlight.begin(), inFlight.end(), [](const PendingCommand& entry) { return !entry.isPiece; }));
        inFlight.clear();
        rxBytesInFlight = 0;
    }
    // A cycle start ends the hold; GRBL turns the spindle back on before the motion resumes.
    if (stateText == "Hold:0" && !sendRealtime('~')) return false;
    safeHalt.clear();
    interruption.cause = InterruptionCause::None;
    jobHalted = false;
    jobPaused = false;
    jobRunning = true;
    stallWatch.restart(std::chrono::steady_clock::now());
    logReceived(formatMessage("log.job_continued", std::to_string(nextLine < static_cast<int>(programLines.size()) ? programLines[nextLine].number : nextLine + 1)));
    wakeWorker();
    return true;
}
