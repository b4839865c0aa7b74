// The send step: the build-information request, exclusive lines one at a time, and the streaming loop
// that keeps GRBL's receive buffer filled by character counting. Also the real-time bytes and queues.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

#include <stdexcept>


void CncController::sendStep() {
    if (dryRunActiveUnlocked()) return sendDryRunLines();
    if (runningRoutine) return runRoutine();
    const bool versionUnknown = firmwareInfo.versionMajor < 0 || firmwareInfo.versionMinor < 0;
    if (!buildInfoRequested && !jobRunning && !jobPaused && isIdleUnlocked() && pipelineClearUnlocked() &&
        (versionUnknown || !firmwareInfo.optionsSeen)) {
        buildInfoRequested = true;
        queueExclusive("$I\n");
    }
    requestMotionSettingsIfDue();
    if (exclusiveQueue.empty()) streamLines();
    else if (!jobRunning) sendExclusiveLine();
}

void CncController::sendExclusiveLine() {
    if (!inFlight.empty() || rxBytesInFlight != 0) return;
    const std::string line = exclusiveQueue.front();
    PendingCommand command;
    command.exclusive = true;
    command.isSettingsDump = claimSettingsDump(awaitingSettingsDump, line);
    command.isSettingsWrite = isSettingsWriteLine(configOperation, line);
    writeLine(line, command);
    exclusiveQueue.pop_front();
    logSent(line.substr(0, line.size() - 1));
}

void CncController::streamLines() {
    for (;;) {
        if (!inFlight.empty() && inFlight.front().exclusive) return;
        if (!streamQueue.empty()) {
            const std::string line = streamQueue.front();
            if (static_cast<int>(line.size()) >= receiveWindowBytes()) {
                // It could never fit, and waiting for it would hold up everything behind it.
                streamQueue.pop_front();
                const std::string problem = lineRoomProblem(line.substr(0, line.size() - 1), lineRoomUnlocked());
                logError(formatMessage("log.line_not_sent", problem));
                continue;
            }
            if (!fitsReceiveBuffer(rxBytesInFlight, line.size(), receiveWindowBytes())) return;
            PendingCommand command;
            command.isFrameStep = frameState == kOperationRunning;
            writeLine(line, command);
            streamQueue.pop_front();
            logSent(line.substr(0, line.size() - 1));
            continue;
        }
        if (!jobRunning) return;
        if (allLinesAcked || programEndSent || jobHalted || nextLine < 0 ||
            nextLine >= static_cast<int>(programLines.size())) {
            finishCheck();
            return;
        }
        if (stateText == "Alarm") {
            jobHalted = true;
            jobRunning = false;
            jobPaused = true;
            logError(tr("log.auto_paused_alarm"));
            return;
        }
        if (preambleLinesAcked < preambleLineCount) {  // a resumed job's lines wait for its whole preamble
            if (!sendResumePreambleLine()) return;
            continue;
        }
        const std::string* stagedLines = stagedProgramLine();
        if (stagedLines == nullptr) return;
        // A stage may have made several lines of this one: all before the last go out as its pieces.
        const std::size_t pieceEnd = stagedLines->find('\n', stagedPieceStart);
        if (pieceEnd != std::string::npos) {
            const std::string piece = stagedLines->substr(stagedPieceStart, pieceEnd - stagedPieceStart + 1);
            if (static_cast<int>(piece.size()) >= receiveWindowBytes()) return haltOnUnsendableLine(piece);
            if (!fitsReceiveBuffer(rxBytesInFlight, piece.size(), receiveWindowBytes())) return;
            PendingCommand command;
            command.fromProgram = true;
            command.isPiece = true;
            command.programIndex = nextLine;
            writeLine(piece, command);
            programLines[nextLine].state = ProgramLineState::Sent;
            logSent(piece.substr(0, piece.size() - 1));
            stagedPieceStart = pieceEnd + 1;
            continue;
        }
        const std::string staged = stagedLines->substr(stagedPieceStart);
        ProgramLine& programLine = programLines[nextLine];
        const std::string line = staged + "\n";
        if (static_cast<int>(line.size()) >= receiveWindowBytes()) return haltOnUnsendableLine(line);
        if (!fitsReceiveBuffer(rxBytesInFlight, line.size(), receiveWindowBytes())) return;
        PendingCommand command;
        command.fromProgram = true;
        command.programIndex = nextLine;
        writeLine(line, command);
        programLine.state = ProgramLineState::Sent;
        logSent(staged);
        if (isProgramEnd(staged)) programEndSent = true;
        stagedPieceStart = 0;
        nextLine++;
        linesSent++;
    }
}

// A line the stages made longer than the receive window: bytes past it would be lost, so the job stops
// before it, as after an error on it.
void CncController::haltOnUnsendableLine(const std::string& line) {
    const std::string problem = lineRoomProblem(line.substr(0, line.size() - 1), lineRoomUnlocked());
    haltJobOnError();
    logError(formatMessage("log.stream_line_does_not_fit", fileLineName(nextLine)) + " " + problem);
}

void CncController::writeLine(const std::string& line, PendingCommand command) {
    // A write the port did not take whole would leave the rest of the line unsent and the byte count
    // wrong from then on: it ends the connection like a failed write.
    const std::size_t written = link->write(line);
    if (written != line.size()) throw std::runtime_error(shortWriteReason(written, line.size()));
    stallWatch.lineWritten(std::chrono::steady_clock::now(), inFlight.empty());
    linesWritten++;
    command.byteCount = static_cast<int>(line.size());
    command.text = line;
    rxBytesInFlight += command.byteCount;
    inFlight.push_back(std::move(command));
}

void CncController::clearQueues() {
    streamQueue.clear();
    exclusiveQueue.clear();
    inFlight.clear();
    rxBytesInFlight = 0;
    resumePreamble.clear();
}

bool CncController::sendRealtime(std::uint8_t byte) {
    if (!linkOpen()) {
        if (connected && !linkOpening) handleSerialLost(tr("log.serial_no_longer_open"));
        return false;
    }
    try {
        if (link->write(&byte, 1) != 1) {
            handleSerialLost(shortWriteReason(0, 1));
            return false;
        }
    } catch (const std::exception& error) {
        handleSerialLost(error.what());
        return false;
    } catch (...) {
        handleSerialLost(tr("log.serial_write_unknown"));
        return false;
    }
    if (const char* text = realtimeByteLogText(byte)) logSent(text);
    return true;
}
