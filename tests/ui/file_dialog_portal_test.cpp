// The open and save dialogs through the desktop portal: a fake org.freedesktop.portal.Desktop on a private
// session bus answers the real client, and the in-app browser takes over when the portal cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/i18n.h"
#include "fake_portal.h"
#include "file_dialog_reset.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"
#include "ui/file_dialog/file_dialog.h"
#include "ui/file_dialog/portal_file_chooser.h"
#include "ui/file_dialog/portal_worker.h"
#include "ui/file_dialog/standard_file_requests.h"
#include "ui_bench.h"

namespace {

using uitest::FakePortal;
using uitest::UiBench;

// Each test gets its own private session bus and a temporary HOME, and the bench draws only the
// in-app browser. A portal answer therefore leaves browserShown false, while a fallback makes it
// true.
class PortalDialog : public ::testing::Test {
protected:
    PortalDialog() {
        // Language 1 is the one whose texts the expectations compare, such as "Open", "Save As"
        // and the filter names.
        setLanguage(1);
        // Without a bus the constructor stops here, and SetUp then skips the test.
        // DBUS_SESSION_BUS_ADDRESS keeps its old value.
        if (!bus.ok()) return;
        // This points the real client at the private bus, so its calls reach the fake portal. The
        // optional ScopedEnv puts the old value back when the fixture ends.
        address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address());
        bench.frames(2);
    }
    ~PortalDialog() override {
        // The destructor body runs before any member is destroyed, so the dialogs are closed while
        // the bench and bus still exist. A failed test then cannot pass an open request or a
        // waiting answer to the next test.
        uitest::closeFileDialogs(bench);
    }
    void SetUp() override {
        // The skip is reported from SetUp, where a GoogleTest fixture can skip its test.
        if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    }

    // Gives the full path of a name in the temporary folder, e.g. at("job.nc") gives
    // "<temp>/job.nc". Decoded answers are compared against this.
    std::string at(const std::string& name) const { return (temp.path() / name).string(); }
    std::string uriOf(const std::string& escapedName) const {
        return "file://" + temp.path().string() + "/" + escapedName;
    }

    // Frames until the request of the purpose is answered; notes whether the in-app browser ever showed.
    std::optional<std::string> answerOf(FilePurpose purpose) {
        std::optional<std::string> answer;
        bench.framesUntil([&] {
            // The flag is OR-ed every frame, so a browser shown for only a few frames is still
            // noted.
            browserShown = browserShown || bench.has("file_browser_accept");
            answer = takeChosenFile(purpose);
            return answer.has_value();
        });
        // Returns nullopt when framesUntil gives up. An empty string is the answer a cancel gives.
        return answer;
    }
    void waitFor(const std::string& id) {
        // ASSERT_TRUE in a void helper returns only from waitFor, so the calling test goes on.
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has(id); })) << id;
        bench.frames(2);
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"HOME", temp.path().string()};
    uitest::PrivateSessionBus bus;
    std::optional<testsupport::ScopedEnv> address;
    bool browserShown = false;
    UiBench bench{[] {
        ImGui::Begin("Host");
        drawFileBrowser();
        ImGui::End();
    }};
};

TEST_F(PortalDialog, OpenFileSendsTheFilterRowsAndReturnsTheDecodedPath) {
    // Response codes follow the portal's Request convention: 0 success, 1 cancelled by the user, 2
    // ended another way.
    FakePortal portal(bus.address(), FakePortal::Behaviour::Answer, 0, {uriOf("My%20Part%20%C3%A4.nc")});
    ASSERT_TRUE(portal.ok());
    ASSERT_TRUE(requestFile(programFileRequest()));
    // Decoding turns %20 into spaces and the other escapes into the same bytes written in the
    // expected path.
    EXPECT_EQ(answerOf(FilePurpose::OpenProgram), at("My Part \xC3\xA4.nc"));
    EXPECT_FALSE(browserShown);

    const std::vector<uitest::PortalCall> calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].title, "Open");
    // The portal needs the handle token to name the request object the answer comes back on.
    EXPECT_FALSE(calls[0].handleToken.empty());
    ASSERT_EQ(calls[0].filters.size(), 2u);
    EXPECT_EQ(calls[0].filters[0].name, "G-Code Files (*.gcode;*.nc;*.ngc;*.gc;*.tap)");
    EXPECT_EQ(calls[0].filters[0].patterns, (std::vector<std::string>{"*.gcode", "*.nc", "*.ngc", "*.gc", "*.tap"}));
    EXPECT_EQ(calls[0].filters[1].name, "All Files (*.*)");
    EXPECT_EQ(calls[0].filters[1].patterns, (std::vector<std::string>{"*"}))
        << "a glob for names without a dot too";
    // The first row, G-code, is preselected. An open request proposes no file name.
    EXPECT_EQ(calls[0].currentFilter, calls[0].filters[0].name);
    EXPECT_TRUE(calls[0].currentName.empty());
}

TEST_F(PortalDialog, CancellingInThePortalAnswersEmpty) {
    // Code 1 must give the empty answer without falling back to the browser.
    FakePortal portal(bus.address(), FakePortal::Behaviour::Answer, 1);
    ASSERT_TRUE(portal.ok());
    ASSERT_TRUE(requestFile(configImportRequest()));
    EXPECT_EQ(answerOf(FilePurpose::ImportConfig), std::optional<std::string>(""));
    EXPECT_FALSE(browserShown);
}

