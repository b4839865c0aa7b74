// The in-app open and save dialog driven through the bench, as it opens when no desktop portal answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/i18n.h"
#include "file_dialog_reset.h"
#include "support/scoped_env.h"
#include "ui/file_dialog/file_dialog.h"
#include "ui/file_dialog/standard_file_requests.h"
#include "ui/widget_kit.h"
#include "ui_bench.h"

namespace {

using uitest::UiBench;
namespace fs = std::filesystem;

// The browser is drawn from inside a fixed 1920 by 1080 undecorated host window, in the same way
// the application draws it inside its own window each frame.
void drawHostWindow() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1920, 1080));
    ImGui::Begin("Host", nullptr, ImGuiWindowFlags_NoDecoration);
    drawFileBrowser();
    ImGui::End();
}

class FileBrowser : public ::testing::Test {
protected:
    // Builds a home folder holding subfolders, one file for each program extension, a text file
    // and hidden entries, so the tests can check listing, filtering and sorting against known
    // contents.
    FileBrowser() {
        setLanguage(1);
        const fs::path& t = temp.path();
        for (const char* folder : {"parts", "parts/inner", ".cache"}) fs::create_directory(t / folder);
        for (const char* file :
             {"a.nc", "b.gcode", "c.tap", "d.ngc", "e.gc", "notes.txt", ".hidden.nc", "parts/inner/deep.nc"}) {
            std::ofstream(t / file) << "G0 X1\n";
        }
        bench.frames(2);
    }
    ~FileBrowser() override {
        // Open dialogs are closed first so that a dialog left open by one test cannot answer in
        // the next.
        uitest::closeFileDialogs(bench);
        EXPECT_EQ(fs::current_path(), workingDirectory) << "the dialogs never change the working directory";
        setLanguage(1);
    }

    std::string at(const std::string& name) const { return (temp.path() / name).string(); }

    void open(const FileRequest& request) {
        // requestFile returns false while another dialog is busy, which would end the test here.
        ASSERT_TRUE(requestFile(request));
        waitFor("file_browser_accept");
    }
    // A popup is placed in its first (hidden) frame; it is clicked once it stands still.
    void waitFor(const std::string& id) {
        // The failure message names the id that never appeared.
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has(id); })) << id;
        bench.frames(2);
    }
    // Clicking the path field selects its text, so typing replaces it.
    void typePath(const std::string& text) {
        bench.click("##FileBrowserPath");
        bench.type(text);
        bench.key(ImGuiKey_Enter);
    }
    void typeName(const std::string& text) {
        bench.click("##FileBrowserName");
        bench.type(text);
    }
    void doubleClick(const std::string& id) {
        const RecordedItem* item = bench.find(id);
        ASSERT_NE(item, nullptr) << id;
        const ImVec2 centre = uitest::centreOf(*item);
        bench.hoverAt(centre);
        // Once the hover has settled, the two clicks at the same point count as one double click.
        bench.frames(20);  // past the double-click time, so an earlier click does not count along
        bench.clickAt(centre);
        bench.clickAt(centre);
    }
    // The entries the browser lists, in order, folders marked with a trailing slash by their size column.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const RecordedItem& item : bench.items()) {
            // rfind with a start position of 0 is a prefix test, so only rows whose id begins with
            // "entry:" are counted.
            if (item.id.rfind("entry:", 0) == 0) names.push_back(item.label);
        }
        return names;
    }
    // One frame lets the dialog hand over its result before it is taken. An empty string means the
    // dialog was cancelled, while nullopt means there is no answer, either not yet given or
    // already taken.
    std::optional<std::string> answer(FilePurpose purpose) {
        bench.frame();
        return takeChosenFile(purpose);
    }

    testsupport::TempDir temp;
    // Points the session bus at a socket that does not exist, so no portal can answer and the
    // in-app browser opens instead.
    testsupport::ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS",
                                 std::string("unix:path=/nonexistent/brovane-bus")};
    // HOME is the temporary folder, so the browser's starting folder is the tree built by the
    // constructor.
    testsupport::ScopedEnv home{"HOME", temp.path().string()};
    // Captured before any dialog opens, for the destructor's check that the working directory
    // never changes.
    const fs::path workingDirectory = fs::current_path();
    UiBench bench{drawHostWindow};
};

