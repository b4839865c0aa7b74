/*
 * Reads, checks and writes the tool change settings as a key-value file. Reading lays each known
 * key over the settings passed in, then sanitises them. Writing sanitises the caller's settings in
 * place and writes every key in a fixed order, leaving out unset positions.
 * missingToolChangeSetting is the check the send stage runs at job start.
 */
#include "machine/tool_change_settings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/i18n.h"
#include "app/key_value_file.h"

namespace {

// The strategies matched by name when reading; a strategy string that matches none leaves the
// current strategy in place.
constexpr ToolChangeStrategy kStrategies[] = {ToolChangeStrategy::Ignore, ToolChangeStrategy::Manual,
                                              ToolChangeStrategy::ManualRezero, ToolChangeStrategy::FixedSensor};

std::optional<double> numberOf(const std::unordered_map<std::string, std::string>& values, const char* key) {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    try {
        std::size_t used = 0;
        // The whole value must parse and be finite, so "12abc", "inf" and text that makes stod
        // throw all give nullopt.
        const double value = std::stod(found->second, &used);
        if (used != found->second.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A position is kept only with both coordinates readable; "x" and "y" keys both absent clear it.
void readPosition(const std::unordered_map<std::string, std::string>& values, const std::string& name,
                  std::optional<MachineXY>& position) {
    const std::string xKey = name + "_x";
    const std::string yKey = name + "_y";
    const auto x = numberOf(values, xKey.c_str());
    const auto y = numberOf(values, yKey.c_str());
    // Both keys are cleared only when the file also has a strategy key, which every written file
    // has. A missing or empty file, or only one readable coordinate, keeps the current position.
    if (x && y) position = MachineXY{*x, *y};
    else if (values.count(xKey) == 0 && values.count(yKey) == 0 && values.count("strategy") != 0) position.reset();
}

void writePosition(KeyValueEntries& entries, const std::string& name, const std::optional<MachineXY>& position) {
    if (!position) return;
    entries.emplace_back(name + "_x", formatKeyValueNumber(position->x));
    entries.emplace_back(name + "_y", formatKeyValueNumber(position->y));
}

double within(double value, double low, double high, double fallback) {
    // The finiteness check comes first because std::max and std::min pass a NaN through. Example:
    // a probe feed of 5000 clamps to 2000, while a NaN goes back to the default of 100.
    if (!std::isfinite(value)) return fallback;
    return std::min(std::max(value, low), high);
}

}  // namespace

void sanitizeToolChangeSettings(ToolChangeSettings& settings) {
    const ToolChangeSettings defaults;
    settings.probeFeed = within(settings.probeFeed, 1, 2000, defaults.probeFeed);
    settings.probeDepth = within(settings.probeDepth, 1, 300, defaults.probeDepth);
    settings.safeZ = within(settings.safeZ, -10000, 0, defaults.safeZ);
    // A position with a coordinate that is not finite is dropped, leaving it unset.
    for (auto* position : {&settings.changePosition, &settings.sensorPosition, &settings.platePosition}) {
        if (*position && (!std::isfinite((*position)->x) || !std::isfinite((*position)->y))) position->reset();
    }
}

std::string missingToolChangeSetting(const ToolChangeSettings& settings) {
    // Only the sensor and plate positions are required; without a change position the operator
    // changes the tool where the machine stands.
    if (settings.strategy == ToolChangeStrategy::FixedSensor && !settings.sensorPosition)
        return tr("tool_change.missing_sensor");
    if (settings.strategy == ToolChangeStrategy::ManualRezero && !settings.platePosition)
        return tr("tool_change.missing_plate");
    return {};
}

const char* toolChangeStrategyKey(ToolChangeStrategy strategy) {
    switch (strategy) {
    case ToolChangeStrategy::Ignore: return "ignore";
    case ToolChangeStrategy::Manual: return "manual";
    case ToolChangeStrategy::ManualRezero: return "manual_rezero";
    case ToolChangeStrategy::FixedSensor: return "fixed_sensor";
    }
    // Reached only for a value outside the enumerators.
    return "manual";
}

void readToolChangeSettingsFile(const std::string& path, ToolChangeSettings& settings) {
    const auto values = readKeyValueFile(path);
    const auto strategy = values.find("strategy");
    if (strategy != values.end()) {
        for (ToolChangeStrategy candidate : kStrategies) {
            if (strategy->second == toolChangeStrategyKey(candidate)) settings.strategy = candidate;
        }
    }
    if (auto value = numberOf(values, "safe_z")) settings.safeZ = *value;
    if (auto value = numberOf(values, "probe_feed")) settings.probeFeed = *value;
    if (auto value = numberOf(values, "probe_depth")) settings.probeDepth = *value;
    readPosition(values, "change", settings.changePosition);
    readPosition(values, "sensor", settings.sensorPosition);
    readPosition(values, "plate", settings.platePosition);
    sanitizeToolChangeSettings(settings);
}

bool writeToolChangeSettingsFile(const std::string& path, ToolChangeSettings& settings) {
    // Sanitising in place leaves the caller holding the same clamped values that go into the file.
    sanitizeToolChangeSettings(settings);
    KeyValueEntries entries;
    entries.emplace_back("strategy", toolChangeStrategyKey(settings.strategy));
    entries.emplace_back("safe_z", formatKeyValueNumber(settings.safeZ));
    entries.emplace_back("probe_feed", formatKeyValueNumber(settings.probeFeed));
    entries.emplace_back("probe_depth", formatKeyValueNumber(settings.probeDepth));
    writePosition(entries, "change", settings.changePosition);
    writePosition(entries, "sensor", settings.sensorPosition);
    writePosition(entries, "plate", settings.platePosition);
    return writeKeyValueFile(path, entries);
}
