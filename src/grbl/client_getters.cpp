// Locked getters: each takes the state lock for a short copy.
#include "grbl/cnc_controller.h"

#include <algorithm>

#include "gcode/time_estimate.h"

// Each getter returns a copy made under stateMutex, so the caller keeps a value that the worker
// thread can no longer change.
std::string CncController::getStateText() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return stateText;
}

StatusReport CncController::statusSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    // statusUnlocked runs with stateMutex already held by the lock above.
    return statusUnlocked();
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
    // The program lines, total estimate and acknowledged count are read under one lock, so the
    // remaining time is computed from a single moment.
    return ::remainingSeconds(programLines, estimatedTotalSeconds, linesAcked);
}

int CncController::programLineCount() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return static_cast<int>(programLines.size());
}

std::uint64_t CncController::getProgramGeneration() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return programGeneration;
}

std::vector<ProgramLine> CncController::copyProgramLines() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return programLines;
}

std::vector<ProgramLine> CncController::copyProgramLines(int first, int count) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    const int size = static_cast<int>(programLines.size());
    const int begin = std::clamp(first, 0, size);
    const int end = std::clamp(first + std::max(count, 0), begin, size);
    return std::vector<ProgramLine>(programLines.begin() + begin, programLines.begin() + end);
}

ProgramBounds CncController::getProgramBounds() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return programBounds;
}

ProbeSnapshot CncController::probeSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    // The four probe fields come from one lock, so a snapshot never mixes two probe states.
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

MachineFeedback CncController::getMachineFeedback() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return machineFeedback;
}

ConfigOperation CncController::configSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return configOperation;
}
