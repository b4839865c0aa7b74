// The frame loop's pacing: display rate while busy and after a wake-up, a slow heartbeat otherwise.
#include <gtest/gtest.h>

#include "app/frame_pacer.h"

namespace {

constexpr double kDisplay = 1.0 / 60.0;

TEST(FramePacer, IdleWaitsForTheHeartbeatAndWakesSettleAtTheDisplayRate) {
    FramePacer pacer;
    pacer.noteFrame(10.0, false);
    EXPECT_DOUBLE_EQ(pacer.nextWait(10.0, kDisplay), 0.25);
    EXPECT_NEAR(pacer.nextWait(10.2, kDisplay), 0.05, 1e-9);
    EXPECT_DOUBLE_EQ(pacer.nextWait(11.0, kDisplay), 0.0) << "a late frame is drawn at once";

    pacer.noteEarlyWake();  // input arrived
    for (int frame = 0; frame < 3; ++frame) {
        pacer.noteFrame(11.0 + frame * kDisplay, false);
        if (frame < 2) {
            EXPECT_NEAR(pacer.nextWait(11.0 + frame * kDisplay, kDisplay), kDisplay, 1e-12) << frame;
        }
    }
    EXPECT_NEAR(pacer.nextWait(11.0 + 2 * kDisplay, kDisplay), 0.25, 1e-12) << "settled: back to the heartbeat";
}

TEST(FramePacer, ABusyFrameKeepsTheDisplayRateAndNeverWaitsNegative) {
    FramePacer pacer;
    for (int frame = 0; frame < 100; ++frame) {
        pacer.noteFrame(frame * kDisplay, true);
        EXPECT_NEAR(pacer.nextWait(frame * kDisplay + 0.004, kDisplay), kDisplay - 0.004, 1e-12);
    }
    EXPECT_DOUBLE_EQ(pacer.nextWait(100.0, kDisplay), 0.0);
}

TEST(FramePacer, FramesWithoutVerticalSyncAreHeldUntilTheGapHasPassedSinceTheLastOne) {
    FramePacer pacer;
    pacer.noteFrame(5.0, true);
    EXPECT_NEAR(pacer.holdBeforeFrame(5.004, 0.016), 0.012, 1e-12) << "input right after a frame waits";
    EXPECT_DOUBLE_EQ(pacer.holdBeforeFrame(5.016, 0.016), 0.0);
    EXPECT_DOUBLE_EQ(pacer.holdBeforeFrame(7.0, 0.016), 0.0) << "input after an idle wait is drawn at once";
}

}  // namespace
