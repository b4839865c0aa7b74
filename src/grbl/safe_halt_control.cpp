// The client's side of a safe halt: the feed hold and its steps on the console as reports confirm
// them, the spindle and coolant stops, a controller that does not respond, and a link that never greets.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

namespace {

using Clock = std::chrono::steady_clock;

std::time_t wallClockOf(Clock::time_point then) {
    const auto ago = Clock::now() - then;
    return std::chrono::system_clock::to_time_t(
        std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(ago));
}

}  // namespace

void CncController::logHaltStep(const char* key) {
    lastHaltStepKey = key;
    logError(tr(key));
    statusEvents++;
}

void CncController::holdSafely() {
    if (!sendRealtime('!')) return;
    startSafeHalt();
}

void CncController::startSafeHalt() {
    safeHalt.holdSent(Clock::now());
    logHaltStep("halt.hold_sent");
}

void CncController::advanceSafeHold(const std::string& statusLine) {
    if (frozenSince && (baseState() != "Run" || !stallWatch.samePosition())) frozenSince.reset();
    if (!safeHalt.active()) return;
    // GRBL 1.1 takes the spindle stop override only in a completed hold; it works on the spindle enable
    // with or without the variable spindle option. Older versions have none.
    const OverrideSupport support = overrideSupportOf(firmwareInfo);
    const bool spindleStop = support == OverrideSupport::Supported || support == OverrideSupport::SpindleUnsupported;
    const SafeHaltActions actions = safeHalt.report(stateText, accessoriesOf(statusLine), spindleStop);
    if (actions.spindleStop && !sendRealtime(0x9E)) return;
    if (actions.floodToggle && !sendRealtime(0xA0)) return;
    if (actions.mistToggle && !sendRealtime(0xA1)) return;
    for (const char* step : actions.steps) logHaltStep(step);
}

void CncController::watchSafeHaltTime() {
    if (const char* step = safeHalt.overdue(Clock::now())) logHaltStep(step);
    if (greeted || linkOpening || Clock::now() - linkOpenedAt < kGreetingLimit) return;
    logError(formatMessage("halt.no_greeting", linkDescription));
    closeConnection();
}

SafeHalt CncController::safeHaltSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return safeHalt;
}

std::string CncController::lastHaltStep() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return lastHaltStepKey;
}

std::optional<std::time_t> CncController::notRespondingSince() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!connected || linkOpening) return std::nullopt;
    if (stallWatch.silent(Clock::now())) return wallClockOf(stallWatch.lastReceived());
    if (frozenSince) return wallClockOf(*frozenSince);
    return std::nullopt;
}
