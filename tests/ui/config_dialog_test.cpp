// The machine configuration dialog through the Studio screen against the virtual controller: reading,
// typed validation, the confirmed write of the changed value only with its read-back, a value the
// controller rejects, export and import, closing during a read, and the labels in every language.
#include <gtest/gtest.h>

#include "config/settings_text.h"
#include "config_fixture.h"
#include "ui/dialogs/config_file_requests.h"

namespace {

using namespace std::chrono_literals;
using uitest::ConfigScreen;

TEST_F(ConfigScreen, InvalidValueBlocksWriteAndTheChangedValueAloneIsWrittenAndReadBack) {
    openWithSettings();
    // Opening the dialog sends only "$$", the read of all settings.
    EXPECT_EQ(settingLinesSince(), std::vector<std::string>{"$$"});
    EXPECT_EQ(label(status(110)), tr("config.unchanged"));
    EXPECT_FALSE(enabled("config_write")) << "nothing changed yet";

    // The "O" makes the text not a number, so the row is marked invalid and Write stays disabled.
    typeInto(110, "75O");  // a letter O for a zero
    EXPECT_EQ(edit(110), "75O");
    EXPECT_EQ(label(status(110)), tr("config.invalid"));
    EXPECT_FALSE(enabled("config_write"));
    // The reason for the invalid value shows as a tooltip, drawn in the frame after the hover.
    bench.hover(cell(110));
    bench.frame();
    ASSERT_FALSE(bench.tooltips().empty());
    EXPECT_EQ(bench.tooltips().back(), "Value must be a non-negative number");

    typeInto(110, "750");
    EXPECT_EQ(label(status(110)), tr("config.modified"));
    ASSERT_TRUE(enabled("config_write"));

    // The record is cleared so settingLinesSince sees only the lines sent by the write.
    grbl.clearRecord();
    bench.click("config_write");
    ASSERT_TRUE(bench.has("config_write_confirm"));
    EXPECT_TRUE(settingLinesSince().empty()) << "nothing is written before the confirmation";
    bench.click("config_write_confirm");
    // The write is over only when the controller is idle and the dialog no longer waits for the
    // read-back.
    ASSERT_TRUE(bench.framesUntil([&] { return writeAndReadBackEnded(); }));
    // One more frame lets the dialog draw the result that the last step produced.
    bench.frame();

    // Only the changed $110 is sent, followed by "$$" to read the settings back.
    EXPECT_EQ(settingLinesSince(), (std::vector<std::string>{"$110=750", "$$"}));
    EXPECT_EQ(grbl.setting(110), 750.0);
    EXPECT_EQ(label("config_message"), tr("config.write_complete"));
    // Only the first three characters are compared, because the read-back may carry decimals, as
    // the controller's $$ listing does.
    EXPECT_EQ(edit(110).substr(0, 3), "750") << "the table shows the value read back";
    EXPECT_EQ(label(status(110)), tr("config.unchanged"));
    EXPECT_FALSE(enabled("config_write"));
}

TEST_F(ConfigScreen, AValueTheControllerRejectsShowsItsAnswer) {
    openWithSettings();
    typeInto(0, "2");  // below the controller's shortest step pulse
    bench.click("config_write");
    bench.click("config_write_confirm");
    ASSERT_TRUE(bench.framesUntil([&] { return writeAndReadBackEnded(); }));
    bench.frame();
    // The failure message is the translated label, a newline, then the sent line and the
    // controller's answer.
    EXPECT_EQ(label("config_message"), std::string(tr("config.write_failed")) + "\n$0=2: error:6");
    // The controller kept its value of 10, and the table shows it from the read-back instead of
    // the typed 2.
    EXPECT_EQ(edit(0), "10") << "the read-back shows what the controller kept";
    EXPECT_EQ(label(status(0)), tr("config.unchanged"));
}

TEST_F(ConfigScreen, ExportThenImportRoundTripsAndABadFileChangesNothing) {
    openWithSettings();
    std::vector<SettingValue> read;
    // The values read from the controller are kept so the exported file can be compared with them.
    for (const ConfigRow& row : configDialog().rows) read.push_back({row.id, row.readValue});

    const std::filesystem::path exported = temp.path() / "machine.nc";
    bench.click("config_export");
    ASSERT_TRUE(configPathRequested(ConfigFileKind::Export));
    EXPECT_TRUE(configFileRequest(ConfigFileKind::Export).save);
    chooseFile(exported, true);
    bench.frame();
    EXPECT_EQ(label("config_message"), tr("config.export_success"));
    // The export writes exactly what formatSettingsText makes of the read values, byte for byte.
    EXPECT_EQ(readFile(exported), formatSettingsText(read));

    // Two edits change the table before the import, so the import has something to overwrite.
    typeInto(110, "999");
    typeInto(1, "200");
    EXPECT_EQ(label(status(110)), tr("config.modified"));
    bench.click("config_import");
    ASSERT_TRUE(configPathRequested(ConfigFileKind::Import));
    chooseFile(exported, false);
    bench.frame();
    EXPECT_EQ(label("config_message"), tr("config.import_ready"));
    // The import replaces every edit with the file's value, which here equals the value read.
    for (const ConfigRow& row : configDialog().rows) EXPECT_EQ(row.edit(), row.readValue) << "$" << row.id;
    EXPECT_FALSE(enabled("config_write")) << "the imported values are the ones read";

    // A file with a bad line stops at that line and leaves every edit as it was.
    typeInto(110, "999");
    const std::filesystem::path bad = temp.path() / "bad.nc";
    std::ofstream(bad) << "# edited by hand\n$110=1000\n$abc=1\n$111=1000\n";
    bench.click("config_import");
    chooseFile(bad, false);
    bench.frame();
    EXPECT_EQ(label("config_message"), std::string(tr("config.import_failed")) + "\nInvalid GRBL setting at line 3");
    EXPECT_EQ(edit(110), "999");
    // $111 shows the 2000 it was read with, not the 1000 that follows the bad line.
    EXPECT_EQ(edit(111).substr(0, 4), "2000");
    EXPECT_EQ(configDialog().rows.size(), 34u);
    // Lines did reach the controller, namely the read when the dialog opened.
    EXPECT_TRUE(grbl.receivedLines().size() > 0);
    // The controller still holds its own 2000 after both imports.
    EXPECT_EQ(grbl.setting(110), 2000.0) << "an import never writes to the controller";
}

TEST_F(ConfigScreen, ImportAddsARowForANumberTheTableLacks) {
    openWithSettings();
    const std::filesystem::path file = temp.path() / "extra.nc";
    // CRLF line endings are accepted, and "spindle 7" is not a number but is still taken as the
    // text of $200.
    std::ofstream(file) << "$13=1\r\n$200=spindle 7\r\n";
    bench.click("config_import");
    chooseFile(file, false);
    bench.frames(2);
    // $200 is not among the 34 rows read, so it is added as a 35th row at the end.
    ASSERT_EQ(configDialog().rows.size(), 35u);
    EXPECT_EQ(configDialog().rows.back().id, 200);
    scrollTo(200);
    EXPECT_EQ(label("config_name_200"), tr("config.unknown_parameter"));
    EXPECT_EQ(label(status(200)), tr("config.modified"));
    EXPECT_EQ(edit(200), "spindle 7");
    // $13=1 differs from the value read, so that row is marked modified as well.
    EXPECT_EQ(label(status(13)), tr("config.modified"));
    EXPECT_TRUE(enabled("config_write"));
}

TEST_F(ConfigScreen, ClosingDuringAReadLeavesNoTransferRunning) {
    ASSERT_TRUE(connectThroughScreen());
    // With a 400 ms answer delay the read is still running when the next frame is drawn.
    grbl.setAnswerDelay(400ms);
    bench.click("studio_machine_configuration");
    bench.frame();
    EXPECT_EQ(controller.configSnapshot().status, ConfigOpStatus::Running);
    // The progress shows 0 of 1 step done, and Refresh is disabled while the read runs.
    EXPECT_EQ(label("config_message"), std::string(tr("config.reading")) + "  0/1");
    EXPECT_FALSE(enabled("config_refresh"));
    bench.click("config_close");
    bench.frame();
    EXPECT_FALSE(bench.has("config_close"));
    // After the dialog closes, the transfer still runs to its end; the test waits for no operation
    // and an idle controller.
    ASSERT_TRUE(bench.framesUntil([] { return controller.configSnapshot().status == ConfigOpStatus::None && controller.isReadyIdle(); }));
    // The rows filled once the read finished after the dialog had closed.
    EXPECT_EQ(configDialog().rows.size(), 34u) << "the read that ended after closing was taken";
    EXPECT_FALSE(bench.has("config_close"));
}

TEST_F(ConfigScreen, DisconnectedDialogShowsTheHintAndCloseAsksBeforeDroppingEdits) {
    bench.click("studio_machine_configuration");
    bench.frame();
    // Without a connection the dialog shows only the hint, and Refresh and Export are disabled.
    EXPECT_EQ(label("config_message"), tr("config.connect_idle_hint"));
    EXPECT_FALSE(enabled("config_refresh"));
    EXPECT_FALSE(enabled("config_export"));
    // With no edits, Close shuts the dialog without asking.
    bench.click("config_close");
    bench.frame();
    EXPECT_FALSE(bench.has("config_close"));

    openWithSettings();
    // One edit is enough for Close to ask before the edit is discarded.
    typeInto(1, "30");
    bench.click("config_close");
    ASSERT_TRUE(bench.has("config_discard_cancel"));
    bench.click("config_discard_cancel");
    EXPECT_TRUE(bench.has("config_close")) << "Cancel keeps the dialog open";
    bench.click("config_close");
    bench.click("config_discard_confirm");
    bench.frame();
    EXPECT_FALSE(bench.has("config_close"));
}

TEST_F(ConfigScreen, LabelsFitInEveryLanguage) {
    openWithSettings();
    typeInto(1, "30");
    // Each language is checked on the plain dialog and on both confirmations. Each confirmation is
    // cancelled, so the edit to $1 stays and Write stays enabled.
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        SCOPED_TRACE(languageName(languageAt(i)));
        bench.frames(2);
        for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
        for (const char* confirmation : {"config_write", "config_close"}) {
            bench.click(confirmation);
            bench.frames(2);
            for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
            // Each button's confirmation has its own Cancel id.
            bench.click(std::string(confirmation) == "config_write" ? "config_write_cancel" : "config_discard_cancel");
        }
    }
    // Language 1 is restored, the one every fixture here starts from.
    setLanguage(1);
}

