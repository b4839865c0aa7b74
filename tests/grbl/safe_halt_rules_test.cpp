// The safe-halt steps on their own, fed report by report: what is sent when, and that no toggle goes
// out twice whatever the reports say.
#include "grbl/safe_halt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

TEST(SafeHaltRules, AccessoriesAreKnownOnlyFromReportsThatCarryThem) {
    const struct {
        const char* report;
        bool known, spindle, flood, mist;
    } cases[] = {
        {"<Hold:0|MPos:0.000,0.000,0.000|FS:0,0>", false, false, false, false},
        {"<Hold:0|MPos:0.000,0.000,0.000|FS:0,0|Ov:100,100,100>", true, false, false, false},
        {"<Hold:0|MPos:0.000,0.000,0.000|FS:0,1000|Ov:100,100,100|A:SFM>", true, true, true, true},
        {"<Run|MPos:0.000,0.000,0.000|FS:500,1000|WCO:0.000,0.000,0.000|A:C>", true, true, false, false},
        {"<Hold:0|MPos:0.000,0.000,0.000|FS:0,0|Ov:100,100,100|A:F|Pn:P>", true, false, true, false},
    };
    for (const auto& c : cases) {
        const std::optional<Accessories> got = accessoriesOf(c.report);
        ASSERT_EQ(got.has_value(), c.known) << c.report;
        if (!got) continue;
        EXPECT_EQ(got->spindle, c.spindle) << c.report;
        EXPECT_EQ(got->flood, c.flood) << c.report;
        EXPECT_EQ(got->mist, c.mist) << c.report;
    }
}

// A controller that is slow to show each change: reports keep saying the spindle and coolant are on
// after the stops went out. Each stop is sent once; "safe" is said only when a report shows all off.
TEST(SafeHaltRules, EachStopGoesOutOnceAndSafeIsSaidOnlyWhenAReportShowsItAllOff) {
    SafeHalt halt;
    const auto t0 = SafeHalt::Clock::now();
    halt.holdSent(t0);
    const Accessories on{true, true, true};
    std::vector<std::string> steps;
    int spindleStops = 0, floodStops = 0, mistStops = 0;
    const auto feed = [&](const char* state, std::optional<Accessories> accessories, bool supported = true) {
        const SafeHaltActions actions = halt.report(state, accessories, supported);
        spindleStops += actions.spindleStop;
        floodStops += actions.floodToggle;
        mistStops += actions.mistToggle;
        for (const char* step : actions.steps) steps.push_back(step);
    };
    feed("Hold:1", on);
    EXPECT_EQ(spindleStops, 0) << "still decelerating";
    feed("Hold:0", on);
    feed("Hold:0", on);
    feed("Hold:0", on);
    feed("Hold:0", std::nullopt);
    EXPECT_FALSE(halt.safeConfirmed());
    feed("Hold:0", Accessories{false, false, false});
    feed("Hold:0", on);
    EXPECT_EQ(spindleStops, 1);
    EXPECT_EQ(floodStops, 1);
    EXPECT_EQ(mistStops, 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"halt.hold_confirmed", "halt.coolant_stop_sent", "halt.safe_confirmed"}));
    EXPECT_EQ(halt.overdue(t0 + 10s), nullptr) << "the hold was confirmed";

    SafeHalt frozen;
    frozen.holdSent(t0);
    EXPECT_TRUE(frozen.report("Run", on, true).steps.empty());
    EXPECT_EQ(frozen.overdue(t0 + 2900ms), nullptr);
    EXPECT_STREQ(frozen.overdue(t0 + 3000ms), "halt.hold_unconfirmed");
    EXPECT_EQ(frozen.overdue(t0 + 9000ms), nullptr) << "said once";

    SafeHalt old;
    old.holdSent(t0);
    const SafeHaltActions held = old.report("Hold:0", on, false);
    EXPECT_FALSE(held.spindleStop) << "a controller without the spindle stop override";
    ASSERT_EQ(held.steps.size(), 1u);
    EXPECT_STREQ(held.steps[0], "halt.hold_confirmed_no_spindle_stop");
}
