// The Z probe's settings and their file.
#include "machine/probe_settings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/data_directory.h"
#include "app/key_value_file.h"
#include "grbl/cnc_controller.h"

static const char* const kPlateThicknessKey = "plate_thickness";

void sanitizeProbeSettings(ProbeSettings& settings) {
    if (!std::isfinite(settings.plateThickness)) settings.plateThickness = kDefaultPlateThickness;
    settings.plateThickness = std::min(std::max(settings.plateThickness, kMinPlateThickness), kMaxPlateThickness);
    settings.maxTravel = kProbeMaxTravel;
}

void readProbeSettingsFile(const std::string& path, ProbeSettings& settings) {
    const auto values = readKeyValueFile(path);
    const auto found = values.find(kPlateThicknessKey);
    if (found != values.end()) {
        try {
            settings.plateThickness = std::stof(found->second);
        } catch (const std::exception&) {
            // Not a number (or out of float range): the value held so far stays.
        }
    }
    sanitizeProbeSettings(settings);
}

void writeProbeSettingsFile(const std::string& path, ProbeSettings& settings) {
    sanitizeProbeSettings(settings);
    writeKeyValueFile(path, {{kPlateThicknessKey, formatKeyValueNumber(settings.plateThickness)}});
}

ProbeSettings& probeSettings() {
    static ProbeSettings settings;
    return settings;
}

void loadProbeSettings() {
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        readProbeSettingsFile(probeSettingsPath(), probeSettings());
    }
    sanitizeProbeSettings(probeSettings());
}

void saveProbeSettings() { writeProbeSettingsFile(probeSettingsPath(), probeSettings()); }

void startZProbe(CncController& client) {
    saveProbeSettings();
    client.resetProbeStatus();
    client.probeZ(probeSettings().plateThickness, probeSettings().maxTravel);
}