// Opened on a doubled 4K desktop and kept open while the window is made as small as it goes: the dialog
// shrinks with it, its table scrolls, and its buttons stay on the screen.
TEST_F(ConfigScreen, StaysInsideTheWindowWhenTheWindowIsMadeSmall) {
    // The dialog is opened at the full 3840 x 2160 with scale 2, then the display shrinks under
    // it.
    bench.setDisplay(3840, 2160, 2.0f);
    openWithSettings();
    // 1366 x 768 comes after 1280 x 720, so the dialog must also adapt when the window grows
    // again.
    for (const ImVec2 size : {ImVec2(3840, 2160), ImVec2(1280, 720), ImVec2(1366, 768)}) {
        bench.setDisplay(size.x, size.y, 2.0f);
        // Three frames give the dialog time to take its new size before the buttons are measured.
        bench.frames(3);
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        std::vector<RecordedItem> buttons;
        for (const char* id : {"config_refresh", "config_write", "config_import", "config_export", "config_close"}) {
            const RecordedItem* item = bench.find(id);
            ASSERT_NE(item, nullptr) << id;
            buttons.push_back(*item);
        }
        // Each of the five buttons must lie inside the current display size.
        for (const std::string& problem : uitest::controlsOutsideWindow(buttons, size)) ADD_FAILURE() << problem;
    }
}

}  // namespace
