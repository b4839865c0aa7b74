// The frame loop's pacing: input at once and then the display rate, the client's news at a limited
// rate, a slow heartbeat otherwise.
#include <gtest/gtest.h>

#include "app/frame_pacer.h"

namespace {

constexpr double kDisplay = 1.0 / 60.0;

TEST(FramePacer, IdleWaitsForTheHeartbeatAndInputIsDrawnAtOnceThenSettlesAtTheDisplayRate) {
    FramePacer pacer;
    pacer.noteFrame(10.0, false);
    EXPECT_DOUBLE_EQ(pacer.nextWait(10.0, kDisplay), pacer.heartbeat);
    EXPECT_NEAR(pacer.nextWait(10.2, kDisplay), pacer.heartbeat - 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(pacer.nextWait(11.0, kDisplay), 0.0) << "a late frame is drawn at once";

    pacer.noteFrame(11.0, false);
    pacer.noteInput();
    EXPECT_DOUBLE_EQ(pacer.nextWait(11.001, kDisplay), 0.0) << "input right after a frame is not held back";
    for (int frame = 0; frame < 3; ++frame) {
        pacer.noteFrame(11.001 + frame * kDisplay, false);
        if (frame < 2) {
            EXPECT_NEAR(pacer.nextWait(11.001 + frame * kDisplay, kDisplay), kDisplay, 1e-12) << frame;
        }
    }
    EXPECT_NEAR(pacer.nextWait(11.001 + 2 * kDisplay, kDisplay), pacer.heartbeat, 1e-12) << "settled: back to the heartbeat";
}

TEST(FramePacer, ClientNewsIsDrawnAtTheFollowRateHoweverOftenItComes) {
    FramePacer pacer;
    double now = 0;
    int frames = 0;
    // A streaming job: news every 2 ms for 2 s; the loop draws whenever the wait is over.
    pacer.noteFrame(now, false);
    for (; now < 2.0; now += 0.002) {
        pacer.noteClientChange();
        if (pacer.nextWait(now, kDisplay) <= 0.0) {
            pacer.noteFrame(now, false);
            ++frames;
        }
    }
    EXPECT_GE(frames, 20) << "at least 10 pictures a second";
    EXPECT_LE(frames, 26) << "not the display's 60";

    // Input in the middle of it is not made to wait for the follow interval.
    pacer.noteFrame(now, false);
    pacer.noteClientChange();
    EXPECT_NEAR(pacer.nextWait(now + 0.01, kDisplay), pacer.followInterval - 0.01, 1e-12);
    pacer.noteInput();
    EXPECT_DOUBLE_EQ(pacer.nextWait(now + 0.01, kDisplay), 0.0);
    // Drawn: no news left, the heartbeat again once the settle frames are through.
    for (int i = 0; i < pacer.settleFrames; ++i) pacer.noteFrame(now + 0.01 + i * kDisplay, false);
    EXPECT_NEAR(pacer.nextWait(now + 0.1, kDisplay), pacer.heartbeat - (0.1 - 0.01 - 2 * kDisplay), 1e-9);
}

TEST(FramePacer, ABusyFrameKeepsTheDisplayRateAndNeverWaitsNegative) {
    FramePacer pacer;
    for (int frame = 0; frame < 100; ++frame) {
        pacer.noteFrame(frame * kDisplay, true);
        pacer.noteClientChange();  // news does not slow an animation down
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
