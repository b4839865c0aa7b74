/*
 * Runs one request through the desktop portal's FileChooser interface on the user session bus,
 * blocking the calling thread until there is an outcome. It connects and waits for the bus
 * greeting so the unique name is known. It then subscribes to the Response signal on the request
 * path expected for a fresh handle token, and sends OpenFile or SaveFile asynchronously. After the
 * reply it also watches the returned handle when that differs, then waits for the Response. Bus
 * failures and missed deadlines give unavailable, and stop gives cancelled. Smart pointers with
 * sd-bus unref deleters release the bus, messages and slots on every return.
 */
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
// sd_bus_wait wakes at least every 100 ms, so a set stop flag is noticed within that time.
constexpr std::uint64_t kStopCheckUsec = 100000;

using Clock = std::chrono::steady_clock;

// Flushing before closing sends any queued message, such as the Close call, before the connection
// goes away.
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

// One ResponseWait is shared by both possible signal matches, so whichever path the portal uses
// ends the same wait.
struct ResponseWait {
    bool answered = false;
    PortalResponse response;
};

struct CallWait {
    bool replied = false;
    bool failed = false;
    std::string handle;
};

// Only the first Response counts. A response that cannot be read is replaced by a
// default-constructed one, so it still ends the wait.
int onResponse(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* wait = static_cast<ResponseWait*>(userdata);
    if (wait->answered) return 0;
    if (!readPortalResponse(message, wait->response)) wait->response = PortalResponse{};
    wait->answered = true;
    return 0;
}

// The reply to OpenFile or SaveFile; sd-bus delivers a timeout as an error reply.
int onCallReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    // The call counts as replied whether it failed or not. A missing or unreadable object path
    // counts as a failure.
    auto* wait = static_cast<CallWait*>(userdata);
    wait->replied = true;
    const char* handle = nullptr;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "o", &handle) <= 0) {
        wait->failed = true;
    } else {
        wait->handle = handle;
    }
    return 0;
}

// Remaining microseconds to the deadline, clamped at 0 once it has passed.
std::uint64_t usecUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<std::uint64_t>(left) : 0;
}

// Runs the connection until the condition holds; false when the bus fails or `stop` is set first.
template <typename Condition>
bool runUntil(sd_bus* bus, Condition condition, const std::atomic<bool>& stop) {
    // Messages are processed until none is pending, with the condition checked after each one.
    // Only an idle bus checks stop and then waits.
    while (!condition()) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) return false;
        if (processed > 0) continue;
        if (stop) return false;
        if (sd_bus_wait(bus, kStopCheckUsec) < 0) return false;
    }
    return true;
}

// Where the portal puts the Request object for our handle token, so the signal can be watched for
// before the call (the answer may come before the call's reply is read).
std::string requestPath(const char* uniqueName, const std::string& token) {
    // Builds the request path from the unique name and token, for example ":1.42" with token "t"
    // gives ".../request/1_42/t": the leading colon is dropped and dots become underscores.
    std::string sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

// The atomic counter gives each call in the process its own token, even across threads.
std::string nextHandleToken() {
    static std::atomic<unsigned> counter{0};
    return "brovane_file_" + std::to_string(++counter);
}

// Installed locally at once; the bus daemon gets the rule ahead of any later message of ours.
bool watchResponse(sd_bus* bus, const std::string& path, ResponseWait& wait, Slot& slot) {
    // The match accepts any sender, and its callback stays installed only while the slot is held.
    sd_bus_slot* raw = nullptr;
    if (sd_bus_match_signal_async(bus, &raw, nullptr, path.c_str(), kRequest, "Response", onResponse, nullptr,
                                  &wait) < 0) {
        return false;
    }
    slot.reset(raw);
    return true;
}

// Chooses SaveFile or OpenFile from request.save and appends two strings, the second the title,
// then the options built by appendChooserOptions. The call is sent with the given timeout, and the
// held slot keeps onCallReply bound to wait.
bool sendChooserCall(sd_bus* bus, const FileRequest& request, const std::string& token,
                     const std::string& currentFolder, std::uint64_t timeoutUsec, CallWait& wait,
                     Slot& slot) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, kPortalService, kPortalPath, kFileChooser,
                                       request.save ? "SaveFile" : "OpenFile") < 0) {
        return false;
    }
    const Message call(raw);
    if (sd_bus_message_append(raw, "ss", "", request.title.c_str()) < 0 ||
        !appendChooserOptions(raw, request, token, currentFolder)) {
        return false;
    }
    sd_bus_slot* rawSlot = nullptr;
    if (sd_bus_call_async(bus, &rawSlot, raw, onCallReply, &wait, timeoutUsec) < 0) return false;
    slot.reset(rawSlot);
    return true;
}

// Asks the portal to close the request without waiting for a reply, and ignores errors. The bus
// deleter flushes it on return.
void closeRequest(sd_bus* bus, const std::string& handle) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, kPortalService, handle.c_str(), kRequest, "Close") < 0)
        return;
    const Message close(raw);
    sd_bus_message_set_expect_reply(raw, 0);
    sd_bus_send(bus, raw, nullptr);
}

// Code 0 with a first URI that decodes to a path gives Chosen, and code 0 without one gives
// Cancelled. Code 1 also gives Cancelled. Any other code keeps the default-constructed outcome,
// the same value returned as unavailable.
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
    const PortalOutcome cancelled{PortalOutcome::Kind::Cancelled, {}};
    const Clock::time_point deadline = Clock::now() + answerTimeout;
    sd_bus* rawBus = nullptr;
    if (sd_bus_open_user(&rawBus) < 0) return unavailable;
    const Bus bus(rawBus);

    // The greeting must be answered before our unique name, and so the request path, is known.
    const bool greeted = runUntil(
        rawBus, [&] { return sd_bus_is_ready(rawBus) != 0 || Clock::now() >= deadline; }, stop);
    const char* uniqueName = nullptr;
    if (!greeted || sd_bus_is_ready(rawBus) <= 0 || sd_bus_get_unique_name(rawBus, &uniqueName) < 0) {
        // Stopping counts as a cancellation, and a greeting that fails or misses the deadline
        // counts as no portal.
        return stop ? cancelled : unavailable;
    }

    const std::string token = nextHandleToken();
    const std::string expectedPath = requestPath(uniqueName, token);
    ResponseWait response;
    CallWait call;
    Slot expectedSlot, returnedSlot, callSlot;
    if (!watchResponse(rawBus, expectedPath, response, expectedSlot) ||
        !sendChooserCall(rawBus, request, token, currentFolder, usecUntil(deadline) + 1, call, callSlot)) {
        return unavailable;
    }
    // This wait is bounded by the call's timeout, which sd-bus delivers as an error reply.
    if (!runUntil(
            rawBus, [&] { return call.replied; }, stop))
        return stop ? cancelled : unavailable;
    if (call.failed) return unavailable;
    // Portals older than the handle token choose their own path.
    if (call.handle != expectedPath && !watchResponse(rawBus, call.handle, response, returnedSlot)) {
        return unavailable;
    }

    // The wait for the user's answer has no deadline, so the desktop dialog may stay open
    // indefinitely. Only stop or a bus failure ends the wait early, and stop also closes the
    // portal's request.
    if (!runUntil(
            rawBus, [&] { return response.answered; }, stop)) {
        if (!stop) return unavailable;
        closeRequest(rawBus, call.handle);
        return cancelled;
    }
    return outcomeOf(response.response);
}