TEST_F(FileBrowser, WithoutASessionBusItOpensAtHomeWithFoldersFirstAndTheFirstFilterRow) {
    open(programFileRequest());
    EXPECT_TRUE(fileDialogBusy());
    EXPECT_FALSE(requestFile(configImportRequest())) << "one dialog at a time";
    // .cache, .hidden.nc and notes.txt are missing here: the first two are hidden and notes.txt
    // does not match the first filter row.
    EXPECT_EQ(listed(), (std::vector<std::string>{"parts", "a.nc", "b.gcode", "c.tap", "d.ngc", "e.gc"}));
    EXPECT_EQ(bench.find("##FileBrowserFilter")->label, "G-Code Files (*.gcode;*.nc;*.ngc;*.gc;*.tap)");
    EXPECT_EQ(bench.find("file_browser_accept")->label, "Open");
    EXPECT_FALSE(bench.has("##FileBrowserName")) << "no name field when opening";

    bench.pickCombo("##FileBrowserFilter", "All Files (*.*)");
    EXPECT_EQ(listed(), (std::vector<std::string>{"parts", "a.nc", "b.gcode", "c.tap", "d.ngc", "e.gc", "notes.txt"}))
        << "hidden entries stay out under every filter";
    bench.click("file_browser_cancel");
    // Cancelling yields an empty string rather than no value, so a caller can tell a cancel apart
    // from a dialog that is still open.
    EXPECT_EQ(answer(FilePurpose::OpenProgram), std::optional<std::string>(""));
    EXPECT_FALSE(fileDialogBusy());
    EXPECT_FALSE(takeChosenFile(FilePurpose::OpenProgram).has_value()) << "an answer is taken once";
}

TEST_F(FileBrowser, FoldersAreEnteredByDoubleClickAndLeftByUp) {
    open(programFileRequest());
    doubleClick("entry:parts");
    EXPECT_EQ(listed(), (std::vector<std::string>{"inner"}));
    doubleClick("entry:inner");
    EXPECT_EQ(listed(), (std::vector<std::string>{"deep.nc"}));
    bench.click("file_browser_up");
    bench.click("file_browser_up");
    // Two steps up from parts/inner lead back to the home listing.
    EXPECT_EQ(listed(), (std::vector<std::string>{"parts", "a.nc", "b.gcode", "c.tap", "d.ngc", "e.gc"}));
    doubleClick("entry:a.nc");
    EXPECT_EQ(answer(FilePurpose::OpenProgram), at("a.nc"));
}

TEST_F(FileBrowser, ATypedFolderIsListedAndSelectPlusOpenReturnsTheExactPathAndIsRemembered) {
    open(configImportRequest());
    // A typed path that ends in a slash is treated as a folder to list, not as a file to open.
    typePath(at("parts/inner/"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"deep.nc"}));
    bench.click("entry:deep.nc");
    EXPECT_FALSE(takeChosenFile(FilePurpose::ImportConfig).has_value()) << "a single click only selects";
    bench.click("file_browser_accept");
    // Only the ImportConfig purpose receives this answer; asking for OpenProgram finds nothing.
    EXPECT_FALSE(takeChosenFile(FilePurpose::OpenProgram).has_value()) << "answers go to their own purpose";
    EXPECT_EQ(answer(FilePurpose::ImportConfig), at("parts/inner/deep.nc"));

    open(programFileRequest());
    // A new request, even one for a different purpose, starts in the folder of the last accepted
    // file.
    EXPECT_EQ(listed(), (std::vector<std::string>{"deep.nc"})) << "the next dialog starts in the last folder";
    bench.click("file_browser_cancel");
}

TEST_F(FileBrowser, OpeningNeedsAnExistingFileAndTriesTheDefaultExtension) {
    open(programFileRequest());
    typePath(at("missing.nc"));
    EXPECT_TRUE(bench.has("file_browser_accept")) << "still open";
    EXPECT_FALSE(takeChosenFile(FilePurpose::OpenProgram).has_value());
    typePath(at("nowhere/x.nc"));
    EXPECT_TRUE(bench.has("file_browser_accept"));
    // A bare "b" is resolved against the listed folder and, with no file named b there, the
    // default extension turns it into b.gcode.
    typePath("b");
    EXPECT_EQ(answer(FilePurpose::OpenProgram), at("b.gcode"))
        << "relative to the listed folder, with .gcode";
}

