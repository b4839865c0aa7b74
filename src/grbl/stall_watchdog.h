// The rules that tell a stalled stream from a healthy one, fed by the client's worker with times,
// status reports, answers and writes; pure logic, so it is tested without a controller.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

enum class StallKind {
    None,
    IdleWithLinesInFlight,  // the controller keeps reporting Idle while lines wait for their answers
    ReceiveBufferEmpty,     // "Bf:" shows an empty receive buffer while lines sent before the query wait
    Silent,                 // nothing at all received although status queries go out
    FrozenInRun,            // reports keep saying Run at the same position while no line is answered
};

struct StallLimits {
    // Idle beyond the longest dwell among the lines in flight by this much is a stall. GRBL is Idle
    // for a moment at every planner sync (spindle, coolant, dwell), never for seconds.
    std::chrono::milliseconds idleMargin{2000};
    // A GRBL 1.1 controller answers a status query within milliseconds in every state.
    std::chrono::milliseconds silence{2500};
    // How long the empty-buffer evidence must hold, with no answer in between, before it counts.
    std::chrono::milliseconds bufferEmpty{1000};
    // Run at one position, with no answer, this long and over this many reports is a frozen controller:
    // a move in progress changes the position between two reports at any feed GRBL accepts.
    std::chrono::milliseconds frozen{3000};
    int frozenReports = 5;
};

class StallWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    explicit StallWatchdog(StallLimits limits = StallLimits()) : limits_(limits) {}

    // A new connection: everything forgotten, the silence measured from now.
    void restart(Clock::time_point now);
    void bytesReceived(Clock::time_point now);
    // `linesWritten` counts every command line written on this client so far.
    void statusQuerySent(std::uint64_t linesWritten);
    void lineWritten(Clock::time_point now, bool nothingWasInFlight);
    void answerReceived(Clock::time_point now);
    // A status report: its state word ("Idle", "Run", ...), the free bytes of its "Bf:" field if it has
    // one, and the client's counts at the moment it is handled.
    void statusReport(Clock::time_point now, const std::string& baseState, std::optional<int> receiveBufferFree,
                      std::uint64_t linesWritten, std::size_t linesInFlight, int receiveBufferSize);

    // The state and machine position of a status report (only the position's change counts).
    void motionReport(Clock::time_point now, const std::string& baseState, const std::array<float, 3>& position);

    // The last report showed the controller Idle with an empty receive buffer: everything written to it
    // has been consumed, whatever answers went missing on the way back.
    bool drained() const { return drained_; }

    // Nothing has been received for longer than the silence limit.
    bool silent(Clock::time_point now) const;
    Clock::time_point lastReceived() const { return lastReceived_; }
    // The last report said Run at the position of the one before it; since when it has stood there.
    bool samePosition() const { return samePositionSince_ && samePositionReports_ >= 2; }
    std::optional<Clock::time_point> runningInPlaceSince() const { return samePositionSince_; }
    // Since when the oldest line in flight has waited for its answer.
    Clock::time_point waitingSince() const { return waitingSince_; }
    // The stall a stream in progress has run into, if any. `longestDwellSeconds` is the longest G4
    // dwell among the lines in flight.
    StallKind check(Clock::time_point now, std::size_t linesInFlight, double longestDwellSeconds) const;

private:
    StallLimits limits_;
    Clock::time_point lastReceived_{};
    Clock::time_point waitingSince_{};  // since when the oldest line in flight has waited for its answer
    // Each piece of evidence runs from its first report to its latest: only what the controller has
    // said counts, so a controller that falls silent is never taken for one that idles.
    std::optional<Clock::time_point> idleSince_;
    Clock::time_point idleLatest_{};
    std::optional<Clock::time_point> bufferEmptySince_;
    Clock::time_point bufferEmptyLatest_{};
    bool drained_ = false;
    std::optional<Clock::time_point> samePositionSince_;  // Run at one position since then
    int samePositionReports_ = 0;
    std::array<float, 3> lastPosition_{};
    std::deque<std::uint64_t> queries_;  // lines written when each unanswered status query went out
};

// The free bytes of a status report's "Bf:blocks,bytes" field, if it has one.
std::optional<int> receiveBufferFreeOf(const std::string& statusLine);
