/*
 * Checks where data files live. APPDATA comes first, then XDG_CONFIG_HOME, then HOME/.config, each
 * with a Talvik folder inside. When none of these is set, the files get working-directory names.
 * Each test sets or clears variables through ScopedEnv within its own scope.
 */
#include "app/data_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_env.h"

using testsupport::ScopedEnv;
using testsupport::ScopedWorkingDirectory;
using testsupport::TempDir;
namespace fs = std::filesystem;

TEST(DataDirectory, AppDataSetPutsEveryFileInTalvik) {
    TempDir temp;
    ScopedEnv appData("APPDATA", temp.path().string());
    const fs::path talvik = temp.path() / "Talvik";
    EXPECT_EQ(dataDirectory(), talvik.string());
    EXPECT_EQ(dataDirectoryOrWorking(), talvik.string());
    EXPECT_EQ(uiPreferencesPath(), (talvik / "ui_preferences.ini").string());
    EXPECT_EQ(probeSettingsPath(), (talvik / "probe_settings.ini").string());
    EXPECT_EQ(privacyStatePath(), (talvik / "privacy_state.ini").string());
    EXPECT_EQ(pendingReportPath(), (talvik / "pending_environment.json").string());
    // History and recent files keep plain relative names even when a data folder exists.
    EXPECT_EQ(historyPath(), ".talvik_history");
    EXPECT_EQ(recentFilesPath(), ".talvik_recent_files");
    // Looking up paths must leave the folder uncreated.
    EXPECT_FALSE(fs::exists(talvik)) << "looking up a path must not create the folder";
}

TEST(DataDirectory, FallsBackToXdgConfigThenHome) {
    TempDir temp;
    // An empty APPDATA is treated like an unset one, which lets the fallbacks below take over.
    ScopedEnv appData("APPDATA", std::string());  // set but empty counts as unset
    {
        ScopedEnv config("XDG_CONFIG_HOME", temp.file("config"));
        EXPECT_EQ(dataDirectory(), (temp.path() / "config" / "Talvik").string());
    }
    // Passing nullopt clears the variable, so HOME decides the folder.
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", temp.file("home"));
    EXPECT_EQ(dataDirectory(), (temp.path() / "home" / ".config" / "Talvik").string());
}

TEST(DataDirectory, WithoutAnyFolderUsesTheWorkingDirectoryNames) {
    TempDir temp;
    ScopedWorkingDirectory working(temp.path());
    ScopedEnv appData("APPDATA", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_FALSE(dataDirectory().has_value());
    // Without a folder, the ini files become relative dotted names. The privacy state and pending
    // report use the absolute working directory instead.
    EXPECT_EQ(uiPreferencesPath(), ".talvik_ui_preferences.ini");
    EXPECT_EQ(probeSettingsPath(), ".talvik_probe_settings.ini");
    const fs::path absoluteWorking = fs::current_path();
    EXPECT_EQ(dataDirectoryOrWorking(), absoluteWorking.string());
    EXPECT_EQ(privacyStatePath(), (absoluteWorking / "privacy_state.ini").string());
    EXPECT_EQ(pendingReportPath(), (absoluteWorking / "pending_environment.json").string());
}
