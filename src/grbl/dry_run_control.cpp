// The dry run: into check mode, every program line checked with character counting, out of check
// mode again, and the greeting after the reset that leaving it makes.
#include "grbl/cnc_controller.h"

#include <algorithm>

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

namespace {

// Elapsed time on the steady clock as fractional seconds, used for the run's duration on
// completion and on failure alike.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Takes no lock: callers already hold stateMutex, as isDryRunActive does. Every phase but Off
// counts as active, including the wait for the greeting after check mode is left.
bool CncController::dryRunActiveUnlocked() const { return dryRunPhase != DryRunPhase::Off; }

bool CncController::canDryRun() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return canStartJobUnlocked();
}

// Only sets up state under the lock and wakes the worker; the "$C" toggle and the program lines
// are written later by sendDryRunLines, one phase at a time. The line count is fixed from the
// program as it is at this moment.
bool CncController::startDryRun() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!canStartJobUnlocked()) {
        logReceived(tr("log.dry_run_skipped"));
        return false;
    }
    dryRun = DryRunRecord();
    dryRun.status = DryRunStatus::Running;
    dryRun.lineCount = static_cast<int>(programLines.size());
    dryRunPhase = DryRunPhase::Entering;
    dryRunNextLine = 0;
    dryRunCheckedIndex = -1;
    dryRunErrorLine = -1;
    dryRunStart = std::chrono::steady_clock::now();
    wakeWorker();
    return true;
}

bool CncController::isDryRunActive() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return dryRunActiveUnlocked();
}

DryRunRecord CncController::dryRunSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return dryRun;
}

// A running record is left alone, so only a completed or failed result is discarded.
void CncController::clearDryRun() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (dryRun.status != DryRunStatus::Running) dryRun = DryRunRecord();
}

// Called repeatedly; each call sends what the phase allows and returns. Progress is kept in
// dryRunNextLine and dryRunPieceStart, so a call that stops because the receive window is full
// resumes at the same piece next time.
void CncController::sendDryRunLines() {
    const auto writeToggle = [this](DryRunRole role) {
        PendingCommand command;
        command.dryRunRole = role;
        writeLine("$C\n", command);
        logSent("$C");
    };
    switch (dryRunPhase) {
    case DryRunPhase::Entering:
        // Waits for an empty pipeline so that the toggle is the only command outstanding when its
        // answer, with the "[MSG:Enabled]" line, comes back.
        if (!inFlight.empty() || rxBytesInFlight != 0) return;
        writeToggle(DryRunRole::EnterCheck);
        dryRunPhase = DryRunPhase::EnteringSent;
        return;
    case DryRunPhase::Checking:
        while (dryRunNextLine < static_cast<int>(programLines.size())) {
            // The checked text is built once per program line, not again for each piece or for
            // each call that finds the window full.
            if (dryRunCheckedIndex != dryRunNextLine) {
                dryRunChecked = checkedLineText(dryRunNextLine);
                dryRunCheckedIndex = dryRunNextLine;
                dryRunPieceStart = 0;
            }
            // The stages may have made several lines of it: each is checked.
            const std::size_t end = dryRunChecked.find('\n', dryRunPieceStart);
            // For "G1X1\nG1X2" from piece start 0, end is 4 and the piece is "G1X1"; the next pass
            // starts at 5 and, finding no further line feed, takes "G1X2" as the last piece.
            const std::string checked = dryRunChecked.substr(
                dryRunPieceStart, end == std::string::npos ? std::string::npos : end - dryRunPieceStart);
            const std::string line = checked + "\n";
            const std::string problem = unsendableLineProblem(dryRunNextLine, checked);
            if (!problem.empty()) {
                // Sent, it would spill out of the receive buffer or the line buffer: it is listed with
                // GRBL's own code for a line too long, and the check goes on with the next.
                if (dryRunErrorLine != dryRunNextLine) {
                    // One entry per program line: a second unsendable piece of the same line finds
                    // dryRunErrorLine already set to it.
                    dryRun.errors.push_back({dryRunNextLine, programLines[dryRunNextLine].number, 11, tr("dry_run.not_sent"), problem});
                    dryRunErrorLine = dryRunNextLine;
                }
                if (end != std::string::npos) {
                    dryRunPieceStart = end + 1;
                    continue;
                }
                // The line counts as checked although nothing of it was sent, so linesChecked
                // still reaches lineCount.
                dryRun.linesChecked++;
                dryRunNextLine++;
                continue;
            }
            // Nothing advances on return, so the same piece is tried again on a later call once
            // answers have freed room.
            if (!fitsReceiveBuffer(rxBytesInFlight, line.size(), receiveWindowBytes())) return;
            PendingCommand command;
            command.dryRunRole = DryRunRole::CheckedLine;
            command.programIndex = dryRunNextLine;
            // Every piece but the last is marked, so the answer handler counts the program line
            // once, when its last piece is answered.
            command.isPiece = end != std::string::npos;
            writeLine(line, command);
            logSent(checked);
            if (end != std::string::npos) {
                dryRunPieceStart = end + 1;
                continue;
            }
            dryRunNextLine++;
        }
        // No checked line is still outstanding when the "$C" that leaves check mode goes out.
        if (!inFlight.empty()) return;
        writeToggle(DryRunRole::LeaveCheck);
        dryRunPhase = DryRunPhase::LeavingSent;
        return;
    case DryRunPhase::Off:
    case DryRunPhase::EnteringSent:
    case DryRunPhase::LeavingSent:
    case DryRunPhase::AwaitingReset: return;
    }
}

