#include "serial/port_selection.h"

#include <algorithm>

#include "app/data_directory.h"
#include "serial/network_address.h"
#include "serial/port_list.h"
#include "serial/recent_hosts.h"

std::vector<std::string> portNames;
int selectedPort = 0;
int selectedBaud = 0;

namespace {

bool hostsLoaded = false;
std::vector<std::string> recentHosts;

const std::vector<std::string>& knownHosts() {
    if (!hostsLoaded) {
        recentHosts = loadRecentHosts(recentHostsPath());
        hostsLoaded = true;
    }
    return recentHosts;
}

}  // namespace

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
    const std::vector<std::string>& hosts = knownHosts();
    names.insert(names.end(), hosts.begin(), hosts.end());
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

const char* addNetworkPort(const std::string& typed) {
    serial::AddressProblem problem = serial::AddressProblem::None;
    const std::optional<serial::NetworkAddress> address = serial::parseNetworkAddress(typed, &problem);
    if (!address) {
        switch (problem) {
        case serial::AddressProblem::Empty:
        case serial::AddressProblem::NoPort: return "network.needs_port";
        case serial::AddressProblem::BadPort: return "network.bad_port";
        case serial::AddressProblem::BadHost:
        case serial::AddressProblem::None: break;
        }
        return "network.bad_host";
    }
    noteConnectedPort(serial::formatNetworkAddress(*address));
    refreshPortList(true);
    const auto found = std::find(portNames.begin(), portNames.end(), serial::formatNetworkAddress(*address));
    if (found != portNames.end()) selectedPort = static_cast<int>(found - portNames.begin());
    return "";
}

void noteConnectedPort(const std::string& port) {
    const std::optional<serial::NetworkAddress> address = serial::parseNetworkAddress(port);
    if (!address || !serial::isNetworkAddress(port)) return;
    knownHosts();
    rememberHost(recentHosts, serial::formatNetworkAddress(*address));
    saveRecentHosts(recentHostsPath(), recentHosts);
}
