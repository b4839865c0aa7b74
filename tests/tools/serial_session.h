// A client of a virtual controller through our own serial port, as the program talks to a board.
#pragma once

#include "serial/serial.h"
#include "support/wait_until.h"

#include <chrono>
#include <cstdint>
#include <string>

class SerialSession {
public:
    explicit SerialSession(const std::string& device, std::uint32_t baud = 115200)
        : port_(device, baud, serial::Timeout(serial::Timeout::max(), 20, 0, 500, 0)) {}

    void send(const std::string& bytes) { port_.write(bytes); }

    // Waits until `text` arrives after everything earlier waits consumed; true when it did.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return testsupport::waitUntil(
            [&] {
                pump();
                const std::size_t at = buffer_.find(text, consumed_);
                if (at == std::string::npos) return false;
                consumed_ = at + text.size();
                return true;
            },
            timeout);
    }

    // Reads what has arrived so far.
    void pump() {
        const std::size_t n = port_.available();
        if (n > 0) buffer_ += port_.read(n);
    }
    const std::string& allReceived() const { return buffer_; }
    // Everything received and not yet consumed.
    std::string unconsumed() const { return buffer_.substr(consumed_); }
    void consumeAll() { consumed_ = buffer_.size(); }

    serial::Serial& port() { return port_; }

private:
    serial::Serial port_;
    std::string buffer_;
    std::size_t consumed_ = 0;
};
