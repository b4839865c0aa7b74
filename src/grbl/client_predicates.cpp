// The readiness predicates, in an unlocked form for operations and a locked form for the interface.
#include "grbl/cnc_controller.h"

#include "grbl/grbl_protocol.h"

static bool isOneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* candidate : words) {
        if (word == candidate) return true;
    }
    return false;
}

std::string CncController::baseState() const { return baseStateOf(stateText); }

bool CncController::pipelineClearUnlocked() const {
    // A dry run holds the pipeline from its start to the controller's greeting after it.
    return streamQueue.empty() && exclusiveQueue.empty() && inFlight.empty() && rxBytesInFlight == 0 &&
           !dryRunActiveUnlocked();
}

bool CncController::isPortOpenUnlocked() const { return connected && linkOpen(); }

bool CncController::respondingUnlocked() const {
    return !frozenSince && !stallWatch.silent(std::chrono::steady_clock::now());
}

// An Idle that a silent or frozen controller reported last is not known to hold any more.
bool CncController::isIdleUnlocked() const { return baseState() == "Idle" && respondingUnlocked(); }

// Connected, open, no job running, paused or halted, nothing queued or in flight, and one of `states`.
static bool readyIn(const CncController& c, std::initializer_list<const char*> states) {
    return c.isPortOpenUnlocked() && !c.jobRunning && !c.jobPaused && !c.jobHalted && c.pipelineClearUnlocked() &&
           !c.runningRoutine && c.respondingUnlocked() && isOneOf(c.baseState(), states);
}

bool CncController::isReadyIdleUnlocked() const { return readyIn(*this, {"Idle"}); }

bool CncController::canFrameUnlocked() const { return isReadyIdleUnlocked() && programBounds.valid; }

bool CncController::isReadyForHomeOrUnlockUnlocked() const {
    return isPortOpenUnlocked() && !jobRunning && pipelineClearUnlocked() && !runningRoutine &&
           isOneOf(baseState(), {"Idle", "Alarm"});
}

bool CncController::isReadyForMdiUnlocked() const { return readyIn(*this, {"Idle", "Alarm", "Check"}); }

bool CncController::isReadyForJogUnlocked() const { return readyIn(*this, {"Idle", "Jog"}); }

bool CncController::isReadyForLaserUnlocked() const { return readyIn(*this, {"Idle", "Hold"}); }

bool CncController::canStartJobUnlocked() const {
    return !programLines.empty() && isReadyIdleUnlocked() && !interlude;
}

bool CncController::isMotionActiveUnlocked() const {
    return isPortOpenUnlocked() && (jobRunning || jobPaused || jobHalted || interlude || runningRoutine || !pipelineClearUnlocked() ||
                                    isOneOf(baseState(), {"Run", "Hold", "Door", "Home", "Jog"}));
}

bool CncController::isRunningUnlocked() const { return isPortOpenUnlocked() && (jobRunning || baseState() == "Run"); }

// A halted job is never resumed by a cycle start: what the controller still holds is not the program.
bool CncController::canResumeUnlocked() const {
    return isPortOpenUnlocked() && !jobHalted && isOneOf(baseState(), {"Hold", "Door"});
}

bool CncController::isJoggingUnlocked() const { return isPortOpenUnlocked() && baseState() == "Jog"; }

bool CncController::canLoadProgramUnlocked() const {
    if (jobRunning || jobPaused || interlude || runningRoutine || !pipelineClearUnlocked()) return false;
    return !isPortOpenUnlocked() || !isOneOf(baseState(), {"Run", "Hold", "Door", "Home", "Jog"});
}

#define LOCKED_PREDICATE(name)                              \
    bool CncController::name() const {                      \
        std::lock_guard<std::mutex> lock(stateMutex);       \
        return name##Unlocked();                            \
    }

LOCKED_PREDICATE(isPortOpen)
LOCKED_PREDICATE(isIdle)
LOCKED_PREDICATE(isReadyIdle)
LOCKED_PREDICATE(canFrame)
LOCKED_PREDICATE(isReadyForHomeOrUnlock)
LOCKED_PREDICATE(isReadyForMdi)
LOCKED_PREDICATE(isReadyForJog)
LOCKED_PREDICATE(isReadyForLaser)
LOCKED_PREDICATE(canStartJob)
LOCKED_PREDICATE(isMotionActive)
LOCKED_PREDICATE(isRunning)
LOCKED_PREDICATE(canResume)
LOCKED_PREDICATE(isJogging)
LOCKED_PREDICATE(canLoadProgram)
