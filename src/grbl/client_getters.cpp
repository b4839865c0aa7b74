// Locked getters: each takes the state lock for a short copy.
#include "grbl/cnc_controller.h"

std::string CncController::getStateText() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return stateText;
}

StatusReport CncController::statusSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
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

int CncController::getLinesSent() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return linesSent;
}

int CncController::getLinesAcked() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return linesAcked;
}

int CncController::getRxBytesInFlight() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return rxBytesInFlight;
}

double CncController::getElapsedSeconds() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return elapsedSeconds;
}

double CncController::remainingSeconds() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (programLines.empty()) return 0.0;
    double remaining = estimatedTotalSeconds;
    if (linesAcked >= 1 && linesAcked <= static_cast<int>(programLines.size())) {
        remaining -= programLines[linesAcked - 1].cumulativeSeconds;
    }
    return remaining < 0.0 ? 0.0 : remaining;
}

int CncController::programLineCount() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return static_cast<int>(programLines.size());
}

std::vector<ProgramLine> CncController::copyProgramLines() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return programLines;
}

ProgramBounds CncController::getProgramBounds() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return programBounds;
}

ProbeSnapshot CncController::probeSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    ProbeSnapshot snapshot;
    snapshot.state = probeState;
    snapshot.message = probeMessage;
    snapshot.plateThickness = probePlateThickness;
    snapshot.maxTravel = probeMaxTravel;
    return snapshot;
}

bool CncController::getProbeNotice() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return probeNotice;
}

int CncController::getFrameState() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return frameState;
}

bool CncController::isLaserOn() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return laserOn;
}

FirmwareInfo CncController::getFirmwareInfo() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return firmwareInfo;
}

ConfigOperation CncController::configSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return configOperation;
}
