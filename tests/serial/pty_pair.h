// A pseudo-terminal pair for tests: the slave is the port under test, the master is the far end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/wait_until.h"

namespace testsupport {

class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("cannot create a pseudo-terminal");
        slave_ = name;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slave_; }
    int masterFd() const { return master_; }

    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // Writes everything to the far end (the slave's receive side).
    void send(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            pollfd poller{master_, POLLOUT, 0};
            if (poll(&poller, 1, 1000) <= 0) throw std::runtime_error("far end not writable");
            ssize_t n = ::write(master_, text.data() + done, text.size() - done);
            if (n > 0) done += static_cast<std::size_t>(n);
        }
    }

    // Reads what the port wrote until `text` holds `until` or the deadline passes.
    std::string receiveUntil(const std::string& until,
                             std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + timeout * testsupport::kDeadlineStretch;
        while (text.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd poller{master_, POLLIN, 0};
            if (poll(&poller, 1, 10) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int master_ = -1;
    std::string slave_;
};

}  // namespace testsupport
