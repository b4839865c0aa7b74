// The stall rules on their own, with times given by hand: what counts as a stall and what does not.
#include "grbl/stall_watchdog.h"

#include <gtest/gtest.h>

#include "grbl/gcode_words.h"

using namespace std::chrono_literals;

namespace {

class StallRules : public ::testing::Test {
protected:
    void SetUp() override { watch.restart(t0); }

    // The client queries at `at` and the controller answers with a report of `state` (and "Bf:").
    void report(std::chrono::milliseconds at, const char* state, std::optional<int> free = std::nullopt) {
        watch.statusQuerySent(written);
        answerQuery(at, state, free);
    }
    // The answer to a query sent earlier.
    void answerQuery(std::chrono::milliseconds at, const char* state, std::optional<int> free = std::nullopt) {
        watch.statusReport(t0 + at, state, free, written, inFlight, 128);
        watch.bytesReceived(t0 + at);
        lastState = state;
        lastFree = free;
    }
    void write(std::chrono::milliseconds at, int lines = 1) {
        for (int i = 0; i < lines; ++i) {
            watch.lineWritten(t0 + at, inFlight == 0);
            ++written;
            ++inFlight;
        }
    }
    void answer(std::chrono::milliseconds at) {
        watch.answerReceived(t0 + at);
        watch.bytesReceived(t0 + at);
        --inFlight;
    }
    // The rules at `at`, the controller still reporting what it reported last.
    StallKind check(std::chrono::milliseconds at, double dwell = 0) {
        report(at, lastState.c_str(), lastFree);
        return watch.check(t0 + at, inFlight, dwell);
    }

    const StallWatchdog::Clock::time_point t0 = StallWatchdog::Clock::time_point() + 1000s;
    StallWatchdog watch;
    std::uint64_t written = 0;
    std::size_t inFlight = 0;
    std::string lastState = "Idle";
    std::optional<int> lastFree;
};

}  // namespace

TEST_F(StallRules, IdleWithLinesInFlightIsAStallOnlyBeyondTheLongestDwellAndTheMargin) {
    report(0ms, "Idle");  // idle long before the line: only the wait for the line counts
    write(5000ms);
    report(5100ms, "Idle");
    EXPECT_EQ(check(6900ms), StallKind::None);
    EXPECT_EQ(check(7000ms, 10.0), StallKind::None);
    EXPECT_EQ(check(7100ms), StallKind::IdleWithLinesInFlight) << "2 s after the line went out";
    EXPECT_EQ(check(16900ms, 10.0), StallKind::None) << "a 10 s dwell in flight allows 12 s";
    EXPECT_EQ(check(17100ms, 10.0), StallKind::IdleWithLinesInFlight);
}

TEST_F(StallRules, AnswersAndAnyOtherStateRestartTheIdleClock) {
    write(0ms, 3);
    report(100ms, "Idle");
    answer(1500ms);  // a planner sync answered: the next line waits from now
    EXPECT_EQ(check(3400ms), StallKind::None);
    report(3450ms, "Run");
    report(3500ms, "Idle");
    EXPECT_EQ(check(5400ms), StallKind::None) << "Idle again only since 3.5 s";
    EXPECT_EQ(check(5500ms), StallKind::IdleWithLinesInFlight);
    for (const char* state : {"Hold:0", "Door:0", "Jog", "Home", "Alarm", "Check"}) {
        report(5600ms, state);
        EXPECT_EQ(check(60000ms), StallKind::None) << state;
    }
    answer(60000ms);
    answer(60000ms);
    report(60100ms, "Idle");
    EXPECT_EQ(check(90000ms), StallKind::None) << "nothing in flight";
}

TEST_F(StallRules, EmptyReceiveBufferCountsOnlyForTwoLinesSentBeforeTheQuery) {
    write(0ms, 2);
    watch.statusQuerySent(written);
    write(10ms, 5);  // after the query: the controller may not have had them when it answered
    answerQuery(20ms, "Run", 128);
    EXPECT_EQ(check(1000ms), StallKind::None) << "the evidence must last a second";
    EXPECT_EQ(check(1100ms), StallKind::ReceiveBufferEmpty) << "two lines it had are gone unanswered";

    // One line consumed and unanswered is the line being executed: normal.
    for (int i = 0; i < 6; ++i) answer(1200ms);
    report(1300ms, "Run", 128);
    EXPECT_EQ(check(5000ms), StallKind::None);
}

TEST_F(StallRules, EmptyBufferEvidenceMustLastWithoutAnswers) {
    write(0ms, 4);
    report(10ms, "Run", 128);
    EXPECT_EQ(check(900ms), StallKind::None);
    answer(950ms);  // progress: the evidence starts over
    report(1000ms, "Run", 100);  // bytes still waiting in its buffer
    EXPECT_EQ(check(3000ms), StallKind::None);
    report(3100ms, "Run", 128);
    EXPECT_EQ(check(4000ms), StallKind::None);
    EXPECT_EQ(check(4100ms), StallKind::ReceiveBufferEmpty);
    report(4200ms, "Hold:0", 128);
    EXPECT_EQ(check(9000ms), StallKind::None) << "a hold is not watched for this";
}

