// The update dialog opened from the Studio header, and the two web links: the header's brand link and
// the dialog's download button both reach a stand-in xdg-open on PATH with exactly their address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "consent/update_check.h"
#include "consent/url_opener.h"
#include "studio_fixture.h"

namespace {

class UpdateScreen : public uitest::StudioTest {
protected:
    // The update state is process-wide, so each test starts with an empty one.
    UpdateScreen() { updateState() = UpdateState{}; }
    ~UpdateScreen() override {
        // An open dialog is closed before the state is reset, so nothing drawn later shows this
        // test's result.
        if (bench.has("close_update_dialog")) bench.click("close_update_dialog");
        updateState() = UpdateState{};
    }

    // A stand-in xdg-open that writes its argument count and first argument to a file.
    void installFakeXdgOpen() {
        const std::string script = temp.file("bin/xdg-open");
        std::filesystem::create_directories(temp.path() / "bin");
        // The script writes to a temporary file and then renames it, so waitForCall never reads a
        // half-written record.
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$1\"; } > '" << record() << ".tmp' && mv '"
                              << record() << ".tmp' '" << record() << "'\n";
        // The script must be executable to be run by name; a failed chmod ends the setup at once.
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        // The test's bin directory comes first on PATH, so this script is found before any system
        // xdg-open; the variable is held for the fixture's lifetime.
        path = std::make_unique<testsupport::ScopedEnv>("PATH", (temp.path() / "bin").string() + ":/usr/bin:/bin");
    }
    std::string record() const { return temp.file("xdg-open-call"); }

    // What the stand-in received: "1\n<url>\n" for one argument.
    std::string waitForCall() const {
        // On timeout a marker text is returned, so the comparison fails with a readable message
        // instead of a blank.
        if (!testsupport::waitUntil([&] { return std::filesystem::exists(record()); })) return "<xdg-open not called>";
        std::ifstream in(record());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<testsupport::ScopedEnv> path;
};

TEST_F(UpdateScreen, OpensFromTheHeaderAndStatesTheResult) {
    bench.click("##studio_update");
    bench.frame();
    ASSERT_TRUE(bench.has("dialog_check_update"));
    // The dialog shows the version compiled into the build.
    EXPECT_NE(label("update_installed_version").find(BROVANE_VERSION), std::string::npos) << "the build's own version";
    EXPECT_FALSE(bench.has("update_status")) << "nothing is checked before the button is pressed";
    EXPECT_EQ(updateState().status, UpdateStatus::Idle);

    bench.click("dialog_check_update");
    bench.frame();
    // A check result is shown only after the button is pressed.
    EXPECT_EQ(label("update_status"), tr("update.not_configured"));

    bench.click("close_update_dialog");
    bench.frame();
    EXPECT_FALSE(bench.has("dialog_check_update"));
    bench.click("##studio_update");
    bench.frame();
    // The status lives in updateState, not in the dialog, so it is still there when the dialog
    // opens again.
    EXPECT_EQ(label("update_status"), tr("update.not_configured")) << "the result outlives the dialog";
}

TEST_F(UpdateScreen, WebsiteLinkAndDownloadButtonReachXdgOpenWithExactlyTheirAddress) {
    installFakeXdgOpen();
    bench.click("##StudioBrandWebsite");
    EXPECT_EQ(waitForCall(), std::string("1\n") + kProductWebsiteUrl + "\n");

    // The old record is deleted, so the next wait only succeeds on a new call.
    std::filesystem::remove(record());
    const std::string download = "https://brovane.example/download?v=1.2.0&os=linux";
    // The result is set directly from a JSON reply; the status then joins the latest version and
    // the build number, as "1.2.0 (120)".
    applyUpdateCheckResult(updateState(), UpdateCheckResult{true, R"({"update_available":true,"latest_version":"1.2.0",)"
                                                                  R"("latest_build_number":120,"download_url":")" +
                                                                      download + "\"}"});
    bench.click("##studio_update");
    bench.frame();
    EXPECT_EQ(label("update_status"), std::string(tr("update.available")) + " 1.2.0 (120)");
    bench.click("download_update");
    // The download button passes the reply's download address exactly as given, query string
    // included, as the single argument.
    EXPECT_EQ(waitForCall(), "1\n" + download + "\n");
}

TEST_F(UpdateScreen, LabelsFitInEveryLanguage) {
    applyUpdateCheckResult(updateState(), UpdateCheckResult{true, R"({"update_available":true,"latest_version":"1.2.0",)"
                                                                  R"("release_notes":"Faster loading.","download_url":"https://brovane.example/"})"});
    bench.click("##studio_update");
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        SCOPED_TRACE(languageName(languageAt(i)));
        bench.frames(2);
        // Without the download button the layout check would cover only part of the dialog, so its
        // absence ends the test.
        ASSERT_TRUE(bench.has("download_update"));
        for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
    }
    setLanguage(1);
}

}  // namespace
