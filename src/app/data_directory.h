// Where the per-user files live: the data folder, its working-directory fallbacks, and each file's path.
#pragma once

#include <optional>
#include <string>

// The per-user data folder "Talvik" under APPDATA, else XDG_CONFIG_HOME, else HOME/.config (the first
// that is set and not empty). Empty when none is usable; callers then use their working-directory names.
std::optional<std::string> dataDirectory();

// dataDirectory(), or the absolute current working directory when there is none.
std::string dataDirectoryOrWorking();

// The UI library's layout file. Computed once per run; creates the data folder if it is missing.
const std::string& imguiIniPath();

std::string uiPreferencesPath();   // ui_preferences.ini, or .talvik_ui_preferences.ini
std::string probeSettingsPath();   // probe_settings.ini, or .talvik_probe_settings.ini
std::string toolChangeSettingsPath();  // tool_change_settings.ini, or .talvik_tool_change_settings.ini
std::string privacyStatePath();    // privacy_state.ini in dataDirectoryOrWorking()
std::string recentHostsPath();     // recent_hosts.ini in dataDirectoryOrWorking()
std::string pendingReportPath();   // pending_environment.json in dataDirectoryOrWorking()
std::string historyPath();         // .talvik_history in the working directory
std::string recentFilesPath();     // .talvik_recent_files in the working directory
