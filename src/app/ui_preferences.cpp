#include "app/ui_preferences.h"

#include "app/data_directory.h"
#include "app/key_value_file.h"

namespace {
constexpr const char* kPreflightWarningKey = "start_preflight_warning";
constexpr const char* kLastPortKey = "last_port";
constexpr const char* kColourByToolKey = "colour_by_tool";
}

UiPreferences& uiPreferences() {
    static UiPreferences preferences;
    return preferences;
}

UiPreferences readUiPreferences(const std::string& path) {
    UiPreferences preferences;
    const auto values = readKeyValueFile(path);
    const auto found = values.find(kPreflightWarningKey);
    if (found != values.end()) preferences.preflightWarning = found->second != "0";
    const auto port = values.find(kLastPortKey);
    if (port != values.end()) preferences.lastPort = port->second;
    const auto byTool = values.find(kColourByToolKey);
    if (byTool != values.end()) preferences.colourByTool = byTool->second == "1";
    return preferences;
}

void writeUiPreferences(const std::string& path, const UiPreferences& preferences) {
    KeyValueEntries entries = {{kPreflightWarningKey, formatKeyValueBool(preferences.preflightWarning)}};
    if (!preferences.lastPort.empty()) entries.emplace_back(kLastPortKey, preferences.lastPort);
    if (preferences.colourByTool) entries.emplace_back(kColourByToolKey, formatKeyValueBool(true));  // off by default
    writeKeyValueFile(path, entries);
}

void loadUiPreferences() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    uiPreferences() = readUiPreferences(uiPreferencesPath());
}

void saveUiPreferences() { writeUiPreferences(uiPreferencesPath(), uiPreferences()); }
