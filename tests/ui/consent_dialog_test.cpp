// The consent dialog driven through the bench: decline, agree, the language switch, and label fit.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/i18n.h"
#include "app/main_layout_gui.h"
#include "app/ui_globals.h"
#include "consent/environment_report.h"
#include "consent/privacy_state.h"
#include "support/scoped_env.h"
#include "ui_bench.h"

namespace {

using uitest::UiBench;

// Each test starts with a fresh consent state in language 1. Two frames are drawn so the dialog's
// items exist before the first click.
class ConsentDialog : public ::testing::Test {
protected:
    ConsentDialog() {
        setLanguage(1);
        privacyState() = PrivacyState{};
        setRendererInfo("OpenGL", "3.0.0", false);
        bench.frames(2);
    }
    ~ConsentDialog() override {
        setLanguage(1);
        privacyState() = PrivacyState{};
    }
    // The consent file goes to the temporary directory that APPDATA points to during the test.
    std::filesystem::path privacyFile() const { return temp.path() / "Talvik" / "privacy_state.ini"; }

    testsupport::TempDir temp;
    // Declared after temp, so the directory exists before APPDATA points at it; the bench is built
    // last, after both.
    testsupport::ScopedEnv appData{"APPDATA", temp.path().string()};
    UiBench bench{MainLayout};
};

TEST_F(ConsentDialog, DeclineAndExitRequestsQuitAndWritesNothing) {
    bench.click("privacy_exit");
    EXPECT_TRUE(quitRequested);
    // Declining leaves no consent file on disk.
    EXPECT_FALSE(std::filesystem::exists(privacyFile()));
    EXPECT_FALSE(isPrivacyAccepted());
}

TEST_F(ConsentDialog, AgreeAndContinueWritesTheConsentAndLeavesTheDialog) {
    bench.click("privacy_agree");
    EXPECT_FALSE(quitRequested);
    EXPECT_TRUE(isPrivacyAccepted());
    ASSERT_TRUE(std::filesystem::exists(privacyFile()));
    // The dialog is still drawn in the frame of the click; two more frames let it disappear.
    bench.frames(2);
    EXPECT_FALSE(bench.has("privacy_agree"));
}

TEST_F(ConsentDialog, ChoosingALanguageRelabelsEveryLaterFrame) {
    EXPECT_EQ(bench.find("privacy_agree")->label, "Agree and Continue");
    bench.pickCombo("##PrivacyLanguage", languageName(2));
    EXPECT_EQ(getLanguage(), 2);
    // The new language shows on the next frame, so one frame is drawn before the labels are read.
    bench.frame();
    EXPECT_EQ(bench.find("privacy_agree")->label, tr("privacy.agree"));
    EXPECT_NE(bench.find("privacy_agree")->label, "Agree and Continue");
    EXPECT_EQ(bench.find("privacy_exit")->label, tr("privacy.exit"));
}

TEST_F(ConsentDialog, EveryPageFitsItsLabelsInAllFiveLanguages) {
    // Each language is checked on the main page and on both sub-pages; each sub-page's back button
    // leads back to the main page.
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        SCOPED_TRACE(languageName(languageAt(i)));
        bench.frames(2);
        for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
        for (const char* page : {"ViewUserAgreement", "ViewPrivacyDetails"}) {
            bench.click(page);
            bench.frames(2);
            ASSERT_TRUE(bench.has("privacy_back"));
            for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
            bench.click("privacy_back");
            bench.frames(2);
        }
    }
}

}  // namespace
