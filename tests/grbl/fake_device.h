// A scripted far end for the client: a pseudo-terminal whose bytes the test reads and writes itself,
// for protocol cases a real controller cannot be made to produce on demand. It plays a board that does
// not reset when the port opens: the first line end it reads (the client's wake-up) is answered "ok".
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>

#include "serial/pty_pair.h"
#include "support/wait_until.h"

namespace testsupport {

class FakeDevice {
public:
    const std::string& port() const { return pty.slavePath(); }

    // Everything the client wrote so far, without its status queries.
    const std::string& input() {
        pump();
        return input_;
    }

    bool waitForInput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
        return waitUntil([&] { return input().find(text) != std::string::npos; }, timeout);
    }

    void clearInput() {
        pump();
        input_.clear();
    }

    // Waits until the client has sent `count` more status queries: it has run several worker cycles.
    bool waitForQueries(int count) {
        pump();
        const long target = queries_ + count;
        return waitUntil([&] {
            pump();
            return queries_ >= target;
        });
    }

    void send(const std::string& text) { pty.send(text); }
    // The client connects again: its next line end is a wake-up again.
    void expectWakeUp() {
        pump();
        wakeUpAnswered_ = false;
    }
    int masterFd() const { return pty.masterFd(); }
    void hangUp() { pty.closeMaster(); }

private:
    void pump() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(pty.masterFd(), buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '?') queries_++;
                else input_ += buffer[i];
                if (buffer[i] == '\n' && !wakeUpAnswered_) {
                    wakeUpAnswered_ = true;
                    pty.send("ok\r\n");
                }
            }
        }
    }

    PtyPair pty;
    std::string input_;
    long queries_ = 0;
    bool wakeUpAnswered_ = false;
};

}  // namespace testsupport
