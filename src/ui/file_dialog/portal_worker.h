// Runs the portal's file chooser on its own thread, so the interface never waits for the bus.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "ui/file_dialog/file_request.h"
#include "ui/file_dialog/portal_file_chooser.h"

class PortalWorker {
public:
    PortalWorker() = default;
    // Closes a dialog still open on the desktop and waits for the thread (a fraction of a second).
    ~PortalWorker();
    PortalWorker(const PortalWorker&) = delete;
    PortalWorker& operator=(const PortalWorker&) = delete;

    // Starts a request; only when none is running.
    void start(const FileRequest& request, const std::string& currentFolder,
               std::chrono::milliseconds answerTimeout);
    // A request was started and its outcome has not been taken yet.
    bool running() const { return thread_.joinable(); }
    // The outcome once the thread has finished (never blocks for longer than joining a finished thread).
    std::optional<PortalOutcome> take();

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    PortalOutcome outcome_;  // written by the thread before finished_ is set
};
