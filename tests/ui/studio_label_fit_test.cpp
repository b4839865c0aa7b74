// The label-fit and id check of the bench over the whole Studio screen in all five languages,
// disconnected and connected with a program loaded.
#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace {

class StudioLabels : public uitest::StudioTest {
protected:
};

TEST_F(StudioLabels, FitInEveryLanguage) {
    uitest::expectLayoutFitsInEachLanguage(bench, "disconnected");
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openProgramFile(controller, writeProgram("fit.nc", "G0 X1\nG1 X2 F100\n"), recentFiles()));
    uitest::expectLayoutFitsInEachLanguage(bench, "connected");
    bench.click("studio_console_tab");
    uitest::expectLayoutFitsInEachLanguage(bench, "console");
}

}  // namespace
