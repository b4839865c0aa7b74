// What the Studio shows around a halt, clicked through the screen: a controller that stops answering
// (header, device card and 3D view), Start after a lost link and a new connection (it works or says
// why not), and the Port box while the machine is away and after it came back under another name.
#include <gtest/gtest.h>

#include "grbl/client_test_support.h"
#include "interrupted_job_fixture.h"
#include "ui/studio/studio_rules.h"

namespace {

class SafeHaltScreens : public uitest::InterruptedJobScreen {
protected:
    // The not-responding text in all three places, or "" when none shows it.
    std::string notRespondingShown() const {
        const RecordedItem* card = bench.find("studio_not_responding");
        const RecordedItem* view = bench.find("StudioPreviewNotResponding");
        if (card == nullptr || view == nullptr) return "";
        if (label("StudioStatusLine").find(card->label) == std::string::npos || view->label != card->label) return "";
        return card->label;
    }
};

TEST_F(SafeHaltScreens, ASilentControllerIsShownNotRespondingWithinThreeSecondsAndRecovers) {
    ASSERT_TRUE(openPanelProgram());  // the 3D view's overlay shows with a program
    ASSERT_TRUE(connectThroughScreen());
    EXPECT_EQ(notRespondingShown(), "");
    const std::time_t before = std::time(nullptr);
    grbl.setUnresponsive(true);
    ASSERT_TRUE(bench.framesUntil([&] { return !notRespondingShown().empty(); }, 3.0))
        << label("StudioStatusLine") << " / " << label("studio_not_responding") << " / "
        << label("StudioPreviewNotResponding");
    const std::string shown = notRespondingShown();
    bool sinceMatches = false;
    for (std::time_t t = before - 1; t <= before + 1; ++t) sinceMatches |= shown == notRespondingLabel(t);
    EXPECT_TRUE(sinceMatches) << shown << ": since the last word, which came just before it fell silent";
    EXPECT_FALSE(enabled("StudioStart")) << "its last Idle is not known to hold";
    EXPECT_EQ(controller.startRefusal(), tr("halt.start_not_responding"));
    grbl.setUnresponsive(false);
    EXPECT_TRUE(bench.framesUntil([&] { return notRespondingShown().empty() && !bench.has("studio_not_responding"); }));
}

// A job runs, the cable is pulled with the start reminder about to be used, the machine comes back
// under another device name: the reminder says why it cannot start while the link is gone, the Port
// box shows the machine's port while it is away (not another listed port) and the port it came back
// as, and after reconnecting, Start starts the program again.
TEST_F(SafeHaltScreens, AfterALostLinkThePortBoxFollowsTheMachineAndStartWorksOrSaysWhyNot) {
    ASSERT_EQ(addNetworkPort("127.0.0.1:2399"), std::string()) << "a network host listed after the devices";
    selectedPort = portIndex(relay->devicePath());
    ASSERT_TRUE(connectThroughScreen());
    const std::string firstDevice = relay->devicePath();
    ASSERT_TRUE(startJob(300));
    pullTheCable();
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("interrupted_close"); }, 5.0));
    bench.frames(3);  // the dialog settles in its place
    bench.click("interrupted_close");
    ASSERT_TRUE(bench.framesUntil([&] { return !bench.has("interrupted_close"); }));
    EXPECT_FALSE(enabled("StudioStart"));
    EXPECT_FALSE(enabled("studio_stop")) << "nothing to stop without a link";

    // The Port box while the machine is away: its own port, through several refreshes of the list.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until) {
        bench.frame();
        ASSERT_EQ(label("##StudioPort"), firstDevice);
    }

    uiPreferences().preflightWarning = true;
    plugBackIn();
    ASSERT_TRUE(bench.framesUntil([&] { return label("##StudioPort") == comeback->devicePath(); }, 5.0))
        << "the box shows the port the machine came back as: " << label("##StudioPort");
    bench.click("studio_connect");
    ASSERT_TRUE(bench.framesUntil([&] { return testsupport::readyAfterConnecting(controller); }, 10.0))
        << ::testing::PrintToString(controller.copyConsole(controller.consoleSize() - 12, 12));
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("StudioStart"); })) << controller.startRefusal();
    EXPECT_FALSE(enabled("studio_stop")) << "nothing left to stop on the new connection";

    // The reminder opens; the link is lost again before Continue: it says why and Continue is greyed.
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("preflight_continue"); }));
    EXPECT_TRUE(enabled("preflight_continue"));
    EXPECT_FALSE(bench.has("preflight_refusal"));
    controller.disconnect();
    bench.frames(2);
    EXPECT_EQ(label("preflight_refusal"), tr("log.start_not_connected"));
    EXPECT_FALSE(enabled("preflight_continue"));
    bench.click("preflight_review");

    bench.click("studio_connect");
    ASSERT_TRUE(bench.framesUntil([&] { return testsupport::readyAfterConnecting(controller); }, 10.0));
    grbl.clearRecord();
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("StudioStart"); }));
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("preflight_continue"); }));
    clickEnabled("preflight_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getLinesAcked() > 5; }, 10.0)) << controller.startRefusal();
    EXPECT_EQ(receivedLines().front(), "G90 G21") << "the program from its first line";
    uiPreferences().preflightWarning = false;
}

}  // namespace
