// What the worker does with each received line: answers, alarms, the welcome line and messages.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

#include <ctime>
#include <stdexcept>

// The stream-error text with the file's line number and the answer put in place of "%d" and "%s".
static std::string streamErrorMessage(int lineNumber, const std::string& answer) {
    std::string text = tr("log.stream_error_line");
    const std::size_t number = text.find("%d");
    if (number != std::string::npos) text.replace(number, 2, std::to_string(lineNumber));
    const std::size_t argument = text.find("%s");
    if (argument != std::string::npos) text.replace(argument, 2, answer);
    return text;
}

// Pairs each answer with the oldest command in flight and settles the byte count. It then passes
// the entry to the handler for its kind. The first matching kind returns, so a program entry
// flagged as a piece goes to handlePieceAnswer and never to handleProgramAnswer.
void CncController::handleAnswer(const std::string& answer) {
    const bool isError = isErrorAnswer(answer);
    // GRBL that finds its settings memory blank or damaged says error:7 as it boots, restores its
    // defaults and lists them, then greets. It answers no line of ours (a line end sent meanwhile is lost
    // in the boot, and the greeting clears it).
    if (answer == "error:7" && (inFlight.empty() || inFlight.front().isWakeUp)) {
        logReceived(answer);
        logError(tr("log.settings_restored_defaults"));
        return;
    }
    if (takeWakeUpAnswer(answer)) return;
    // With nothing in flight, the answer is only logged and no command state changes.
    if (inFlight.empty()) {
        logReceived(answer);
        logError(formatMessage("log.response_without_command", answer));
        return;
    }
    // The entry is moved out before popping, so the handlers below can use it after the queue has
    // moved on.
    const PendingCommand entry = std::move(inFlight.front());
    inFlight.pop_front();
    stallWatch.answerReceived(std::chrono::steady_clock::now());
    frozenSince.reset();
    // Once the last answer of a running job is in, every line up to nextLine counts as answered.
    if (inFlight.empty() && jobRunning) answeredThrough = nextLine;
    // Collected message lines and the final answer form one text, which is both logged and stored
    // as a program line's response.
    std::string text;
    for (const std::string& line : entry.responseLines) text += line + "\n";
    text += answer;
    if (!entry.isQuietSettingsRead) logReceived(text);

    // An entry larger than the bytes counted in flight clamps the count to zero instead of
    // wrapping below it, and is logged.
    if (rxBytesInFlight < entry.byteCount) {
        rxBytesInFlight = 0;
        logError(tr("log.rx_underflow"));
    } else {
        rxBytesInFlight -= entry.byteCount;
    }
    // Quiet settings reads get no further handling here.
    if (entry.isQuietSettingsRead) {
        takeQuietSettingsAnswer(entry, answer);
        return;
    }
    if (entry.dryRunRole != DryRunRole::None) return handleDryRunAnswer(entry, answer);

    // A settings dump ends the wait whether it failed or not. Only a successful one is taken in as
    // settings.
    if (entry.isSettingsDump) {
        awaitingSettingsDump = false;
        if (isError) failConfigRead(configOperation, entry.responseLines, answer);
        else finishConfigRead(configOperation, entry.responseLines, portName, baudRate, std::time(nullptr));
        if (!isError) takeSettingsDump(entry.responseLines);
    }
    if (entry.isSettingsWrite) recordConfigWriteAnswer(configOperation, entry.text, answer);
    if (!isError && !entry.fromProgram) noteSettingWritten(entry.text);

    // The laser flag changes only on an accepted M4 S or M5. A rejected M5 still drops any start
    // that was waiting on it.
    if (entry.text.rfind("M4 S", 0) == 0 && !isError) laserOn = true;
    if (entry.text == "M5" || entry.text == "M5\n") {
        if (isError) {
            startAfterLaserOff = false;
        } else {
            const bool startWaiting = startAfterLaserOff;
            laserOn = false;
            startAfterLaserOff = false;
            // A start held back until the laser went off begins now, and only if both pipeline and
            // idle checks pass.
            if (startWaiting && pipelineClearUnlocked() && isIdleUnlocked()) beginJobProgress();
        }
    }

    if (entry.isResumePreamble) return handleResumePreambleAnswer(answer);
    if (entry.isInterlude) return handleInterludeAnswer(entry, answer);
    if (entry.isRoutine) return handleRoutineAnswer(entry, answer);
    // The index is range-checked before either handler touches programLines. An out-of-range
    // program entry falls through to the generic handling below.
    if (entry.isPiece && entry.programIndex >= 0 && entry.programIndex < static_cast<int>(programLines.size()))
        return handlePieceAnswer(entry, answer, text);
    if (entry.fromProgram && entry.programIndex >= 0 && entry.programIndex < static_cast<int>(programLines.size())) {
        handleProgramAnswer(entry, answer, text);
        return;
    }
    // For non-exclusive commands and settings writes, an error on a frame step clears the stream
    // queue and fails the frame. Each ok counts down the frame's remaining acknowledgements.
    if (!entry.exclusive || entry.isSettingsWrite) {
        if (entry.isFrameStep) {
            if (isError) {
                streamQueue.clear();
                failRunningFrame();
                return;
            }
            if (frameState == kOperationRunning) {
                if (frameAcksLeft > 0) frameAcksLeft--;
                if (frameAcksLeft == 0) frameAcksDone = true;
            }
        }
        if (!isError) finishCheck();
        return;
    }
    // For exclusive commands, an ok counts down the probe's acknowledgements. An error drops the
    // rest of the exclusive queue and fails the probe.
    if (!isError) {
        if (probeState == kOperationRunning) {
            if (probeAcksLeft > 0) probeAcksLeft--;
            if (probeAcksLeft == 0) probeAcksDone = true;
        }
        finishCheck();
        return;
    }
    exclusiveQueue.clear();
    failRunningProbe(formatMessage("log.probe_rejected", answer));
    logError(formatMessage("log.blocking_command_failed", answer));
}

