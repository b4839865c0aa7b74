// Pictures through the real OpenGL back end under Xvfb, in each language: a stall halt on a frozen link
// (the hold sent, not confirmed, the controller shown not responding; then held safe once the link is
// back), and an idle controller that stopped answering.
#include <gtest/gtest.h>

#include "gl_screen.h"
#include "interrupted_job_fixture.h"

namespace {

using uitest::GlScreen;

class GlSafeHalt : public uitest::InterruptedJobScreen {
protected:
    GlScreen screen;
};

TEST_F(GlSafeHalt, StallOnAFrozenLinkThenHeldSafeInEachLanguage) {
    ASSERT_TRUE(screen.ok());
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(startJob(300));
    relay->freeze(std::chrono::milliseconds(12000));
    ASSERT_TRUE(bench.framesUntil(
        [&] { return bench.has("interrupted_close") && bench.has("studio_not_responding"); }, 6.0));
    ASSERT_TRUE(bench.framesUntil([&] { return label("InterruptedJobHaltStep") == tr("halt.hold_unconfirmed"); }, 6.0))
        << label("InterruptedJobHaltStep");
    EXPECT_TRUE(enabled("interrupted_soft_reset")) << "the soft reset is offered while the hold is unconfirmed";
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "stall_hold_unconfirmed"));

    ASSERT_TRUE(bench.framesUntil([&] { return label("InterruptedJobHaltStep") == tr("halt.safe_confirmed"); }, 15.0))
        << label("InterruptedJobHaltStep");
    EXPECT_FALSE(bench.has("studio_not_responding"));
    EXPECT_FALSE(bench.has("interrupted_soft_reset"));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "stall_held_safe"));
    bench.click("interrupted_close");
}

TEST_F(GlSafeHalt, IdleControllerNotRespondingInEachLanguage) {
    ASSERT_TRUE(screen.ok());
    ASSERT_TRUE(connectThroughScreen());
    grbl.setUnresponsive(true);
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("studio_not_responding"); }, 3.0));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "not_responding_idle"));
    grbl.setUnresponsive(false);
}

}  // namespace
