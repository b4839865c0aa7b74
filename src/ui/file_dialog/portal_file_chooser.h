// The desktop's own open and save dialogs through the XDG desktop portal on the session bus.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "ui/file_dialog/file_request.h"

struct PortalOutcome {
    enum class Kind { Unavailable, Chosen, Cancelled };
    Kind kind = Kind::Unavailable;
    std::string path;  // Chosen: the local path the portal answered with
};

// Asks org.freedesktop.portal.FileChooser for a file and waits for the user's answer (blocking: run it on
// a worker thread). Unavailable when there is no session bus, no portal accepts the call within
// answerTimeout, the portal ends the request with an error, or the bus goes away meanwhile. Cancelled
// when the user cancels, the answer holds no local file, or `stop` is set; `stop` is seen within a tenth
// of a second at every step, and a dialog already open on the desktop is then closed.
PortalOutcome runPortalFileChooser(const FileRequest& request, const std::string& currentFolder,
                                   std::chrono::milliseconds answerTimeout, const std::atomic<bool>& stop);