void CncController::handleProgramAnswer(const PendingCommand& entry, const std::string& answer, const std::string& text) {
    ProgramLine& line = programLines[entry.programIndex];
    line.response = text;
    // An error answer is counted as acknowledged too, so progress moves past the rejected line
    // before the job halts.
    linesAcked++;
    if (!isErrorAnswer(answer)) {
        line.state = ProgramLineState::Processed;
        finishCheck();
        return;
    }
    line.state = ProgramLineState::Error;
    logError(streamErrorMessage(programLines[entry.programIndex].number, answer));
    haltJobOnError();
}

void CncController::handlePieceAnswer(const PendingCommand& entry, const std::string& answer, const std::string& text) {
    // A piece's ok leaves its program line and linesAcked untouched; only an error marks the line.
    if (!isErrorAnswer(answer)) return;
    ProgramLine& line = programLines[entry.programIndex];
    line.response = text;
    line.state = ProgramLineState::Error;
    logError(streamErrorMessage(programLines[entry.programIndex].number, answer));
    haltJobOnError();
}

void CncController::haltJobOnError() {
    allLinesAcked = false;
    jobRunning = false;
    jobPaused = false;
    jobHalted = true;
    // With the link open, the one-byte feed hold '!' goes out before the safe halt starts. A short
    // write throws rather than assuming the hold was sent.
    if (linkOpen()) {
        const std::uint8_t feedHold = '!';
        if (link->write(&feedHold, 1) != 1) throw std::runtime_error(shortWriteReason(0, 1));
        logSent("!");
        startSafeHalt();
        logError(tr("halt.error_no_plain_resume"));
    }
    // Set whether or not the link was open.
    haltedByError = true;
}

void CncController::finishCheck() {
    const bool everythingSent = programEndSent || nextLine >= static_cast<int>(programLines.size());
    // allLinesAcked turns true when a running, unhalted job has sent everything (or its program
    // end) and has no answer outstanding.
    if (jobRunning && inFlight.empty() && everythingSent && !jobHalted && !allLinesAcked) allLinesAcked = true;
}

void CncController::handleAlarm(const std::string& line) {
    // A job streaming or held by the operator; not one already ended by a reset or halted by an alarm.
    if (jobRunning || (jobPaused && !jobHalted)) interruptJob(InterruptionCause::Alarm, line);
    logReceived(line);
    abandonInterlude(line);
    failRoutine(formatMessage("log.routine_stopped", line));
    failDryRun(formatMessage("dry_run.stopped", line));
    const bool probeRunning = probeState == kOperationRunning;
    const bool frameRunning = frameState == kOperationRunning;
    // Queues are cleared only when a probe, frame or config operation was running; otherwise
    // queued commands stay.
    if (probeRunning || frameRunning || configOperation.status == ConfigOpStatus::Running) {
        clearQueues();
        awaitingSettingsDump = false;
        failRunningProbe(formatMessage("log.probe_stopped", line));
        interruptConfigOperation(configOperation, line);
    }
    failRunningFrame();
    laserOn = false;
    startAfterLaserOff = false;
    stateText = "Alarm";
    allLinesAcked = false;
    jobRunning = false;
    jobPaused = true;
    jobHalted = true;
}

void CncController::handleWelcome(const std::string& line) {
    // A greeting means the controller restarted, so the job is interrupted first, then every
    // pending operation and queue is abandoned.
    if (jobRunning || (jobPaused && !jobHalted)) interruptJob(InterruptionCause::ControllerReset, line);
    safeHalt.clear();
    greeted = true;
    if (resumeAfterReset) resumeAfterReset->greeted = true;
    abandonInterlude(tr("tool_change.controller_reset"));
    failRoutine(tr("log.routine_controller_reset"));
    failRunningProbe(tr("log.probe_controller_reset"));
    failRunningFrame();
    clearQueues();
    awaitingSettingsDump = false;
    interruptConfigOperation(configOperation, tr("log.config_export_reset"));
    laserOn = false;
    startAfterLaserOff = false;
    endJob(false);
    jobCompleted = false;
    logReceived(line);
    dryRunSeesWelcome();
}

void CncController::handleOtherLine(const std::string& line) {
    takeFeedbackLine(line, machineFeedback);
    // Pgm End is noted only while a job runs.
    if (line == "[MSG:Pgm End]" && jobRunning) programEndReported = true;
    // Lines are kept with the command they answer until its "ok"; a device that talks on without ever
    // answering gets its lines shown one by one instead, so memory stays bounded.
    if (isUrgentControllerMessage(line) || inFlight.empty() || inFlight.front().isWakeUp ||
        inFlight.front().responseLines.size() >= kMaxResponseLines) {
        logReceived(line);
    } else {
        inFlight.front().responseLines.push_back(line);
    }
}
