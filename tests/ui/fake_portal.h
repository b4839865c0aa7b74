// A private D-Bus session bus (Debian's dbus-daemon) and a fake desktop portal file chooser on it, so the
// portal client is tested against the real bus protocol.
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"
#include "ui/file_dialog/file_request.h"

namespace uitest {

// A dbus-daemon of its own, listening on a socket in a temporary folder; ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool ok() const { return pid_ > 0 && !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    testsupport::TempDir dir_;
    pid_t pid_ = -1;
    std::string address_;
};

// What the fake portal was asked.
struct PortalCall {
    std::string method;  // "OpenFile" or "SaveFile"
    std::string title;
    std::string handleToken;
    std::vector<FileFilter> filters;
    std::string currentFilter;  // the name of the row sent as current_filter
    std::string currentName;
    std::string currentFolder;
};

// org.freedesktop.portal.Desktop on the bus, serving FileChooser on its own thread.
class FakePortal {
public:
    enum class Behaviour {
        Answer,      // replies with the request handle, then sends Response(code, uris) at once
        NeverReply,  // leaves the call unanswered
        KeepOpen,    // replies with the handle and sends no Response (a dialog the user keeps open)
    };
    FakePortal(const std::string& address, Behaviour behaviour, std::uint32_t code = 0,
               std::vector<std::string> uris = {});
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ok() const { return ready_; }
    std::vector<PortalCall> calls() const;
    // A Close call reached the request object.
    bool closed() const { return closed_; }

private:
    void serve(const std::string& address);
    static int onMessage(sd_bus_message* message, void* userdata, sd_bus_error* error);

    Behaviour behaviour_;
    std::uint32_t code_;
    std::vector<std::string> uris_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
    mutable std::mutex mutex_;
    std::vector<PortalCall> calls_;
    std::thread thread_;
};

}  // namespace uitest
