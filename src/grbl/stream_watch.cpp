// The client's side of the stall watchdog: feeding it from the worker and halting a stalled stream.
#include "grbl/cnc_controller.h"

#include <algorithm>

#include "app/i18n.h"
#include "grbl/gcode_words.h"

namespace {

// Maps each stall kind to the translation key of its log text; None has no text of its own and
// falls through to the silent key, so the caller always gets a usable key.
const char* stallConditionKey(StallKind kind) {
    switch (kind) {
    case StallKind::IdleWithLinesInFlight: return "log.stall_idle";
    case StallKind::ReceiveBufferEmpty: return "log.stall_buffer";
    case StallKind::Silent: return "log.stall_silent";
    case StallKind::FrozenInRun: return "log.stall_frozen";
    case StallKind::None: break;
    }
    return "log.stall_silent";
}

}  // namespace

// Only a connected client can be silent: after a disconnect the watchdog's last-received time goes
// stale, and without the connected test a closed link would keep reading as not responding.
bool CncController::isControllerNotResponding() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return connected && stallWatch.silent(std::chrono::steady_clock::now());
}

// Runs after the report has been parsed into the client's state, so machinePos is already this
// report's position. The first call gives the watchdog its idle, buffer and query evidence; the
// second gives it the frozen-in-Run evidence.
void CncController::watchStatusReport(const std::string& line) {
    stallWatch.statusReport(std::chrono::steady_clock::now(), baseState(), receiveBufferFreeOf(line), linesWritten,
                            inFlight.size(), receiveWindowBytes());
    stallWatch.motionReport(std::chrono::steady_clock::now(), baseState(), machinePos);
}

// The dry run's own answer timeout is checked first, and a failed dry run ends the check.
// Otherwise stalls are judged only while a job or dry run streams, since lines in flight outside a
// stream are not watched here.
void CncController::watchForStall() {
    if (dryRunActiveUnlocked() && watchDryRunAnswers()) return;
    if (!jobRunning && !dryRunActiveUnlocked()) return;
    double longestDwell = 0;
    // The longest dwell widens the idle allowance: if dwellSecondsOf gives 1.5 for one line in
    // flight, Idle must last beyond 1.5 s plus the idle margin (2 s by default), so 3.5 s, before
    // it is a stall.
    for (const PendingCommand& entry : inFlight) longestDwell = std::max(longestDwell, dwellSecondsOf(entry.text));
    const StallKind kind = stallWatch.check(std::chrono::steady_clock::now(), inFlight.size(), longestDwell);
    if (kind != StallKind::None) haltStalledStream(kind);
}

// Returns true only when it has failed the dry run. After a reset it waits for the "$C" answer
// with nothing in flight, timed from the phase start; otherwise it waits on the oldest line in
// flight, named by its file line or by its command's first text line.
bool CncController::watchDryRunAnswers() {
    const auto now = std::chrono::steady_clock::now();
    std::string waitedOn;
    if (dryRunPhase == DryRunPhase::AwaitingReset && inFlight.empty()) {
        if (now - dryRunPhaseSince < timing.dryRunAnswerWait) return false;
        waitedOn = "$C";
    } else if (!inFlight.empty() && now - stallWatch.waitingSince() >= timing.dryRunAnswerWait) {
        const PendingCommand& oldest = inFlight.front();
        waitedOn = oldest.dryRunRole == DryRunRole::CheckedLine
                       ? formatMessage("dry_run.file_line", fileLineName(oldest.programIndex))
                       : oldest.text.substr(0, oldest.text.find('\n'));
    } else {
        return false;
    }
    failDryRun(formatMessage("dry_run.no_answer", waitedOn));
    return true;
}

// Program lines are answered in order: the last acknowledged one is just before the oldest program line
// still in flight, or the last one sent when none is.
int CncController::lastAcknowledgedLine() const {
    for (const PendingCommand& entry : inFlight) {
        if (entry.fromProgram) return entry.programIndex;
    }
    return nextLine;
}

// A dry run is failed instead of halted. An idle stall that settleLostAnswers resolves halts
// nothing. The last acknowledged line is read before interruptJob, while the in-flight queue still
// shows where the stream stopped.
void CncController::haltStalledStream(StallKind kind) {
    const std::string condition = tr(stallConditionKey(kind));
    if (dryRunActiveUnlocked()) {
        failDryRun(formatMessage("dry_run.stopped", condition));
        return;
    }
    if (kind == StallKind::IdleWithLinesInFlight && settleLostAnswers()) return;
    const int lastAcknowledged = lastAcknowledgedLine();
    interruptJob(InterruptionCause::Stalled, condition);
    jobRunning = false;
    jobPaused = false;
    // Clearing allLinesAcked and setting jobHalted keep handleStatusLine from taking a later Idle
    // for a completed job.
    allLinesAcked = false;
    jobHalted = true;
    // A line number is only reported when one past the job's first line was acknowledged;
    // otherwise the message says no line was.
    const std::string halt = lastAcknowledged > jobFirstLine
                                 ? formatMessage("log.stall_last_line", std::to_string(lastAcknowledged))
                                 : std::string(tr("log.stall_no_line"));
    logError(condition + " " + halt);
    // The worker cycle shows the controller as not responding while frozenSince is set.
    if (kind == StallKind::FrozenInRun) frozenSince = stallWatch.runningInPlaceSince();
    holdSafely();
}
