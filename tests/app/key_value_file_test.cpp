/*
 * Tests the key=value reader and writer and the UI preferences built on them. readKeyValueFile
 * splits each line at its first '=' into a map, and writeKeyValueFile writes pairs in the given
 * order, creating folders as needed. readUiPreferences and writeUiPreferences map named keys to
 * UiPreferences fields: optional ones are written only when they differ from their defaults, and
 * values read back are range-checked. The last tests go through the data folder chosen from the
 * environment and through the process-wide preferences that loadUiPreferences fills and
 * saveUiPreferences writes.
 */
#include "app/key_value_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/data_directory.h"
#include "app/ui_preferences.h"
#include "support/scoped_env.h"

using testsupport::ScopedEnv;
using testsupport::ScopedWorkingDirectory;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {
// The temporary stream is closed when the statement ends, so a read that follows sees the whole
// text.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string readText(const std::string& path) {
    std::ifstream in(path);
    // Reads every byte, newlines included, so comparisons check the exact file content; a missing
    // file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(KeyValueFile, ReadingRules) {
    TempDir temp;
    const std::string path = temp.file("values.ini");
    // Each line tests one rule: a repeated key, a line without '=', a leading space, a second '=',
    // a CR-LF ending and a '#' prefix.
    writeText(path, "a=1\nno equals here\n b=2\nc=x=y\nd=\r\na=3\n#e=4\n");
    const auto values = readKeyValueFile(path);
    EXPECT_EQ(values.at("a"), "3");      // the later line wins
    EXPECT_EQ(values.at(" b"), "2");     // keys are not trimmed
    EXPECT_EQ(values.count("b"), 0u);
    EXPECT_EQ(values.at("c"), "x=y");    // split at the first "="
    EXPECT_EQ(values.at("d"), "");       // CR-LF files read like LF files
    EXPECT_EQ(values.at("#e"), "4");     // no comment syntax
    EXPECT_EQ(values.count("no equals here"), 0u);
    // A missing file reads as an empty map rather than as an error.
    EXPECT_TRUE(readKeyValueFile(temp.file("missing.ini")).empty());
}

TEST(KeyValueFile, WritesInOrderAndCreatesMissingFolders) {
    TempDir temp;
    const std::string path = temp.file("deep/er/values.ini");
    // The expected text shows how values are formatted: 10 without a fraction, 2.5 as written,
    // false as 0 and one third as 0.333333.
    ASSERT_TRUE(writeKeyValueFile(path, {{"z", formatKeyValueNumber(10)},
                                         {"a", formatKeyValueNumber(2.5)},
                                         {"b", formatKeyValueBool(false)},
                                         {"c", formatKeyValueNumber(1.0 / 3.0)}}));
    EXPECT_EQ(readText(path), "z=10\na=2.5\nb=0\nc=0.333333\n");
    EXPECT_FALSE(writeKeyValueFile(temp.path().string(), {{"a", "1"}})) << "a folder is not a writable file";
}

TEST(UiPreferences, ValuesOfThePreflightWarning) {
    TempDir temp;
    const std::string path = temp.file("ui_preferences.ini");
    // Only an exact "0" under the exact key switches the warning off. An empty value, "false", a
    // key with a leading space and a later "1" all leave it on, and so does an empty file.
    const struct {
        const char* content;
        bool expected;
    } cases[] = {
        {"start_preflight_warning=0\n", false},
        {"start_preflight_warning=1\n", true},
        {"start_preflight_warning=\n", true},
        {"start_preflight_warning=false\n", true},
        {" start_preflight_warning=0\n", true},
        {"start_preflight_warning=0\nstart_preflight_warning=1\n", true},
        {"", true},
    };
    for (const auto& c : cases) {
        writeText(path, c.content);
        EXPECT_EQ(readUiPreferences(path).preflightWarning, c.expected) << c.content;
    }
    EXPECT_TRUE(readUiPreferences(temp.file("missing.ini")).preflightWarning);
}

TEST(UiPreferences, TheLastUsedPortIsKeptOnlyWhenThereIsOne) {
    TempDir temp;
    const std::string path = temp.file("ui_preferences.ini");
    // The braces set the warning flag and then the last port.
    writeUiPreferences(path, UiPreferences{true, "/dev/ttyUSB0"});
    EXPECT_EQ(readText(path), "start_preflight_warning=1\nlast_port=/dev/ttyUSB0\n");
    EXPECT_EQ(readUiPreferences(path).lastPort, "/dev/ttyUSB0");
    // An empty port writes no last_port line at all, not an empty value.
    writeUiPreferences(path, UiPreferences{true, ""});
    EXPECT_EQ(readText(path), "start_preflight_warning=1\n");
}

TEST(UiPreferences, ColouringByToolIsWrittenOnlyWhenSwitchedOn) {
    TempDir temp;
    const std::string path = temp.file("ui_preferences.ini");
    UiPreferences preferences;
    preferences.colourByTool = true;
    writeUiPreferences(path, preferences);
    EXPECT_EQ(readText(path), "start_preflight_warning=1\ncolour_by_tool=1\n");
    EXPECT_TRUE(readUiPreferences(path).colourByTool);
    // Only "1" reads as on; "0", "yes" and a missing key all read as off.
    for (const char* content : {"colour_by_tool=0\n", "colour_by_tool=yes\n", ""}) {
        writeText(path, content);
        EXPECT_FALSE(readUiPreferences(path).colourByTool) << content;
    }
}

