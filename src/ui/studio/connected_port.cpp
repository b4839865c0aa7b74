// The port of the last successful connection: preferred in the port list, saved as the last used, and
// remembered by its identity so that it is found again after it vanished.
#include <algorithm>
#include <chrono>

#include "app/ui_preferences.h"
#include "serial/port_selection.h"
#include "ui/studio/studio_parts.h"

PortWatch& connectedPortWatch() {
    static PortWatch watch([] { return listPorts(); });
    return watch;
}

void rememberConnectedPort(const std::string& path) {
    connectedPortWatch().remember(path);
    preferredPort = path;
    // The list shows the port connected to, also one reached from the interrupted-job dialog.
    refreshPortList(true);
    const auto at = std::find(portNames.begin(), portNames.end(), path);
    if (at != portNames.end()) selectedPort = static_cast<int>(at - portNames.begin());
    if (path.find('\n') != std::string::npos || uiPreferences().lastPort == path) return;
    loadUiPreferences();
    uiPreferences().lastPort = path;
    saveUiPreferences();
}

void followConnectedPort(const std::string& shownBefore) {
    static std::string lastSeen;  // where the machine was last found ("" while absent)
    PortWatch& watch = connectedPortWatch();
    const std::string path = watch.remembered().path;
    if (path.empty()) return;
    const std::string now = watch.look(std::chrono::steady_clock::now());
    if (now != lastSeen) {
        lastSeen = now;
        // Back, possibly under another device name: that is the port to reconnect to. Gone: the box
        // keeps its port rather than jumping to whatever else is listed, and no other device that
        // takes its old name is chosen for it.
        preferredPort = now;
        selectPortByName(now.empty() ? path : now);
        return;
    }
    // Still away: the refresh dropped its port from the list; it stays shown unless the operator chose another.
    if (now.empty() && shownBefore == path) selectPortByName(path);
}
