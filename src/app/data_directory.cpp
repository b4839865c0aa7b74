/*
 * Every path helper here goes through dataDirectory, which reads the environment again on each
 * call. Only the layout path is cached, and only it creates the folder. Some helpers fall back to
 * a dotted name in the working directory, others to the working directory's absolute path, and two
 * never use the data folder.
 */
#include "app/data_directory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so APPDATA="" falls through to XDG_CONFIG_HOME.
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

std::string inDataDirectoryOr(const char* fileName, const char* fallbackName) {
    const auto dir = dataDirectory();
    if (!dir) return fallbackName;
    return (fs::path(*dir) / fileName).string();
}

}  // namespace

std::optional<std::string> dataDirectory() {
    fs::path base;
    if (const char* appData = nonEmptyEnv("APPDATA")) {
        base = appData;
    } else if (const char* config = nonEmptyEnv("XDG_CONFIG_HOME")) {
        base = config;
    } else if (const char* home = nonEmptyEnv("HOME")) {
        base = fs::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return (base / "Talvik").string();
}

std::string dataDirectoryOrWorking() {
    if (const auto dir = dataDirectory()) return *dir;
    std::error_code error;
    const fs::path working = fs::current_path(error);
    // When the working directory cannot be read, "." keeps the path relative instead of failing.
    return error ? std::string(".") : working.string();
}

const std::string& imguiIniPath() {
    // A static local initialised once, so a later change to the environment cannot move the layout
    // file within a run.
    static const std::string path = [] {
        const auto dir = dataDirectory();
        if (!dir) return std::string(".talvik_imgui.ini");
        std::error_code ignored;
        // A failure to create the folder is ignored; the path into it is returned either way.
        fs::create_directories(*dir, ignored);
        return (fs::path(*dir) / "imgui.ini").string();
    }();
    return path;
}

std::string uiPreferencesPath() { return inDataDirectoryOr("ui_preferences.ini", ".talvik_ui_preferences.ini"); }

std::string probeSettingsPath() { return inDataDirectoryOr("probe_settings.ini", ".talvik_probe_settings.ini"); }

std::string toolChangeSettingsPath() {
    return inDataDirectoryOr("tool_change_settings.ini", ".talvik_tool_change_settings.ini");
}

std::string privacyStatePath() { return (fs::path(dataDirectoryOrWorking()) / "privacy_state.ini").string(); }

std::string recentHostsPath() { return (fs::path(dataDirectoryOrWorking()) / "recent_hosts.ini").string(); }

std::string pendingReportPath() {
    return (fs::path(dataDirectoryOrWorking()) / "pending_environment.json").string();
}

std::string historyPath() { return ".talvik_history"; }

std::string recentFilesPath() { return ".talvik_recent_files"; }
