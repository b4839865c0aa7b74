/*
 * Holds the connection panel's state in globals and keeps it consistent as the list changes.
 * refreshPortList rebuilds names and labels from listPorts plus the recent network hosts and moves
 * selectedPort through reselectPort, which compares the previous list with the new one.
 * selectPortByName and addNetworkPort refresh first and then select. The recent hosts are loaded
 * once on first use and shared by knownHosts and noteConnectedPort, which saves them after each
 * change.
 */
#include "serial/port_selection.h"

#include <algorithm>

#include "app/data_directory.h"
#include "serial/network_address.h"
#include "serial/port_identity.h"
#include "serial/port_list.h"
#include "serial/recent_hosts.h"

std::vector<std::string> portNames;
std::vector<std::string> portLabels;
std::string preferredPort;
int selectedPort = 0;
int selectedBaud = 0;

namespace {

bool hostsLoaded = false;
std::vector<std::string> recentHosts;

// The file is read on first use only; later changes go to recentHosts directly and are never read
// back from the file in this run.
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

int likelyControllerPort(const std::vector<std::string>& names) {
    // The computer's own serial ports (a motherboard's COM port, a board's console UART) are almost
    // never a controller; an adapter, a virtual controller or a network host is.
    const auto builtIn = [](const std::string& name) {
        for (const char* prefix : {"/dev/ttyS", "/dev/ttyAMA", "/dev/rfcomm"}) {
            if (name.rfind(prefix, 0) == 0) return true;
        }
        return false;
    };
    const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) { return !builtIn(name); });
    // Example: ["/dev/ttyS0", "/dev/ttyUSB0"] gives 1, ["/dev/ttyS0"] alone gives 0.
    return names.empty() ? -1 : found != names.end() ? static_cast<int>(found - names.begin()) : 0;
}

int reselectPort(const std::vector<std::string>& oldNames, int oldIndex,
                 const std::vector<std::string>& newNames, bool keepSelection, const std::string& preferred) {
    if (newNames.empty()) return -1;
    const int newCount = static_cast<int>(newNames.size());
    const auto preferredIn = [&](const std::vector<std::string>& names) {
        // Gives names.size() when preferred is absent, which the tests below compare against.
        return std::find(names.begin(), names.end(), preferred) - names.begin();
    };
    // The port used last has (re)appeared: it is the one the operator wants.
    if (!preferred.empty() && preferredIn(oldNames) == static_cast<long>(oldNames.size()) &&
        preferredIn(newNames) < newCount) {
        // Example: old ["/dev/ttyS0"], new ["/dev/ttyS0", "/dev/ttyUSB0"], preferred
        // "/dev/ttyUSB0" gives 1, even though ttyS0 was selected and keepSelection is set.
        return static_cast<int>(preferredIn(newNames));
    }
    // The old selection is followed by name, so a port inserted before it does not shift the
    // selection onto another entry.
    if (keepSelection && oldIndex >= 0 && oldIndex < static_cast<int>(oldNames.size())) {
        auto same = std::find(newNames.begin(), newNames.end(), oldNames[oldIndex]);
        if (same != newNames.end()) return static_cast<int>(same - newNames.begin());
    }
    if (!preferred.empty() && preferredIn(newNames) < newCount) return static_cast<int>(preferredIn(newNames));
    if (!keepSelection || oldNames.empty()) return likelyControllerPort(newNames);
    // The old name is gone; the index is kept as a number and now points at whatever entry holds
    // that position.
    return oldIndex >= 0 && oldIndex < newCount ? oldIndex : likelyControllerPort(newNames);
}

void refreshPortList(bool keepSelection) {
    std::vector<std::string> names;
    std::vector<std::string> labels;
    for (const PortInfo& info : listPorts()) {
        names.push_back(info.port);
        labels.push_back(portDisplayName(info));
    }
    for (const std::string& host : knownHosts()) {
        names.push_back(host);
        labels.push_back(host);
    }
    // reselectPort must see the previous portNames, so the globals are replaced only after it ran.
    selectedPort = reselectPort(portNames, selectedPort, names, keepSelection, preferredPort);
    portNames = std::move(names);
    portLabels = std::move(labels);
}

void selectPortByName(const std::string& port) {
    refreshPortList(true);
    auto found = std::find(portNames.begin(), portNames.end(), port);
    if (found == portNames.end()) {
        // The added entry is labeled with its own name; the next refresh drops it again unless the
        // enumeration or the recent hosts list it.
        found = portNames.insert(portNames.end(), port);
        portLabels.push_back(port);
    }
    selectedPort = static_cast<int>(found - portNames.begin());
}

std::optional<ConnectArguments> selectedConnectArguments() {
    // Also rejects the -1 that an empty list leaves in selectedPort.
    if (selectedPort < 0 || selectedPort >= static_cast<int>(portNames.size())) return std::nullopt;
    if (selectedBaud < 0 || selectedBaud >= static_cast<int>(baudRates.size())) return std::nullopt;
    // std::stoi turns the fixed text entry into a number, e.g. "115200" into 115200.
    return ConnectArguments{portNames[selectedPort], std::stoi(baudRates[selectedBaud])};
}

const char* addNetworkPort(const std::string& typed) {
    serial::AddressProblem problem = serial::AddressProblem::None;
    const std::optional<serial::NetworkAddress> address = serial::parseNetworkAddress(typed, &problem);
    if (!address) {
        // Empty input and a missing port share one message key; a bad host and a failure with no
        // reported problem both end at the host message.
        switch (problem) {
        case serial::AddressProblem::Empty:
        case serial::AddressProblem::NoPort: return "network.needs_port";
        case serial::AddressProblem::BadPort: return "network.bad_port";
        case serial::AddressProblem::BadHost:
        case serial::AddressProblem::None: break;
        }
        return "network.bad_host";
    }
    // Stored and saved before the refresh, so the refreshed list already contains the host through
    // knownHosts.
    noteConnectedPort(serial::formatNetworkAddress(*address));
    refreshPortList(true);
    const auto found = std::find(portNames.begin(), portNames.end(), serial::formatNetworkAddress(*address));
    // Looked up by its canonical form, the same text noteConnectedPort stored.
    if (found != portNames.end()) selectedPort = static_cast<int>(found - portNames.begin());
    return "";
}

void noteConnectedPort(const std::string& port) {
    const std::optional<serial::NetworkAddress> address = serial::parseNetworkAddress(port);
    // A port counts as a host only when it parses as a network address and isNetworkAddress
    // agrees; anything else returns without touching the file.
    if (!address || !serial::isNetworkAddress(port)) return;
    // Called for its effect: the saved hosts are loaded first, so rememberHost extends that list
    // instead of starting a new one that the save would then write over the file.
    knownHosts();
    rememberHost(recentHosts, serial::formatNetworkAddress(*address));
    saveRecentHosts(recentHostsPath(), recentHosts);
}
