// A key tapped between two frames stays down for one frame; ordinary presses and releases pass at once.
#include "app/key_release_delay.h"

#include <gtest/gtest.h>

namespace {

constexpr int kBackspace = 259;
constexpr int kEnter = 257;

TEST(KeyReleaseDelay, ATapBetweenFramesIsReleasedAfterTheNextFrame) {
    KeyReleaseDelay delay;
    EXPECT_TRUE(delay.forwardNow(kBackspace, true));
    EXPECT_FALSE(delay.forwardNow(kBackspace, false));  // the frame has not seen it down yet
    EXPECT_TRUE(delay.forwardNow(kEnter, true));
    EXPECT_FALSE(delay.forwardNow(kEnter, false));
    EXPECT_EQ(delay.frameDrawn(), (std::vector<int>{kBackspace, kEnter}));
    EXPECT_TRUE(delay.frameDrawn().empty());
}

TEST(KeyReleaseDelay, AKeyHeldOverAFrameIsReleasedAtOnce) {
    KeyReleaseDelay delay;
    EXPECT_TRUE(delay.forwardNow(kBackspace, true));
    EXPECT_TRUE(delay.frameDrawn().empty());
    EXPECT_TRUE(delay.forwardNow(kBackspace, false));
    // A release without a press since the last frame (the press came before the window had focus).
    EXPECT_TRUE(delay.forwardNow(kEnter, false));
}

TEST(KeyReleaseDelay, TapsRepeatedWithinOneFrameGiveOneRelease) {
    KeyReleaseDelay delay;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(delay.forwardNow(kBackspace, true));
        EXPECT_FALSE(delay.forwardNow(kBackspace, false));
    }
    EXPECT_EQ(delay.frameDrawn(), std::vector<int>{kBackspace});
}

}  // namespace