void CncController::handleDryRunAnswer(const PendingCommand& entry, const std::string& answer) {
    if (!dryRunActiveUnlocked()) return;  // an answer still due from a run that has ended
    const bool isError = isErrorAnswer(answer);
    switch (entry.dryRunRole) {
    case DryRunRole::EnterCheck: {
        // Program lines go out only once GRBL has said it checks instead of moving.
        const auto& said = entry.responseLines;
        // Example: answer "ok" with "[MSG:Enabled]" among the command's response lines moves to
        // Checking; "ok" without that message, or any "error:", fails the run with the answer
        // quoted.
        if (!isError && std::find(said.begin(), said.end(), "[MSG:Enabled]") != said.end()) {
            dryRunPhase = DryRunPhase::Checking;
        } else {
            failDryRun(formatMessage("dry_run.refused", answer));
        }
        return;
    }
    case DryRunRole::CheckedLine:
        // A line cut into three pieces adds one when its last piece is answered, but an error on
        // any piece is listed under the program line, so one line can carry several entries.
        if (!entry.isPiece) dryRun.linesChecked++;
        if (isError) {
            const int code = grblErrorCode(answer);
            dryRun.errors.push_back(
                {entry.programIndex, programLines[entry.programIndex].number, code, answer, grblErrorText(code)});
        }
        return;
    case DryRunRole::LeaveCheck:
        if (isError) return failDryRun(formatMessage("dry_run.stopped", answer));
        // The run ends in dryRunSeesWelcome, on the greeting that follows.
        dryRunPhase = DryRunPhase::AwaitingReset;
        dryRunPhaseSince = std::chrono::steady_clock::now();
        return;
    case DryRunRole::None: return;
    }
}

// A greeting while awaiting the reset completes the run; in any other phase it means the
// controller reset mid-run, and failDryRun ignores it when no run is active.
void CncController::dryRunSeesWelcome() {
    if (dryRunPhase == DryRunPhase::AwaitingReset) {
        dryRunPhase = DryRunPhase::Off;
        dryRun.status = DryRunStatus::Completed;
        dryRun.seconds = secondsSince(dryRunStart);
        if (dryRun.errors.empty()) logReceived(formatMessage("dry_run.no_errors", std::to_string(dryRun.linesChecked)));
        else logReceived(formatMessage("dry_run.errors_found", std::to_string(dryRun.errors.size())));
        return;
    }
    failDryRun(tr("dry_run.stopped_reset"));
}

// Does nothing once the phase is Off, so when several paths fail the same run, such as
// resetCleanup followed by the greeting, the first reason is kept.
void CncController::failDryRun(const std::string& reason) {
    if (!dryRunActiveUnlocked()) return;
    dryRunPhase = DryRunPhase::Off;
    dryRun.status = DryRunStatus::Failed;
    dryRun.failure = reason;
    dryRun.seconds = secondsSince(dryRunStart);
    logError(reason);
}
