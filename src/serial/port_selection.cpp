#include "serial/port_selection.h"

#include <algorithm>

#include "serial/port_identity.h"
#include "serial/port_list.h"

std::vector<std::string> portNames;
std::vector<std::string> portLabels;
std::string preferredPort;
int selectedPort = 0;
int selectedBaud = 0;

std::vector<std::string> enumeratePortNames() {
    std::vector<std::string> names;
    for (const PortInfo& info : listPorts()) names.push_back(info.port);
    return names;
}

int reselectPort(const std::vector<std::string>& oldNames, int oldIndex,
                 const std::vector<std::string>& newNames, bool keepSelection, const std::string& preferred) {
    if (newNames.empty()) return -1;
    const int newCount = static_cast<int>(newNames.size());
    const auto preferredIn = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), preferred) - names.begin();
    };
    // The port used last has (re)appeared: it is the one the operator wants.
    if (!preferred.empty() && preferredIn(oldNames) == static_cast<long>(oldNames.size()) &&
        preferredIn(newNames) < newCount) {
        return static_cast<int>(preferredIn(newNames));
    }
    if (keepSelection && oldIndex >= 0 && oldIndex < static_cast<int>(oldNames.size())) {
        auto same = std::find(newNames.begin(), newNames.end(), oldNames[oldIndex]);
        if (same != newNames.end()) return static_cast<int>(same - newNames.begin());
    }
    if (!preferred.empty() && preferredIn(newNames) < newCount) return static_cast<int>(preferredIn(newNames));
    if (!keepSelection) return 0;
    return oldIndex >= 0 && oldIndex < newCount ? oldIndex : 0;
}

void refreshPortList(bool keepSelection) {
    std::vector<std::string> names;
    std::vector<std::string> labels;
    for (const PortInfo& info : listPorts()) {
        names.push_back(info.port);
        labels.push_back(portDisplayName(info));
    }
    selectedPort = reselectPort(portNames, selectedPort, names, keepSelection, preferredPort);
    portNames = std::move(names);
    portLabels = std::move(labels);
}

std::optional<ConnectArguments> selectedConnectArguments() {
    if (selectedPort < 0 || selectedPort >= static_cast<int>(portNames.size())) return std::nullopt;
    if (selectedBaud < 0 || selectedBaud >= static_cast<int>(baudRates.size())) return std::nullopt;
    return ConnectArguments{portNames[selectedPort], std::stoi(baudRates[selectedBaud])};
}
