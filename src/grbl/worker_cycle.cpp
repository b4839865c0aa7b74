// The worker thread: status query, reading and sorting received lines, sending; and status handling.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

// Bytes taken from the link per cycle: a peer that floods the link is read in bounded pieces.
static constexpr std::size_t kMaxReadPerCycle = 64 * 1024;

// Each cycle: a status query when due, reading and handling whole lines, one sending step under
// the state lock, a listener call when anything visible changed, then a pause. Any exception in
// the cycle is treated as a lost link.
void CncController::workerLoop() {
    std::string receiveBuffer;  // received bytes that do not yet end in a line feed
    // readReceived clears the buffer when the connection number changes, so a partial line from an
    // old link never joins a line from the new one.
    int bufferConnection = 0;   // the connection those bytes came from
    std::vector<std::string> lines;
    // A report whose values repeat the last shown ones changes nothing on screen, even when its text
    // differs (GRBL adds the work offset and the overrides to every few reports).
    StatusReport lastShown;
    int lastStatusEvents = 0;
    auto lastPoll = std::chrono::steady_clock::time_point();
    std::chrono::milliseconds statusInterval = timing.statusInterval;
    bool wasResponding = true;  // the screen shows a controller that stops responding at once
    while (workerRunning) {
        if (!connected) {
            pauseWorker(timing.disconnectedPause);
            continue;
        }
        if (openPendingLink()) continue;
        bool changed = false;
        try {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPoll >= statusInterval) {
                pollStatus();
                lastPoll = now;
            }
            readReceived(receiveBuffer, bufferConnection, lines);
            for (const std::string& line : lines) {
                handleReceivedLine(line, bufferConnection);
                // Every non-status line counts as a change; a status report counts only when its
                // shown values or the event count differ.
                if (line.empty() || line.front() != '<') {
                    changed = true;
                    continue;
                }
                std::lock_guard<std::mutex> lock(stateMutex);
                const StatusReport shown = statusUnlocked();
                // statusEvents catches a completed job, probe or frame whose report repeats the
                // last shown values.
                if (shown != lastShown || statusEvents != lastStatusEvents) changed = true;
                lastShown = shown;
                lastStatusEvents = statusEvents;
            }
            std::lock_guard<std::mutex> lock(stateMutex);
            const int sentBefore = linesSent;
            if (linkOpen()) sendStep();
            // The listener is called after the lock's scope ends, so a listener that reads the
            // client's state does not run under stateMutex.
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
        // While busy the worker comes back after a short pause; while idle it sleeps until bytes
        // arrive, a command is queued (wakeWorker) or the next status query is due.
        bool busy = true;
        bool responding = true;
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            busy = workerBusyUnlocked();
            statusInterval = statusIntervalUnlocked();
            // A disconnected client counts as responding; a connected one does not while the
            // watchdog finds it silent or a frozen halt is recorded. A change is announced at
            // once, even when nothing else changed.
            responding = !connected || (!stallWatch.silent(std::chrono::steady_clock::now()) && !frozenSince);
        }
        if (responding != wasResponding) {
            wasResponding = responding;
            if (void (*listener)() = changeListener.load()) listener();
        }
        if (busy) {
            pauseWorker(timing.cyclePause);
        } else {
            // Idle sleep lasts until the next query is due, never below zero, and poll ends early
            // when port bytes or a wake-up arrive. portWaitMutex is held across the wait so
            // closePort, which wakes the worker first and then takes this mutex, never closes a
            // port being polled.
            const auto untilPoll = std::chrono::duration_cast<std::chrono::milliseconds>(
                lastPoll + statusInterval - std::chrono::steady_clock::now());
            std::lock_guard<std::mutex> lock(portWaitMutex);
            pauseWorker(std::max(untilPoll, std::chrono::milliseconds(0)), waitablePort.load());
        }
    }
}

bool CncController::workerBusyUnlocked() const {
    return !streamQueue.empty() || !exclusiveQueue.empty() || !inFlight.empty() || !resumePreamble.empty() ||
           jobRunning || dryRunActiveUnlocked();
}

// A streaming job, a jog or a homing cycle moves the machine: its position is asked for more often.
// A held job, like an idle machine, is asked at the slower pace.
std::chrono::milliseconds CncController::statusIntervalUnlocked() const {
    const bool streaming = jobRunning && !jobPaused;
    const bool moving = stateText == "Run" || stateText == "Jog" || stateText == "Home";
    // The smaller interval is used while moving: with 100 ms moving and 250 ms idle, a streaming
    // job is queried every 100 ms, and a moving interval set above the idle one never slows
    // queries.
    return streaming || moving ? std::min(timing.movingStatusInterval, timing.statusInterval) : timing.statusInterval;
}