TEST_F(StallRules, OnlyReportsCountAsEvidence) {
    write(0ms, 3);
    report(100ms, "Idle", 128);
    // The controller falls silent: the time without reports proves neither idling nor an empty buffer.
    EXPECT_EQ(watch.check(t0 + 2400ms, inFlight, 0), StallKind::None);
    EXPECT_EQ(watch.check(t0 + 2600ms, inFlight, 0), StallKind::Silent);
}

TEST_F(StallRules, SilenceCountsFromTheLastByteReceived) {
    EXPECT_FALSE(watch.silent(t0 + 2400ms));
    EXPECT_TRUE(watch.silent(t0 + 2500ms)) << "nothing since the connection";
    watch.bytesReceived(t0 + 2600ms);
    EXPECT_FALSE(watch.silent(t0 + 5000ms));
    EXPECT_EQ(watch.check(t0 + 5200ms, 0, 0), StallKind::Silent);
    watch.restart(t0 + 6000ms);
    EXPECT_FALSE(watch.silent(t0 + 6100ms));
}

TEST(StallRulesInput, ReceiveBufferFieldAndDwellSeconds) {
    EXPECT_EQ(receiveBufferFreeOf("<Run|MPos:1.000,0.000,0.000|Bf:15,128|FS:600,0>"), 128);
    EXPECT_EQ(receiveBufferFreeOf("<Idle|MPos:0.000,0.000,0.000|Bf:0,80>"), 80);
    EXPECT_EQ(receiveBufferFreeOf("<Idle|MPos:0.000,0.000,0.000|FS:0,0>"), std::nullopt);
    EXPECT_EQ(receiveBufferFreeOf("<Idle|Bf:15>"), std::nullopt);

    const std::pair<const char*, double> dwells[] = {
        {"G4 P10", 10.0}, {"g4p2.5", 2.5},    {"G04 P1 (pause)", 1.0}, {"N10 G4 P0.5", 0.5},
        {"G40 P1", 0.0},  {"G1 X4 P4", 0.0},  {"G4", 0.0},             {"(G4 P9) G1 X1", 0.0},
        {"$4=1", 0.0},    {"G4 P1 ; long", 1.0},
    };
    for (const auto& [line, seconds] : dwells) EXPECT_DOUBLE_EQ(dwellSecondsOf(line), seconds) << line;
}

// Run at one position with no answer: frozen only with enough reports, enough time since both the last
// move and the last answer, and no dwell among the lines in flight.
TEST_F(StallRules, RunAtOnePositionWithNoAnswerIsAFrozenControllerAfterSeveralSeconds) {
    struct Case {
        const char* name;
        std::chrono::milliseconds moveLast;    // the position last changed then
        std::chrono::milliseconds answerLast;  // the last answer came then
        double dwell;
        std::chrono::milliseconds reportEvery;
        StallKind expected;
    };
    const Case cases[] = {
        {"frozen", 0ms, 0ms, 0, 200ms, StallKind::FrozenInRun},
        {"still moving a second ago", 2600ms, 0ms, 0, 200ms, StallKind::None},
        {"answered a second ago", 0ms, 2600ms, 0, 200ms, StallKind::None},
        {"a dwell in flight", 0ms, 0ms, 5, 200ms, StallKind::None},
        {"too few reports", 0ms, 0ms, 0, 1000ms, StallKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StallWatchdog rules;
        rules.restart(t0);
        rules.lineWritten(t0, true);
        rules.lineWritten(t0, false);
        for (auto at = 0ms; at <= 3600ms; at += c.reportEvery) {
            const float x = at <= c.moveLast ? static_cast<float>(at.count()) : static_cast<float>(c.moveLast.count());
            if (at == c.answerLast && at > 0ms) rules.answerReceived(t0 + at);
            rules.motionReport(t0 + at, "Run", {x, 0.0f, 0.0f});
            rules.bytesReceived(t0 + at);
        }
        EXPECT_EQ(rules.check(t0 + 3600ms, 1, c.dwell), c.expected);
    }
    // Any other state ends the evidence.
    StallWatchdog rules;
    rules.restart(t0);
    rules.lineWritten(t0, true);
    for (auto at = 0ms; at <= 3600ms; at += 200ms) {
        rules.motionReport(t0 + at, at == 3000ms ? "Hold:0" : "Run", {1.0f, 2.0f, 3.0f});
        rules.bytesReceived(t0 + at);
    }
    EXPECT_EQ(rules.check(t0 + 3600ms, 1, 0), StallKind::None);
}

TEST_F(StallRules, DrainedOnlyWhenIdleWithAnEmptyReceiveBuffer) {
    report(0ms, "Idle", 128);
    EXPECT_TRUE(watch.drained());
    report(100ms, "Idle", 120);
    EXPECT_FALSE(watch.drained()) << "a partial line waits in the buffer";
    report(200ms, "Run", 128);
    EXPECT_FALSE(watch.drained());
    report(300ms, "Idle");
    EXPECT_FALSE(watch.drained()) << "no buffer field: no evidence";
}
