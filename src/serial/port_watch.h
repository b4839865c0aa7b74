// Remembers the port a connection was made on and looks for it again, lightly, after the link was lost.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "serial/port_identity.h"
#include "serial/port_list.h"

class PortWatch {
public:
    using Lister = std::function<std::vector<PortInfo>()>;

    explicit PortWatch(Lister lister, std::chrono::milliseconds interval = std::chrono::seconds(1));

    // Remembers the identity the port at `path` has in the list now (its path alone when not listed).
    void remember(const std::string& path);
    const PortIdentity& remembered() const { return remembered_; }
    // The remembered port's path now, or "" while it is absent (or nothing is remembered); the list is
    // read again only once `interval` has passed since the last reading. A network controller's address
    // is always given back: whether it answers again shows only by connecting.
    std::string look(std::chrono::steady_clock::time_point now);

private:
    Lister lister_;
    std::chrono::milliseconds interval_;
    PortIdentity remembered_;
    bool looked_ = false;
    std::chrono::steady_clock::time_point lastLook_{};
    std::string found_;
};
