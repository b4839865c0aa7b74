/*
 * Reads and writes the UI preferences as a key-value file and keeps one application-wide copy of
 * them. readUiPreferences starts from the struct's defaults and overrides only the keys present,
 * checking numbers against ranges. writeUiPreferences always writes the preflight key but writes
 * the others only when they differ from their defaults, so a default value is stored as an absent
 * key. loadUiPreferences fills the shared copy once per run, and saveUiPreferences writes it back
 * to uiPreferencesPath().
 */
#include "app/ui_preferences.h"

#include <cstdio>
#include <cstdlib>

#include "app/data_directory.h"
#include "app/interface_scale.h"
#include "app/key_value_file.h"

namespace {
constexpr const char* kPreflightWarningKey = "start_preflight_warning";
constexpr const char* kLastPortKey = "last_port";
constexpr const char* kColourByToolKey = "colour_by_tool";
constexpr const char* kZoomKey = "interface_zoom";
constexpr const char* kSpinUpKey = "resume_spin_up_seconds";
constexpr const char* kPlungeFeedKey = "resume_plunge_feed";
constexpr double kSpinUpDefault = 4.0;

// A number within [least, most]; anything else leaves `fallback`.
double numberOf(const std::string& text, double least, double most, double fallback) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The parse must end at the terminator, so text such as "4s" is refused. The negated range
    // test also rejects NaN, since every comparison with NaN is false. Example: a spin-up of "150"
    // is above 120 and gives 4.
    if (text.empty() || end == nullptr || *end != '\0' || !(value >= least && value <= most)) return fallback;
    return value;
}

// A whole number of percent; anything else leaves the default.
int zoomOf(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Values outside 0 to 100000 fall back before the cast to int, so the cast cannot overflow.
    // Accepted values still pass through clampZoom.
    if (text.empty() || end == nullptr || *end != '\0' || value < 0 || value > 100000) return kZoomDefault;
    return clampZoom(static_cast<int>(value));
}
}

UiPreferences& uiPreferences() {
    static UiPreferences preferences;
    return preferences;
}

UiPreferences readUiPreferences(const std::string& path) {
    UiPreferences preferences;
    const auto values = readKeyValueFile(path);
    const auto found = values.find(kPreflightWarningKey);
    // Any value other than "0" turns the reminder on, whereas colour_by_tool below needs exactly
    // "1".
    if (found != values.end()) preferences.preflightWarning = found->second != "0";
    const auto port = values.find(kLastPortKey);
    if (port != values.end()) preferences.lastPort = port->second;
    const auto byTool = values.find(kColourByToolKey);
    if (byTool != values.end()) preferences.colourByTool = byTool->second == "1";
    const auto zoom = values.find(kZoomKey);
    if (zoom != values.end()) preferences.zoomPercent = zoomOf(zoom->second);
    const auto spinUp = values.find(kSpinUpKey);
    // An out-of-range value gives the default, not the value the struct held before.
    if (spinUp != values.end()) preferences.resumeSpinUpSeconds = numberOf(spinUp->second, 0.0, 120.0, kSpinUpDefault);
    const auto plunge = values.find(kPlungeFeedKey);
    if (plunge != values.end()) preferences.resumePlungeFeed = numberOf(plunge->second, 0.0, 100000.0, 0.0);
    return preferences;
}

void writeUiPreferences(const std::string& path, const UiPreferences& preferences) {
    KeyValueEntries entries = {{kPreflightWarningKey, formatKeyValueBool(preferences.preflightWarning)}};
    if (!preferences.lastPort.empty()) entries.emplace_back(kLastPortKey, preferences.lastPort);
    if (preferences.colourByTool) entries.emplace_back(kColourByToolKey, formatKeyValueBool(true));  // off by default
    const int zoom = clampZoom(preferences.zoomPercent);
    if (zoom != kZoomDefault) entries.emplace_back(kZoomKey, std::to_string(zoom));
    const auto number = [](double value) {
        char text[32];
        // %g writes 4.5 as "4.5" and 2.0 as "2", which numberOf reads back unchanged.
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    if (preferences.resumeSpinUpSeconds != kSpinUpDefault) entries.emplace_back(kSpinUpKey, number(preferences.resumeSpinUpSeconds));
    if (preferences.resumePlungeFeed > 0) entries.emplace_back(kPlungeFeedKey, number(preferences.resumePlungeFeed));
    writeKeyValueFile(path, entries);
}

void loadUiPreferences() {
    // Once set, the flag makes every later call return at once, even if the file has changed
    // since.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    uiPreferences() = readUiPreferences(uiPreferencesPath());
}

void saveUiPreferences() { writeUiPreferences(uiPreferencesPath(), uiPreferences()); }
