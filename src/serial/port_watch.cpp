/*
 * Remembers a port's identity and looks for it again through the injected lister, reading the list
 * at most once per interval and caching the found path in between. remember resets that cache, so
 * the first look after it reads the list at once.
 */
#include "serial/port_watch.h"

#include <utility>

#include "serial/network_address.h"

PortWatch::PortWatch(Lister lister, std::chrono::milliseconds interval)
    : lister_(std::move(lister)), interval_(interval) {}

void PortWatch::remember(const std::string& path) {
    remembered_ = PortIdentity{path, "", ""};
    if (serial::isNetworkAddress(path)) return;  // no device to list: it is always worth a try
    // If several entries have this path the last one's identity wins; an unlisted path keeps the
    // path-only identity.
    for (const PortInfo& port : lister_()) {
        if (port.port == path) remembered_ = portIdentityOf(port);
    }
    looked_ = false;
    found_.clear();
}

std::string PortWatch::look(std::chrono::steady_clock::time_point now) {
    if (remembered_.path.empty()) return "";
    if (serial::isNetworkAddress(remembered_.path)) return remembered_.path;
    if (!looked_ || now - lastLook_ >= interval_) {
        const std::vector<PortInfo> ports = lister_();
        const int index = findRememberedPort(remembered_, ports);
        found_ = index >= 0 ? ports[static_cast<std::size_t>(index)].port : "";
        looked_ = true;
        lastLook_ = now;
    }
    return found_;
}
