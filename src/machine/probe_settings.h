// The probe's plate thickness and travel, the corner plate's geometry and the probing tool's diameter,
// kept in range and stored in probe_settings.ini; the feeds and moves every probe uses.
#pragma once

#include <string>

class CncController;

constexpr float kDefaultPlateThickness = 10.0f;
constexpr float kMinPlateThickness = 0.0f;  // 0: the tool touches the work itself (a conductive top)
constexpr float kMaxPlateThickness = 50.0f;
constexpr float kProbeMaxTravel = 100.0f;
constexpr float kProbeFastFeed = 100.0f;  // mm/min, the first touch
constexpr float kProbeSlowFeed = 10.0f;   // mm/min, the measuring touch
constexpr float kProbeRetract = 1.0f;     // mm back from the first touch before the slow one
constexpr float kProbeLift = 5.0f;        // mm up after the last touch
constexpr float kMaxCornerGeometry = 50.0f;  // mm, for the corner plate and the tool

struct ProbeSettings {
    float plateThickness = kDefaultPlateThickness;  // mm
    float maxTravel = kProbeMaxTravel;              // mm; fixed, not stored
    // The corner plate: its top above the stock's and, for each wall, the distance from the face the
    // tool touches inwards to the stock's edge; all 0 when the stock itself is touched.
    float cornerPlateThickness = 0;
    float wallOffsetX = 0;
    float wallOffsetY = 0;
    float toolDiameter = 0;  // of the tool or pin touching the walls
};

// Plate thickness 10 when not finite, else kept within 0..50; travel back to 100; the corner plate
// and tool 0 when not finite, else within 0..50 (wall offsets -50..50).
void sanitizeProbeSettings(ProbeSettings& settings);

// Reads "plate_thickness", "corner_plate_thickness", "wall_offset_x", "wall_offset_y" and
// "tool_diameter" from the file where they hold a number, then sanitises. A missing file, a
// missing key or a value that is not a number keeps what `settings` held.
void readProbeSettingsFile(const std::string& path, ProbeSettings& settings);
// Sanitises, then writes the five keys (6 significant digits), creating parent folders.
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
