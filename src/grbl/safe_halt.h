// The steps of a halt that must leave the machine safe: the feed hold sent, the hold confirmed by a
// status report, the spindle and coolant stopped once it is, and each of those confirmed. Pure logic:
// the client feeds it reports and the time, sends the bytes it asks for and logs the steps it names.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What a status report says of the spindle and coolant. GRBL 1.1 writes the "A:" field together with
// the overrides ("Ov:"), and leaves it out when everything is off; a report without "Ov:" says nothing.
struct Accessories {
    bool spindle = false;
    bool flood = false;
    bool mist = false;
};
std::optional<Accessories> accessoriesOf(const std::string& statusLine);

// What to send after a status report, and the console steps to write (translation keys, in order).
struct SafeHaltActions {
    bool spindleStop = false;  // 0x9E
    bool floodToggle = false;  // 0xA0
    bool mistToggle = false;   // 0xA1
    std::vector<const char*> steps;
};

class SafeHalt {
public:
    using Clock = std::chrono::steady_clock;
    // With no hold confirmed this long after it was sent, the operator is told so.
    static constexpr std::chrono::milliseconds kConfirmLimit{3000};

    // The feed hold was sent now: every earlier step is forgotten.
    void holdSent(Clock::time_point now);
    void clear() { *this = SafeHalt(); }
    bool active() const { return active_; }

    // A status report: its whole state word ("Hold:0"), its spindle and coolant if it says them, and
    // whether the controller takes the spindle stop in a hold. Every toggle is asked for once per halt:
    // a second 0x9E or 0xA0 would turn the spindle or coolant back on.
    SafeHaltActions report(const std::string& stateText, const std::optional<Accessories>& accessories,
                           bool spindleStopSupported);
    // The key of the step to write when the hold has gone unconfirmed too long (once), else null.
    const char* overdue(Clock::time_point now);

    bool holdConfirmed() const { return holdConfirmed_; }
    bool spindleStopSent() const { return spindleStopSent_; }
    // Spindle and coolant shown off by a report taken after the stops were sent.
    bool safeConfirmed() const { return safeConfirmed_; }
    bool unconfirmedTold() const { return overdueTold_; }

private:
    bool active_ = false;
    Clock::time_point sentAt_{};
    bool holdConfirmed_ = false;
    bool spindleStopSent_ = false;
    bool spindleStopUnsupported_ = false;
    bool floodStopSent_ = false;
    bool mistStopSent_ = false;
    bool safeConfirmed_ = false;
    bool overdueTold_ = false;
};
