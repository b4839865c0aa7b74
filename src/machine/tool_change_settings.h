// How a job changes tools: the strategy, the positions in machine coordinates, the safe height and the
// probe's feed and depth, kept in tool_change_settings.ini in the data folder.
#pragma once

#include <optional>
#include <string>

enum class ToolChangeStrategy { Ignore, Manual, ManualRezero, FixedSensor };

struct MachineXY {
    double x = 0;
    double y = 0;
};

struct ToolChangeSettings {
    ToolChangeStrategy strategy = ToolChangeStrategy::Manual;
    std::optional<MachineXY> changePosition;  // where the operator changes the tool; none: where it stands
    double safeZ = -5;                        // machine Z for every move across during a change (mm)
    std::optional<MachineXY> sensorPosition;  // the fixed tool sensor
    std::optional<MachineXY> platePosition;   // the touch plate for a re-zero
    double probeFeed = 100;                   // mm/min
    double probeDepth = 50;                   // how far down a probe may go (mm)
};

// Feed 1..2000 mm/min, depth 1..300 mm, safe Z at most 0 (machine Z counts down from home); values
// that are not finite go back to the defaults.
void sanitizeToolChangeSettings(ToolChangeSettings& settings);

// What must be set before a job with tool changes can start under this strategy: the translated
// message naming it, or empty when nothing is missing.
std::string missingToolChangeSetting(const ToolChangeSettings& settings);

// The strategy's key in the file and in the translation table ("ignore", "manual", "manual_rezero",
// "fixed_sensor").
const char* toolChangeStrategyKey(ToolChangeStrategy strategy);

// A missing file or key, or an unreadable value, keeps what `settings` held; then sanitises.
void readToolChangeSettingsFile(const std::string& path, ToolChangeSettings& settings);
// Sanitises and writes every key, creating parent folders; false when the file could not be written.
bool writeToolChangeSettingsFile(const std::string& path, ToolChangeSettings& settings);
