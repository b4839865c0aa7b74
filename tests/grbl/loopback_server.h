// A misbehaving network peer on 127.0.0.1 for the client's bad-input cases: it listens on a free port,
// and its behaviour gets each accepted connection's socket on the server's own thread.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackServer {
public:
    // `behaviour` runs for each accepted connection and should return when `stopping` becomes true;
    // with no behaviour nothing is ever accepted (the kernel still completes the connect).
    using Behaviour = std::function<void(int socket, const std::atomic<bool>& stopping)>;

    explicit LoopbackServer(Behaviour behaviour, int backlog = 4) : behaviour_(std::move(behaviour)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, backlog) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        if (behaviour_) thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // A port on which nothing listens: taken from the system and given back at once.
    static std::string closedAddress() {
        LoopbackServer probe(nullptr);
        return probe.address();
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 10) <= 0) continue;
            const int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0) continue;
            behaviour_(peer, stopping_);
            ::close(peer);
        }
    }

    Behaviour behaviour_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Sends all of `text`, waiting for room; false when the peer went away.
inline bool sendAll(int socket, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Ends the sending side and reads until the client closes or the server stops, so that nothing unread
// turns the close into a reset.
inline void closeGracefully(int socket, const std::atomic<bool>& stopping) {
    ::shutdown(socket, SHUT_WR);
    char buffer[4096];
    while (!stopping) {
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, 10) > 0 && ::recv(socket, buffer, sizeof buffer, 0) <= 0) return;
    }
}

// Waits up to `milliseconds` for bytes and returns them ("" when none came or the peer closed).
inline std::string receiveSome(int socket, int milliseconds) {
    pollfd waiting{socket, POLLIN, 0};
    if (::poll(&waiting, 1, milliseconds) <= 0) return "";
    char buffer[4096];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
}

}  // namespace testsupport