TEST(UiPreferences, ResumeApproachSettingsAreWrittenOnlyWhenNotTheDefaultAndReadWithinTheirRange) {
    TempDir temp;
    const std::string path = temp.file("ui_preferences.ini");
    UiPreferences preferences;
    writeUiPreferences(path, preferences);
    EXPECT_EQ(readText(path), "start_preflight_warning=1\n");
    // Both values differ from the defaults, so both lines are written, spin-up first.
    preferences.resumeSpinUpSeconds = 2.5;
    preferences.resumePlungeFeed = 250;
    writeUiPreferences(path, preferences);
    EXPECT_EQ(readText(path), "start_preflight_warning=1\nresume_spin_up_seconds=2.5\nresume_plunge_feed=250\n");
    // 0 seconds and a feed of 80 are accepted. -1, 600 and nan for the spin-up fall back to 4, and
    // -5 or "fast" for the feed falls back to 0.
    const struct {
        const char* content;
        double spinUp, plunge;
    } cases[] = {
        {"resume_spin_up_seconds=0\nresume_plunge_feed=80\n", 0, 80},
        {"resume_spin_up_seconds=-1\nresume_plunge_feed=-5\n", 4, 0},
        {"resume_spin_up_seconds=600\nresume_plunge_feed=fast\n", 4, 0},
        {"resume_spin_up_seconds=nan\n", 4, 0},
    };
    for (const auto& c : cases) {
        writeText(path, c.content);
        EXPECT_DOUBLE_EQ(readUiPreferences(path).resumeSpinUpSeconds, c.spinUp) << c.content;
        EXPECT_DOUBLE_EQ(readUiPreferences(path).resumePlungeFeed, c.plunge) << c.content;
    }
}

TEST(UiPreferences, TheInterfaceZoomIsKeptWithinItsRange) {
    TempDir temp;
    const std::string path = temp.file("ui_preferences.ini");
    // Values from 80 to 200 are kept, and 50 and 900 are clamped to those ends. A fraction, an
    // empty value, a negative number or an overflowing number is not clamped: each gives 100.
    const struct {
        const char* content;
        int expected;
    } cases[] = {
        {"interface_zoom=150\n", 150}, {"interface_zoom=80\n", 80},   {"interface_zoom=50\n", 80},
        {"interface_zoom=900\n", 200}, {"interface_zoom=1.5\n", 100}, {"interface_zoom=\n", 100},
        {"interface_zoom=-120\n", 100}, {"interface_zoom=99999999999999999999\n", 100}, {"", 100},
    };
    for (const auto& c : cases) {
        writeText(path, c.content);
        EXPECT_EQ(readUiPreferences(path).zoomPercent, c.expected) << c.content;
    }
    UiPreferences preferences;
    // 125 differs from the default, so an interface_zoom line is written.
    preferences.zoomPercent = 125;
    writeUiPreferences(path, preferences);
    EXPECT_EQ(readText(path), "start_preflight_warning=1\ninterface_zoom=125\n");
    EXPECT_EQ(readUiPreferences(path).zoomPercent, 125);
}

TEST(UiPreferences, SaveRecreatesADeletedDataFolder) {
    TempDir temp;
    // With APPDATA pointing at the temp folder, the data folder is Talvik inside it.
    ScopedEnv appData("APPDATA", temp.path().string());
    writeUiPreferences(uiPreferencesPath(), UiPreferences{false, ""});
    // Removing the folder between the two saves checks that the second save creates it again
    // instead of failing.
    fs::remove_all(temp.path() / "Talvik");
    writeUiPreferences(uiPreferencesPath(), UiPreferences{false, ""});
    EXPECT_EQ(readText(temp.file("Talvik/ui_preferences.ini")), "start_preflight_warning=0\n");
}

TEST(UiPreferences, WithoutDataFolderUsesTheDotFileInTheWorkingDirectory) {
    TempDir temp;
    ScopedWorkingDirectory working(temp.path());
    // With APPDATA, XDG_CONFIG_HOME and HOME all unset there is no data folder, so the dot file in
    // the working directory is used.
    ScopedEnv appData("APPDATA", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    writeText(".talvik_ui_preferences.ini", "start_preflight_warning=0\n");
    loadUiPreferences();
    EXPECT_FALSE(uiPreferences().preflightWarning);
    writeText(".talvik_ui_preferences.ini", "start_preflight_warning=1\n");
    loadUiPreferences();  // read once per run
    EXPECT_FALSE(uiPreferences().preflightWarning);
    // uiPreferences returns the shared copy by reference, and saveUiPreferences writes that copy
    // back to the same dot file.
    uiPreferences().preflightWarning = true;
    saveUiPreferences();
    EXPECT_EQ(readText(temp.file(".talvik_ui_preferences.ini")), "start_preflight_warning=1\n");
}
