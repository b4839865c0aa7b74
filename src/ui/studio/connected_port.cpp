// The port of the last successful connection: preferred in the port list, saved as the last used, and
// remembered by its identity so that it is found again after it vanished.
#include <algorithm>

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
