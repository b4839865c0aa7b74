/*
 * Reads the spindle and coolant from a status line and steps a halt through its stages. holdSent
 * forgets earlier steps and starts the clock. Each report first waits for "Hold:0", then asks for
 * the spindle stop once. Later reports confirm the halt safe when all accessories are off, or else
 * ask for each coolant toggle once. overdue warns once if the hold stays unconfirmed past
 * kConfirmLimit.
 */
#include "grbl/safe_halt.h"

std::optional<Accessories> accessoriesOf(const std::string& statusLine) {
    const std::size_t field = statusLine.find("|A:");
    // With neither "|A:" nor "|Ov:" the report says nothing of accessories.
    if (field == std::string::npos && statusLine.find("|Ov:") == std::string::npos) return std::nullopt;
    Accessories accessories;
    // "Ov:" without "A:" means everything is off, so all flags stay false.
    if (field == std::string::npos) return accessories;
    // Scans to the next field or the closing '>': "|A:SF>" sets spindle and flood.
    for (std::size_t i = field + 3; i < statusLine.size() && statusLine[i] != '|' && statusLine[i] != '>'; ++i) {
        switch (statusLine[i]) {
        case 'S':
        case 'C': accessories.spindle = true; break;
        case 'F': accessories.flood = true; break;
        case 'M': accessories.mist = true; break;
        default: break;
        }
    }
    return accessories;
}

void SafeHalt::holdSent(Clock::time_point now) {
    // clear() also resets active_, so the flag is set only after it.
    clear();
    active_ = true;
    sentAt_ = now;
}

SafeHaltActions SafeHalt::report(const std::string& stateText, const std::optional<Accessories>& accessories,
                                 bool spindleStopSupported) {
    SafeHaltActions actions;
    if (!active_) return actions;
    if (!holdConfirmed_) {
        // Only a completed hold takes the spindle stop; "Hold:1" is still decelerating.
        if (stateText != "Hold:0") return actions;
        holdConfirmed_ = true;
        if (spindleStopSupported) {
            actions.spindleStop = true;
            spindleStopSent_ = true;
            actions.steps.push_back("halt.hold_confirmed");
        } else {
            spindleStopUnsupported_ = true;
            actions.steps.push_back("halt.hold_confirmed_no_spindle_stop");
        }
        return actions;  // what this report says of the spindle predates the stop
    }
    if (!accessories) return actions;
    // Stopped before this report was asked for, or found off by it: the report is the confirmation.
    const bool stopsOut = spindleStopSent_ || spindleStopUnsupported_;
    if (!safeConfirmed_ && stopsOut && !accessories->spindle && !accessories->flood && !accessories->mist) {
        safeConfirmed_ = true;
        actions.steps.push_back("halt.safe_confirmed");
        return actions;
    }
    if (stateText != "Hold:0") return actions;
    // Each toggle is asked for once per halt, since a second one would turn the coolant back on.
    if (accessories->flood && !floodStopSent_) actions.floodToggle = floodStopSent_ = true;
    if (accessories->mist && !mistStopSent_) actions.mistToggle = mistStopSent_ = true;
    if (actions.floodToggle || actions.mistToggle) actions.steps.push_back("halt.coolant_stop_sent");
    return actions;
}

const char* SafeHalt::overdue(Clock::time_point now) {
    // The warning goes out only once, and only while the hold is still unconfirmed.
    if (!active_ || holdConfirmed_ || overdueTold_ || now - sentAt_ < kConfirmLimit) return nullptr;
    overdueTold_ = true;
    return "halt.hold_unconfirmed";
}
