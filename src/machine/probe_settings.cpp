// The Z probe's settings and their file.
#include "machine/probe_settings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/data_directory.h"
#include "app/key_value_file.h"
#include "grbl/cnc_controller.h"

namespace {

// Pairs each file key with a pointer to its float member, so the read and write loops share one
// table. maxTravel has no entry and is never stored.
struct StoredValue {
    const char* key;
    float ProbeSettings::*field;
};
const StoredValue kStoredValues[] = {{"plate_thickness", &ProbeSettings::plateThickness},
                                     {"corner_plate_thickness", &ProbeSettings::cornerPlateThickness},
                                     {"wall_offset_x", &ProbeSettings::wallOffsetX},
                                     {"wall_offset_y", &ProbeSettings::wallOffsetY},
                                     {"tool_diameter", &ProbeSettings::toolDiameter}};

// NaN or infinity becomes 0; with 0..50, 60 gives 50 and -3 gives 0.
float clampOrZero(float value, float low, float high) {
    return std::isfinite(value) ? std::min(std::max(value, low), high) : 0.0f;
}

}  // namespace

void sanitizeProbeSettings(ProbeSettings& settings) {
    // A non-finite thickness falls back to 10 rather than 0 before clamping; 75 becomes 50.
    if (!std::isfinite(settings.plateThickness)) settings.plateThickness = kDefaultPlateThickness;
    settings.plateThickness = std::min(std::max(settings.plateThickness, kMinPlateThickness), kMaxPlateThickness);
    // The travel is reset to the constant whatever it held.
    settings.maxTravel = kProbeMaxTravel;
    settings.cornerPlateThickness = clampOrZero(settings.cornerPlateThickness, 0, kMaxCornerGeometry);
    settings.wallOffsetX = clampOrZero(settings.wallOffsetX, -kMaxCornerGeometry, kMaxCornerGeometry);
    settings.wallOffsetY = clampOrZero(settings.wallOffsetY, -kMaxCornerGeometry, kMaxCornerGeometry);
    settings.toolDiameter = clampOrZero(settings.toolDiameter, 0, kMaxCornerGeometry);
}

void readProbeSettingsFile(const std::string& path, ProbeSettings& settings) {
    const auto values = readKeyValueFile(path);
    for (const StoredValue& stored : kStoredValues) {
        const auto found = values.find(stored.key);
        if (found == values.end()) continue;
        try {
            // std::stof parses a leading number and ignores what follows, so "12.5mm" gives 12.5.
            // "abc" throws invalid_argument and "1e99" throws out_of_range.
            settings.*stored.field = std::stof(found->second);
        } catch (const std::exception&) {
            // Not a number (or out of float range): the value held so far stays.
        }
    }
    sanitizeProbeSettings(settings);
}

void writeProbeSettingsFile(const std::string& path, ProbeSettings& settings) {
    // Sanitised in place, so the settings in memory match what the file receives.
    sanitizeProbeSettings(settings);
    KeyValueEntries entries;
    for (const StoredValue& stored : kStoredValues) entries.push_back({stored.key, formatKeyValueNumber(settings.*stored.field)});
    writeKeyValueFile(path, entries);
}

ProbeSettings& probeSettings() {
    static ProbeSettings settings;
    return settings;
}

void loadProbeSettings() {
    // Only the first call reads the file; later calls just re-sanitise, so edits made during the
    // run are not replaced by the file.
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        readProbeSettingsFile(probeSettingsPath(), probeSettings());
    }
    sanitizeProbeSettings(probeSettings());
}

void saveProbeSettings() { writeProbeSettingsFile(probeSettingsPath(), probeSettings()); }

void startZProbe(CncController& client) {
    // Saving first sanitises the settings, so the probe below uses clamped values and the file
    // holds what it ran with.
    saveProbeSettings();
    client.resetProbeStatus();
    client.probeZ(probeSettings().plateThickness, probeSettings().maxTravel);
}
