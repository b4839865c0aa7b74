// The Z probe's plate thickness and travel, kept in range and stored in probe_settings.ini.
#pragma once

#include <string>

class CncController;

constexpr float kDefaultPlateThickness = 10.0f;
constexpr float kMinPlateThickness = 0.01f;
constexpr float kMaxPlateThickness = 50.0f;
constexpr float kProbeMaxTravel = 100.0f;

struct ProbeSettings {
    float plateThickness = kDefaultPlateThickness;  // mm
    float maxTravel = kProbeMaxTravel;              // mm; fixed, not stored
};

// Plate thickness 10 when not finite, else kept within 0.01..50; travel back to 100.
void sanitizeProbeSettings(ProbeSettings& settings);

// Reads "plate_thickness" from the file when it holds a number, then sanitises. A missing file, a
// missing key or a value that is not a number keeps what `settings` held.
void readProbeSettingsFile(const std::string& path, ProbeSettings& settings);
// Sanitises, then writes "plate_thickness=<value>" (6 significant digits), creating parent folders.
void writeProbeSettingsFile(const std::string& path, ProbeSettings& settings);

// The settings of this run, shared by the probe panel and the probe dialog.
ProbeSettings& probeSettings();
// Reads probeSettingsPath() into probeSettings() on the first call of the run only, then sanitises.
void loadProbeSettings();
// Sanitises probeSettings() and writes it to probeSettingsPath().
void saveProbeSettings();

// What the probe panel's and dialog's start buttons do: sanitise and save the run's settings, clear
// the last result and start a probe with them.
void startZProbe(CncController& client);
