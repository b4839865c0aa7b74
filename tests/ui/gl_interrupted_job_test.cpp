// Pictures through the real OpenGL back end under Xvfb, in each language: the interrupted-job dialog
// after a hang-up mid-job, the resume dialog with the lines that may run twice, and the port list.
#include <gtest/gtest.h>

#include "gl_screen.h"
#include "grbl/client_test_support.h"
#include "interrupted_job_fixture.h"

namespace {

using uitest::GlScreen;

class GlInterruptedJob : public uitest::InterruptedJobScreen {
protected:
    GlScreen screen;
};

TEST_F(GlInterruptedJob, DialogAfterAHangUpAndTheResumeDialogInEachLanguage) {
    ASSERT_TRUE(screen.ok());
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(startJob(300));
    pullTheCable();
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("interrupted_close"); }, 5.0));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "dialog_interrupted_job_waiting"));

    plugBackIn();
    ASSERT_TRUE(bench.framesUntil([&] { return enabled("interrupted_reconnect"); }, 5.0));
    bench.click("interrupted_reconnect");
    ASSERT_TRUE(bench.framesUntil(
        [&] { return testsupport::readyAfterConnecting(controller) && enabled("interrupted_resume"); }, 20.0))
        << ::testing::PrintToString(controller.copyConsole());
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "dialog_interrupted_job_reconnected"));

    bench.click("interrupted_resume");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("resume_confirm"); }));
    ASSERT_TRUE(uitest::saveInEachLanguage(bench, screen, "dialog_resume_may_run_twice"));
    bench.click("resume_cancel");
}

TEST_F(GlInterruptedJob, PortListInEachLanguage) {
    ASSERT_TRUE(screen.ok());
    bench.click("##StudioPort");
    bench.frames(2);
    ASSERT_TRUE(bench.findLabel("Virtual GRBL controller (" + relay->devicePath() + ")") != nullptr);
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        bench.frames(2);
        if (bench.findLabel("Virtual GRBL controller (" + relay->devicePath() + ")") == nullptr) {
            bench.click("##StudioPort");  // a frame without the list closes it: open it again
            bench.frames(2);
        }
        ASSERT_TRUE(screen.save(uitest::screenshotPath("port_list_" + std::to_string(i))));
    }
    setLanguage(1);
}

}  // namespace