void CncController::pauseWorker(std::chrono::milliseconds longest, int portHandle) {
    pollfd waits[2] = {{workerWakeEvent, POLLIN, 0}, {portHandle, POLLIN, 0}};
    ::poll(waits, portHandle >= 0 ? 2 : 1, static_cast<int>(longest.count()));
    if (waits[0].revents & POLLIN) {
        // The counter is read so the wake event stops signalling and the next poll can sleep
        // again.
        std::uint64_t count = 0;
        (void)!::read(workerWakeEvent, &count, sizeof count);
    }
}

void CncController::closePort() {
    waitablePort = -1;
    wakeWorker();
    std::lock_guard<std::mutex> lock(portWaitMutex);
    if (link) link->close();
    link.reset();
    pendingLink.reset();
    linkOpening = false;
}

void CncController::wakeWorker() {
    const std::uint64_t one = 1;
    (void)!::write(workerWakeEvent, &one, sizeof one);
}

void CncController::pollStatus() {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // The watchdog is told of a query only when it was actually sent, with the lines written
        // so far, so a later buffer report is compared only with lines sent before this query.
        if (sendRealtime('?')) stallWatch.statusQuerySent(linesWritten);
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    if (jobRunning || (jobPaused && !jobHalted)) {
        const auto elapsed = std::chrono::steady_clock::now() - jobStart;
        elapsedSeconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000.0;
    }
    watchForStall();
    watchSafeHaltTime();
}

void CncController::readReceived(std::string& receiveBuffer, int& bufferConnection, std::vector<std::string>& lines) {
    std::string received;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (bufferConnection != connectionNumber) {
            receiveBuffer.clear();
            bufferConnection = connectionNumber;
        }
        if (linkOpen()) {
            // At most 64 KiB per cycle; any byte, even one that ends no line, counts as received
            // for the silence check. Lines are split outside the lock.
            const std::size_t count = std::min(link->available(), kMaxReadPerCycle);
            if (count > 0) received = link->read(count);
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
    // The cut-line warning is logged once, until cutLineSaid is cleared.
    if (line.size() >= kMaxReceivedLineLength && !cutLineSaid) {
        cutLineSaid = true;
        logReceived(formatMessage("log.received_line_cut", linkDescription));
    }
    detectFirmware(line);
    switch (classifyReceivedLine(line)) {
    case ReceivedLineKind::Status: handleStatusLine(line); break;
    case ReceivedLineKind::Answer: handleAnswer(line); break;
    case ReceivedLineKind::Alarm: handleAlarm(line); break;
    case ReceivedLineKind::Welcome: handleWelcome(line); break;
    case ReceivedLineKind::Other: handleOtherLine(line); break;
    }
    logControllerEnvironment();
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

// Parses into a copy of the current values, so a rejected line changes none of the client's state.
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
    followOverridesInEstimate();
    return true;
}

void CncController::onStatusLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(stateMutex);
    handleStatusLine(line);
}

void CncController::handleStatusLine(const std::string& line) {
    // Noise is logged once, cut to 80 characters with control characters replaced, so a flooding
    // link cannot fill the log.
    if (!parseStatusReport(line)) {
        if (!statusNoiseSaid) {
            statusNoiseSaid = true;
            constexpr std::size_t kShown = 80;
            std::string shown = line.size() > kShown ? line.substr(0, kShown) + "..." : line;
            for (char& c : shown) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
            }
            logError(formatMessage("log.status_noise", linkDescription) + " " + shown);
        }
        return;
    }
    // A parsed report is the evidence that lets an unanswered wake-up be dropped once its wait has
    // passed; the watchdog is fed before the job checks below use the new state.
    dropUnansweredWakeUp();
    statusReportsTaken++;
    watchStatusReport(line);
    greeted = true;
    advanceSafeHold(line);
    startResumeAfterReset();
    const std::string base = baseState();
    // A job is complete only when every line was acknowledged, the controller reports Idle or
    // Check, and no stall halted it; the elapsed time is fixed here as the job's duration.
    if (allLinesAcked && (base == "Idle" || base == "Check") && !jobHalted) {
        const auto elapsed = std::chrono::steady_clock::now() - jobStart;
        jobCompleted = true;
        allLinesAcked = false;
        elapsedSeconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000.0;
        jobRunning = false;
        jobPaused = false;
        lastJobDuration = elapsedSeconds;
        statusEvents++;
    }
    // Probe and frame operations complete the same way: their acknowledgements are done and the
    // controller is back at Idle.
    if (probeAcksDone && base == "Idle" && probeState == kOperationRunning) {
        probeState = kOperationCompleted;
        probeMessage = tr("log.probe_completed");
        probeAcksDone = false;
        probeNotice = true;
        statusEvents++;
    }
    if (frameAcksDone && base == "Idle" && frameState == kOperationRunning) {
        frameState = kOperationCompleted;
        frameAcksLeft = 0;
        frameAcksDone = false;
        statusEvents++;
    }
}
