#include "serial/port_selection.h"

#include <algorithm>

#include "serial/port_list.h"

std::vector<std::string> portNames;
int selectedPort = 0;
int selectedBaud = 0;

std::vector<std::string> enumeratePortNames() {
    std::vector<std::string> names;
    for (const PortInfo& info : listPorts()) names.push_back(info.port);
    return names;
}

int reselectPort(const std::vector<std::string>& oldNames, int oldIndex,
                 const std::vector<std::string>& newNames, bool keepSelection) {
    if (newNames.empty()) return -1;
    if (!keepSelection) return 0;
    const int newCount = static_cast<int>(newNames.size());
    if (oldIndex >= 0 && oldIndex < static_cast<int>(oldNames.size())) {
        auto same = std::find(newNames.begin(), newNames.end(), oldNames[oldIndex]);
        if (same != newNames.end()) return static_cast<int>(same - newNames.begin());
    }
    return oldIndex >= 0 && oldIndex < newCount ? oldIndex : 0;
}

void refreshPortList(bool keepSelection) {
    std::vector<std::string> names = enumeratePortNames();
    selectedPort = reselectPort(portNames, selectedPort, names, keepSelection);
    portNames = std::move(names);
}

void selectPortByName(const std::string& port) {
    refreshPortList(true);
    auto found = std::find(portNames.begin(), portNames.end(), port);
    if (found == portNames.end()) found = portNames.insert(portNames.end(), port);
    selectedPort = static_cast<int>(found - portNames.begin());
}

std::optional<ConnectArguments> selectedConnectArguments() {
    if (selectedPort < 0 || selectedPort >= static_cast<int>(portNames.size())) return std::nullopt;
    if (selectedBaud < 0 || selectedBaud >= static_cast<int>(baudRates.size())) return std::nullopt;
    return ConnectArguments{portNames[selectedPort], std::stoi(baudRates[selectedBaud])};
}
