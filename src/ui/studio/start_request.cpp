#include "ui/studio/start_request.h"

#include <cstdio>
#include <vector>

#include "app/application_controller.h"
#include "app/instance_channel.h"
#include "grbl/program_document.h"
#include "preview/toolpath_scene.h"
#include "serial/port_selection.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"

namespace {

std::optional<StartRequest> pendingRequest;
InstanceChannel* instanceChannel = nullptr;
bool handOverArrived = false;

// Loads in the background like the file card; false when the load cannot start (a job runs, another
// load runs, the file cannot be read).
bool openFile(const std::string& path) {
    const bool started = startProgramLoad(controller, programLoad(), path, preview::sceneLoadWork());
    if (!started) std::fprintf(stderr, "brovane-control: could not open %s\n", path.c_str());
    return started;
}

}  // namespace

void setStartRequest(StartRequest request) { pendingRequest = std::move(request); }

void setInstanceChannel(InstanceChannel* channel) { instanceChannel = channel; }

void carryOutStartRequests() {
    if (pendingRequest) {
        const StartRequest request = std::move(*pendingRequest);
        pendingRequest.reset();
        // The file first: right after connecting, the controller's greeting and wake-up answer are still
        // on their way and a load waits for a quiet pipeline.
        if (request.file) openFile(*request.file);
        if (request.port) {
            selectPortByName(*request.port);
            // The window says why as a failed Connect does, in the console, brought forward; it stays open.
            if (!connectToSelectedPort()) {
                const int lines = controller.consoleSize();
                const std::vector<ConsoleEntry> reason = controller.copyConsoleEntries(lines > 0 ? lines - 1 : 0, 1);
                std::fprintf(stderr, "brovane-control: could not connect to %s: %s\n", request.port->c_str(),
                             reason.empty() ? "" : reason.front().text.c_str());
                studioState().consoleTabRequested = true;
            }
        }
    }
    if (instanceChannel == nullptr) return;
    while (std::optional<InstanceChannel::Request> handed = instanceChannel->takeRequest()) {
        handed->answer->set_value(openFile(handed->path));
        handOverArrived = true;
    }
}

bool takeHandOverArrival() {
    const bool arrived = handOverArrived;
    handOverArrived = false;
    return arrived;
}