TEST_F(FileBrowser, SavingAddsTheDefaultExtensionToATypedName) {
    open(configExportRequest());
    EXPECT_EQ(bench.find("file_browser_accept")->label, "Save");
    EXPECT_EQ(bench.find("##FileBrowserFilter")->label, "GRBL Configuration (*.nc)");
    // The export filter matches only .nc files, so the listing shows the folder and a.nc;
    // .hidden.nc stays hidden.
    EXPECT_EQ(listed(), (std::vector<std::string>{"parts", "a.nc"}));
    typeName("settings");
    bench.click("file_browser_accept");
    EXPECT_EQ(answer(FilePurpose::ExportConfig), at("settings.nc"));
    EXPECT_FALSE(fs::exists(at("settings.nc"))) << "the dialog only names the file";

    open(configExportRequest());
    bench.click("file_browser_accept");
    EXPECT_EQ(answer(FilePurpose::ExportConfig), at("Brovane Control_GRBL_config.nc")) << "the proposed name";

    open(configExportRequest());
    // A name whose folder part does not exist keeps the dialog open, and so does an empty name.
    typeName("nowhere/settings");
    bench.click("file_browser_accept");
    EXPECT_TRUE(bench.has("file_browser_accept")) << "the folder must exist";
    typeName("");
    bench.click("file_browser_accept");
    EXPECT_TRUE(bench.has("file_browser_accept")) << "a name is needed";
    bench.click("file_browser_cancel");
    EXPECT_EQ(answer(FilePurpose::ExportConfig), std::optional<std::string>(""));
}

TEST_F(FileBrowser, ReplacingAnExistingFileAsksUntilConfirmed) {
    open(configExportRequest());
    // Typing "a" becomes a.nc, which already exists, so the browser asks before answering.
    typeName("a");
    bench.click("file_browser_accept");
    waitFor("file_overwrite_confirm");
    EXPECT_FALSE(takeChosenFile(FilePurpose::ExportConfig).has_value());

    bench.click("file_overwrite_cancel");
    bench.frame();
    EXPECT_FALSE(bench.has("file_overwrite_confirm"));
    EXPECT_TRUE(bench.has("file_browser_accept")) << "cancelling the question returns to the browser";
    EXPECT_FALSE(takeChosenFile(FilePurpose::ExportConfig).has_value());

    // Double-clicking an existing entry leads to the same overwrite question as typing its name.
    doubleClick("entry:a.nc");
    waitFor("file_overwrite_confirm");
    bench.click("file_overwrite_confirm");
    EXPECT_EQ(answer(FilePurpose::ExportConfig), at("a.nc"));
    bench.frame();
    EXPECT_FALSE(bench.has("file_browser_accept"));
}

// The machine configuration dialog asks from inside its own modal, which must stay open.
TEST_F(FileBrowser, ARequestFromInsideAModalKeepsThatModalOpenAndEndsWhenItCloses) {
    // openOuter opens the modal in the first frame only; closeOuter lets the test close it while
    // the browser is still showing.
    bool openOuter = true;
    bool closeOuter = false;
    bench.setDraw([&] {
        drawHostWindow();
        ImGui::Begin("Host");
        if (openOuter) ImGui::OpenPopup("Outer");
        openOuter = false;
        if (ImGui::BeginPopupModal("Outer")) {
            if (feedbackButton("Import###outer_import", ImVec2(120, 32), FocusBlue))
                requestFile(configImportRequest());
            drawFileBrowser();
            if (closeOuter) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        ImGui::End();
    });
    bench.frames(2);
    bench.click("outer_import");
    waitFor("file_browser_accept");
    // The browser's accept button is recorded in a window whose name does not begin with Outer.
    EXPECT_EQ(bench.find("file_browser_accept")->window.rfind("Outer", 0), std::string::npos);
    EXPECT_FALSE(bench.has("entry:c.tap")) << "not among the import filter's files";
    doubleClick("entry:a.nc");
    EXPECT_EQ(answer(FilePurpose::ImportConfig), at("a.nc"));
    bench.frames(2);
    // Answering the browser must not close the modal that made the request.
    EXPECT_TRUE(bench.has("outer_import")) << "the outer modal is still open";

    bench.click("outer_import");
    waitFor("file_browser_accept");
    closeOuter = true;
    bench.frame();  // the outer modal closes at the end of this frame, the browser's answer comes in the next
    // Closing the parent modal ends the open browser with an empty answer, just as a cancel would.
    EXPECT_EQ(answer(FilePurpose::ImportConfig), std::optional<std::string>("")) << "gone with its parent";
    EXPECT_FALSE(fileDialogBusy());
}

TEST_F(FileBrowser, EveryLabelFitsInAllFiveLanguages) {
    // Each language is checked on two screens: the plain open dialog and the overwrite question
    // over the save dialog.
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        SCOPED_TRACE(languageName(languageAt(i)));
        open(programFileRequest());
        for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
        bench.click("file_browser_cancel");
        // The extra frame lets the cancelled dialog close before the next request, which would
        // otherwise be refused as busy.
        bench.frame();

        open(configExportRequest());
        typeName("a");
        bench.click("file_browser_accept");
        waitFor("file_overwrite_confirm");
        for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
        bench.click("file_overwrite_cancel");
        bench.click("file_browser_cancel");
        bench.frame();
    }
}

}  // namespace
