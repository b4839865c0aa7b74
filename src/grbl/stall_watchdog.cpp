/*
 * Collects evidence that a controller has stopped taking lines, fed by the client as bytes,
 * answers, line writes, status queries and reports arrive. Reports keep timestamps for three
 * conditions: Idle while lines are in flight, a fully free receive buffer while lines written
 * before a query are still unanswered, and an unchanged position in Run. check compares these,
 * after a silence test, with their limits and returns the first condition that has lasted long
 * enough. restart sets every clock back to the given time.
 */
#include "grbl/stall_watchdog.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Status queries kept waiting for their report. A controller that folds several queries into one
// report leaves older ones behind; beyond this many the oldest is forgotten.
constexpr std::size_t kMaxQueriesKept = 8;

}  // namespace

void StallWatchdog::restart(Clock::time_point now) {
    lastReceived_ = now;
    waitingSince_ = now;
    idleSince_.reset();
    bufferEmptySince_.reset();
    samePositionSince_.reset();
    samePositionReports_ = 0;
    drained_ = false;
    queries_.clear();
}

void StallWatchdog::bytesReceived(Clock::time_point now) { lastReceived_ = now; }

// Each entry is the count of lines written when the query went out. Only the newest eight are
// kept.
void StallWatchdog::statusQuerySent(std::uint64_t linesWritten) {
    queries_.push_back(linesWritten);
    if (queries_.size() > kMaxQueriesKept) queries_.pop_front();
}

// waitingSince_ moves only when the pipeline was empty, so a steady stream does not keep pushing
// the wait start forward. Each answer moves it.
void StallWatchdog::lineWritten(Clock::time_point now, bool nothingWasInFlight) {
    if (nothingWasInFlight) waitingSince_ = now;
}

void StallWatchdog::answerReceived(Clock::time_point now) {
    waitingSince_ = now;
    bufferEmptySince_.reset();
}

void StallWatchdog::statusReport(Clock::time_point now, const std::string& baseState,
                                 std::optional<int> receiveBufferFree, std::uint64_t linesWritten,
                                 std::size_t linesInFlight, int receiveBufferSize) {
    if (baseState == "Idle") {
        if (!idleSince_) idleSince_ = now;
        idleLatest_ = now;
    } else {
        idleSince_.reset();
    }

    // The report answers the oldest query still waiting (or a later one, which only makes the count
    // below smaller). Every line written before that query had reached the controller when it answered:
    // answered, being executed (one line at most), or still in its receive buffer.
    std::optional<std::uint64_t> writtenBeforeQuery;
    if (!queries_.empty()) {
        writtenBeforeQuery = queries_.front();
        queries_.pop_front();
    }
    // Drained means Idle with Bf reporting at least the whole buffer free. Without Bf it is false.
    drained_ = baseState == "Idle" && receiveBufferFree && *receiveBufferFree >= receiveBufferSize;
    bool evidence = false;
    if (receiveBufferFree && writtenBeforeQuery &&
        (baseState == "Idle" || baseState == "Run" || baseState == "Check")) {
        // The index of the oldest unanswered line. Example: 100 written and 5 in flight give 95; a
        // query made at 98 leaves 3 earlier lines waiting. With the buffer fully free that counts
        // as evidence, since at most one of them can be executing.
        const std::uint64_t firstInFlight = linesWritten - std::min<std::uint64_t>(linesWritten, linesInFlight);
        const std::uint64_t waitingFromBefore =
            *writtenBeforeQuery > firstInFlight ? *writtenBeforeQuery - firstInFlight : 0;
        evidence = *receiveBufferFree >= receiveBufferSize && waitingFromBefore >= 2;
    }
    if (!evidence) {
        bufferEmptySince_.reset();
    } else {
        if (!bufferEmptySince_) bufferEmptySince_ = now;
        bufferEmptyLatest_ = now;
    }
}

void StallWatchdog::motionReport(Clock::time_point now, const std::string& baseState,
                                 const std::array<float, 3>& position) {
    if (baseState != "Run") {
        samePositionSince_.reset();
        samePositionReports_ = 0;
        return;
    }
    if (!samePositionSince_ || position != lastPosition_) {
        samePositionSince_ = now;
        samePositionReports_ = 0;
        lastPosition_ = position;
    }
    samePositionReports_++;
}

bool StallWatchdog::silent(Clock::time_point now) const { return now - lastReceived_ >= limits_.silence; }

// Silence is checked first, and without lines in flight no other condition counts.
StallKind StallWatchdog::check(Clock::time_point now, std::size_t linesInFlight, double longestDwellSeconds) const {
    if (silent(now)) return StallKind::Silent;
    if (linesInFlight == 0) return StallKind::None;
    if (idleSince_) {
        // A negative dwell counts as zero, and the allowance is the longest dwell plus the idle
        // margin.
        const auto allowed = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(0.0, longestDwellSeconds)) + limits_.idleMargin);
        // Measured up to the latest Idle report rather than now, from whichever is later: the
        // start of Idle or the start of the current wait.
        if (idleLatest_ - std::max(*idleSince_, waitingSince_) >= allowed) return StallKind::IdleWithLinesInFlight;
    }
    if (bufferEmptySince_ && bufferEmptyLatest_ - *bufferEmptySince_ >= limits_.bufferEmpty) {
        return StallKind::ReceiveBufferEmpty;
    }
    // Skipped whenever a dwell is in flight, since a dwell holds the position still while the
    // state is Run.
    if (samePositionSince_ && samePositionReports_ >= limits_.frozenReports && longestDwellSeconds <= 0 &&
        now - std::max(*samePositionSince_, waitingSince_) >= limits_.frozen) {
        return StallKind::FrozenInRun;
    }
    return StallKind::None;
}

// Reads the second number of "|Bf:a,b", the free receive bytes; the first only has to parse.
// Example: "|Bf:15,128" gives 128. A value below 0 or above 1 << 20 gives nullopt.
std::optional<int> receiveBufferFreeOf(const std::string& statusLine) {
    const std::size_t at = statusLine.find("|Bf:");
    if (at == std::string::npos) return std::nullopt;
    const char* text = statusLine.c_str() + at + 4;
    char* end = nullptr;
    std::strtol(text, &end, 10);
    if (end == text || *end != ',') return std::nullopt;
    text = end + 1;
    const long free = std::strtol(text, &end, 10);
    if (end == text || free < 0 || free > 1 << 20) return std::nullopt;
    return static_cast<int>(free);
}
