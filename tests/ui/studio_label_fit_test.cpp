// The label-fit and id check of the bench over the whole Studio screen in all five languages,
// disconnected and connected with a program loaded.
#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace {

class StudioLabels : public uitest::StudioTest {
protected:
    void checkEveryLanguage(const char* situation) {
        for (int i = 0; i < languageCount(); ++i) {
            setLanguage(languageAt(i));
            bench.frames(2);
            SCOPED_TRACE(std::string(situation) + ", " + languageName(languageAt(i)));
            for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
        }
        setLanguage(1);
    }
};

TEST_F(StudioLabels, FitInEveryLanguage) {
    checkEveryLanguage("disconnected");
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openProgramFile(controller, writeProgram("fit.nc", "G0 X1\nG1 X2 F100\n"), recentFiles()));
    checkEveryLanguage("connected");
    bench.click("studio_console_tab");
    checkEveryLanguage("console");
}

}  // namespace
