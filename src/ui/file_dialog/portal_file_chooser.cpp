#include "ui/file_dialog/portal_file_chooser.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>

#include "ui/file_dialog/file_uri.h"
#include "ui/file_dialog/portal_message.h"

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr std::uint64_t kStopCheckUsec = 100000;

using Clock = std::chrono::steady_clock;

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

struct ResponseWait {
    bool answered = false;
    PortalResponse response;
};

int onResponse(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* wait = static_cast<ResponseWait*>(userdata);
    if (wait->answered) return 0;
    PortalResponse response;
    if (!readPortalResponse(message, response)) response = PortalResponse{};
    wait->response = response;
    wait->answered = true;
    return 0;
}

std::uint64_t usecUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<std::uint64_t>(left) : 0;
}

// The connection's greeting is answered, so its unique name is known; bounded by the deadline.
bool waitUntilReady(sd_bus* bus, Clock::time_point deadline, const std::atomic<bool>& stop) {
    for (;;) {
        const int ready = sd_bus_is_ready(bus);
        if (ready != 0) return ready > 0;
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) return false;
        if (processed > 0) continue;
        if (stop || Clock::now() >= deadline) return false;
        if (sd_bus_wait(bus, usecUntil(deadline)) < 0) return false;
    }
}

// Where the portal puts the Request object for our handle token, so the signal can be watched for
// before the call (the answer may come before the call's reply is read).
std::string requestPath(const char* uniqueName, const std::string& token) {
    std::string sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

std::string nextHandleToken() {
    static std::atomic<unsigned> counter{0};
    return "brovane_file_" + std::to_string(++counter);
}

bool watchResponse(sd_bus* bus, const std::string& path, ResponseWait& wait, Slot& slot) {
    sd_bus_slot* raw = nullptr;
    if (sd_bus_match_signal(bus, &raw, nullptr, path.c_str(), kRequest, "Response", onResponse, &wait) < 0) {
        return false;
    }
    slot.reset(raw);
    return true;
}

void closeRequest(sd_bus* bus, const std::string& handle) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, kPortalService, handle.c_str(), kRequest, "Close") < 0) return;
    const Message close(raw);
    sd_bus_message_set_expect_reply(raw, 0);
    sd_bus_send(bus, raw, nullptr);
}

PortalOutcome outcomeOf(const PortalResponse& response) {
    PortalOutcome outcome;
    if (response.code == 0) {
        outcome.kind = PortalOutcome::Kind::Cancelled;
        if (!response.uris.empty()) {
            if (const auto path = pathFromFileUri(response.uris.front())) {
                outcome.kind = PortalOutcome::Kind::Chosen;
                outcome.path = *path;
            }
        }
    } else if (response.code == 1) {
        outcome.kind = PortalOutcome::Kind::Cancelled;
    }
    return outcome;
}

}  // namespace

PortalOutcome runPortalFileChooser(const FileRequest& request, const std::string& currentFolder,
                                   std::chrono::milliseconds answerTimeout, const std::atomic<bool>& stop) {
    const PortalOutcome unavailable;
    const Clock::time_point deadline = Clock::now() + answerTimeout;
    sd_bus* rawBus = nullptr;
    if (sd_bus_open_user(&rawBus) < 0) return unavailable;
    const Bus bus(rawBus);
    sd_bus_set_method_call_timeout(rawBus, usecUntil(deadline) + 1);
    const char* uniqueName = nullptr;
    if (!waitUntilReady(rawBus, deadline, stop) || sd_bus_get_unique_name(rawBus, &uniqueName) < 0) {
        return unavailable;
    }

    const std::string token = nextHandleToken();
    const std::string expectedPath = requestPath(uniqueName, token);
    ResponseWait wait;
    Slot expectedSlot, returnedSlot;
    if (!watchResponse(rawBus, expectedPath, wait, expectedSlot)) return unavailable;

    sd_bus_message* rawCall = nullptr;
    if (sd_bus_message_new_method_call(rawBus, &rawCall, kPortalService, kPortalPath, kFileChooser,
                                       request.save ? "SaveFile" : "OpenFile") < 0) {
        return unavailable;
    }
    const Message call(rawCall);
    if (sd_bus_message_append(rawCall, "ss", "", request.title.c_str()) < 0 ||
        !appendChooserOptions(rawCall, request, token, currentFolder)) {
        return unavailable;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    const int called = sd_bus_call(rawBus, rawCall, usecUntil(deadline) + 1, &error, &rawReply);
    sd_bus_error_free(&error);
    if (called < 0) return unavailable;
    const Message reply(rawReply);
    const char* handle = nullptr;
    if (sd_bus_message_read(rawReply, "o", &handle) <= 0) return unavailable;
    const std::string handlePath = handle;
    // Portals older than the handle token pick their own path.
    if (handlePath != expectedPath && !watchResponse(rawBus, handlePath, wait, returnedSlot)) return unavailable;

    while (!wait.answered) {
        const int processed = sd_bus_process(rawBus, nullptr);
        if (processed < 0) return unavailable;
        if (processed > 0) continue;
        if (stop) {
            closeRequest(rawBus, handlePath);
            return PortalOutcome{PortalOutcome::Kind::Cancelled, {}};
        }
        if (sd_bus_wait(rawBus, kStopCheckUsec) < 0) return unavailable;
    }
    return outcomeOf(wait.response);
}
