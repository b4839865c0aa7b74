// The worker thread: status query, reading and sorting received lines, sending; and status handling.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

void CncController::workerLoop() {
    std::string receiveBuffer;  // received bytes that do not yet end in a line feed
    int bufferConnection = 0;   // the connection those bytes came from
    std::vector<std::string> lines;
    std::string lastStatusLine;  // a report that repeats the last one changes nothing on screen
    auto lastPoll = std::chrono::steady_clock::time_point();
    while (workerRunning) {
        if (!connected) {
            pauseWorker(timing.disconnectedPause);
            continue;
        }
        bool changed = false;
        try {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPoll >= timing.statusInterval) {
                pollStatus();
                lastPoll = now;
            }
            readReceived(receiveBuffer, bufferConnection, lines);
            for (const std::string& line : lines) {
                handleReceivedLine(line, bufferConnection);
                const bool status = !line.empty() && line.front() == '<';
                if (!status || line != lastStatusLine) changed = true;
                if (status) lastStatusLine = line;
            }
            std::lock_guard<std::mutex> lock(stateMutex);
            const int sentBefore = linesSent;
            if (serial.isOpen()) sendStep();
            if (linesSent != sentBefore) changed = true;
        } catch (const std::exception& error) {
            std::lock_guard<std::mutex> lock(stateMutex);
            handleSerialLost(error.what());
            changed = true;
        } catch (...) {
            std::lock_guard<std::mutex> lock(stateMutex);
            handleSerialLost(tr("log.serial_io_unknown"));
            changed = true;
        }
        if (changed) {
            if (void (*listener)() = changeListener.load()) listener();
        }
        pauseWorker(timing.cyclePause);
    }
}

void CncController::pauseWorker(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(workerWakeMutex);
    workerWake.wait_for(lock, duration, [this] { return workerWakeRequested || !workerRunning; });
    workerWakeRequested = false;
}

void CncController::wakeWorker() {
    {
        std::lock_guard<std::mutex> lock(workerWakeMutex);
        workerWakeRequested = true;
    }
    workerWake.notify_one();
}

void CncController::pollStatus() {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (sendRealtime('?')) stallWatch.statusQuerySent(linesWritten);
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    if (jobRunning || (jobPaused && !jobHalted)) {
        const auto elapsed = std::chrono::steady_clock::now() - jobStart;
        elapsedSeconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000.0;
    }
    watchForStall();
}

void CncController::readReceived(std::string& receiveBuffer, int& bufferConnection, std::vector<std::string>& lines) {
    std::string received;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (bufferConnection != connectionNumber) {
            receiveBuffer.clear();
            bufferConnection = connectionNumber;
        }
        if (serial.isOpen()) {
            const std::size_t count = serial.available();
            if (count > 0) received = serial.read(count);
            if (!received.empty()) stallWatch.bytesReceived(std::chrono::steady_clock::now());
        }
    }
    lines.clear();
    splitReceivedLines(receiveBuffer, received, lines);
}

void CncController::handleReceivedLine(const std::string& line, int fromConnection) {
    std::lock_guard<std::mutex> lock(stateMutex);
    // A disconnect or a new connection may have come between reading and handling: what the old
    // connection said must not change the state the disconnect or the new connection set.
    if (!connected || fromConnection != connectionNumber) return;
    detectFirmware(line);
    switch (classifyReceivedLine(line)) {
    case ReceivedLineKind::Status: handleStatusLine(line); break;
    case ReceivedLineKind::Answer: handleAnswer(line); break;
    case ReceivedLineKind::Alarm: handleAlarm(line); break;
    case ReceivedLineKind::Welcome: handleWelcome(line); break;
    case ReceivedLineKind::Other: handleOtherLine(line); break;
    }
    requestMotionSettingsIfDue();
}

StatusReport CncController::statusUnlocked() const {
    StatusReport report;
    report.stateText = stateText;
    report.machinePos = machinePos;
    report.workPos = workPos;
    report.workOffset = workOffset;
    report.feedRate = feedRate;
    report.spindleSpeed = spindleSpeed;
    report.feedOverride = feedOverride;
    report.rapidOverride = rapidOverride;
    report.spindleOverride = spindleOverride;
    return report;
}

bool CncController::parseStatusReport(const std::string& line) {
    StatusReport report = statusUnlocked();
    if (!::parseStatusReport(line, report)) return false;
    stateText = report.stateText;
    machinePos = report.machinePos;
    workPos = report.workPos;
    workOffset = report.workOffset;
    feedRate = report.feedRate;
    spindleSpeed = report.spindleSpeed;
    feedOverride = report.feedOverride;
    rapidOverride = report.rapidOverride;
    spindleOverride = report.spindleOverride;
    return true;
}

void CncController::onStatusLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(stateMutex);
    handleStatusLine(line);
}

void CncController::handleStatusLine(const std::string& line) {
    parseStatusReport(line);
    watchStatusReport(line);
    const std::string base = baseState();
    if (allLinesAcked && (base == "Idle" || base == "Check") && !jobHalted) {
        const auto elapsed = std::chrono::steady_clock::now() - jobStart;
        jobCompleted = true;
        allLinesAcked = false;
        elapsedSeconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000.0;
        jobRunning = false;
        jobPaused = false;
        lastJobDuration = elapsedSeconds;
    }
    if (probeAcksDone && base == "Idle" && probeState == kOperationRunning) {
        probeState = kOperationCompleted;
        probeMessage = tr("log.probe_completed");
        probeAcksDone = false;
        probeNotice = true;
    }
    if (frameAcksDone && base == "Idle" && frameState == kOperationRunning) {
        frameState = kOperationCompleted;
        frameAcksLeft = 0;
        frameAcksDone = false;
    }
}
