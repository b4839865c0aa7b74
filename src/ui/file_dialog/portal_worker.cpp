/*
 * Runs one chooser call on a thread. The thread writes outcome_ and then sets finished_, and take
 * joins only once finished_ is set.
 */
#include "ui/file_dialog/portal_worker.h"

PortalWorker::~PortalWorker() {
    // stop_ makes the chooser return quickly, which keeps this join short.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void PortalWorker::start(const FileRequest& request, const std::string& currentFolder,
                         std::chrono::milliseconds answerTimeout) {
    if (thread_.joinable()) return;
    stop_ = false;
    finished_ = false;
    thread_ = std::thread([this, request, currentFolder, answerTimeout] {
        outcome_ = runPortalFileChooser(request, currentFolder, answerTimeout, stop_);
        finished_ = true;
    });
}

std::optional<PortalOutcome> PortalWorker::take() {
    if (!thread_.joinable() || !finished_) return std::nullopt;
    thread_.join();
    return outcome_;
}