TEST_F(PortalDialog, SaveFileProposesTheNameInTheLastFolderAndAddsTheDefaultExtension) {
    {
        FakePortal portal(bus.address(), FakePortal::Behaviour::Answer, 0, {uriOf("job.nc")});
        ASSERT_TRUE(requestFile(programFileRequest()));
        ASSERT_EQ(answerOf(FilePurpose::OpenProgram), at("job.nc"));
    }
    FakePortal portal(bus.address(), FakePortal::Behaviour::Answer, 0, {uriOf("machine")});
    ASSERT_TRUE(portal.ok());
    ASSERT_TRUE(requestFile(configExportRequest()));
    // The portal returned "machine" with no extension, and the default "nc" is appended.
    EXPECT_EQ(answerOf(FilePurpose::ExportConfig), at("machine.nc"));
    EXPECT_FALSE(browserShown);
    const std::vector<uitest::PortalCall> calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "SaveFile");
    EXPECT_EQ(calls[0].title, "Save As");
    EXPECT_EQ(calls[0].currentName, "Brovane Control_GRBL_config.nc");
    EXPECT_EQ(calls[0].currentFolder, temp.path().string()) << "the folder of the last chosen file";
    ASSERT_EQ(calls[0].filters.size(), 3u);
    EXPECT_EQ(calls[0].filters[1].name, "G-Code Files (*.gcode;*.txt)");
}

// The portal asked about "machine"; adding ".nc" names another file, which is asked about here.
TEST_F(PortalDialog, AnExtensionThatLandsOnAnExistingFileIsAskedAboutInTheApp) {
    // This file already exists under the name the extension produces.
    std::ofstream(at("machine.nc")) << "$0=10\n";
    FakePortal portal(bus.address(), FakePortal::Behaviour::Answer, 0, {uriOf("machine")});
    ASSERT_TRUE(requestFile(configExportRequest()));
    waitFor("file_overwrite_confirm");
    EXPECT_FALSE(bench.has("file_browser_accept"));
    // No answer is handed out while the question is open.
    EXPECT_FALSE(takeChosenFile(FilePurpose::ExportConfig).has_value());
    bench.click("file_overwrite_confirm");
    EXPECT_EQ(answerOf(FilePurpose::ExportConfig), at("machine.nc"));

    // Same file again, but this time declining leads to the empty answer.
    ASSERT_TRUE(requestFile(configExportRequest()));
    waitFor("file_overwrite_cancel");
    bench.click("file_overwrite_cancel");
    EXPECT_EQ(answerOf(FilePurpose::ExportConfig), std::optional<std::string>(""));
}

TEST_F(PortalDialog, APortalErrorOrNoPortalOnTheBusOpensTheBrowser) {
    for (const bool portalRuns : {true, false}) {
        SCOPED_TRACE(portalRuns ? "the portal ends the request with an error"
                                : "nobody owns the portal's name");
        std::optional<FakePortal> portal;
        // With portalRuns false, no fake portal starts, so nobody owns the name on the bus.
        if (portalRuns) portal.emplace(bus.address(), FakePortal::Behaviour::Answer, 2);
        ASSERT_TRUE(requestFile(programFileRequest()));
        waitFor("file_browser_accept");
        bench.click("file_browser_cancel");
        EXPECT_EQ(answerOf(FilePurpose::OpenProgram), std::optional<std::string>(""));
    }
}

TEST_F(PortalDialog, APortalThatDoesNotAcceptTheCallIsUnavailableAfterTheTimeoutAndStopEndsTheWait) {
    // NeverReply leaves each call unanswered, so only the timeout or the stop flag can end the
    // wait.
    FakePortal portal(bus.address(), FakePortal::Behaviour::NeverReply);
    ASSERT_TRUE(portal.ok());
    std::atomic<bool> stop{false};
    EXPECT_EQ(runPortalFileChooser(programFileRequest(), "", std::chrono::milliseconds(200), stop).kind,
              PortalOutcome::Kind::Unavailable);

    PortalOutcome outcome;
    std::thread waiting(
        [&] { outcome = runPortalFileChooser(programFileRequest(), "", std::chrono::minutes(1), stop); });
    // The count is 2 because the fake portal also recorded the first, timed-out call. Stop is set
    // only after the second call has reached the bus.
    EXPECT_TRUE(testsupport::waitUntil([&] { return portal.calls().size() == 2; }));
    stop = true;
    waiting.join();
    EXPECT_EQ(outcome.kind, PortalOutcome::Kind::Cancelled) << "ended by the stop, not by the minute";
}

TEST_F(PortalDialog, EndingTheWorkerClosesTheDialogStillOpenOnTheDesktop) {
    // KeepOpen leaves the request open as if the user never answers.
    FakePortal portal(bus.address(), FakePortal::Behaviour::KeepOpen);
    ASSERT_TRUE(portal.ok());
    {
        PortalWorker worker;
        worker.start(configImportRequest(), "", std::chrono::milliseconds(5000));
        ASSERT_TRUE(testsupport::waitUntil([&] { return portal.calls().size() == 1; }));
        EXPECT_FALSE(worker.take().has_value()) << "the user has not answered";
    }
    // The worker's destructor, at the brace above, closed the still-open request on the portal.
    EXPECT_TRUE(testsupport::waitUntil([&] { return portal.closed(); }));
}

}  // namespace
