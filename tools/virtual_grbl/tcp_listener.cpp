/*
 * Serves the controller's byte stream over TCP. The constructor resolves a numeric address, binds
 * a non-blocking listening socket and records the port it actually got. updateClientPresence
 * accepts every pending connection, keeps the first and closes the others while one is held. read
 * and write move bytes without blocking; they drop the client at end of stream or on a hard error,
 * and the next presence check then reports no client.
 */
#include "tcp_listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace vgrbl {

TcpListener::TcpListener(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST makes a name such as localhost fail here instead of being looked up.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
        throw std::invalid_argument("--listen takes a numeric address such as 127.0.0.1 or ::1, not " + address);
    }
    // Frees the address list on every way out, including the throws below.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> results(found, &::freeaddrinfo);
    // Only the first resolved address is used.
    listener_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener_, found->ai_addr, found->ai_addrlen) != 0 || ::listen(listener_, 4) != 0) {
        // errno is saved because the close below can overwrite it.
        const int error = errno;
        ::close(listener_);
        throw std::system_error(error, std::generic_category(), "listen on " + address + ":" + std::to_string(port));
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    // Reads back the bound port, so a request for port 0 reports the port the system chose.
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // An IPv6 address is put in brackets so its colons are not mistaken for the port separator,
    // for example "[::1]:23".
    path_ = (found->ai_family == AF_INET6 ? "[" + address + "]" : address) + ":" + std::to_string(port_);
}

TcpListener::~TcpListener() { close(); }

bool TcpListener::updateClientPresence() {
    if (listener_ < 0) return false;
    for (;;) {
        // The listener does not block, so the loop drains every pending connection and stops when
        // accept4 fails.
        const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) break;
        if (client_ >= 0) {
            ::close(accepted);  // busy: one client at a time, as a board's telnet port
            continue;
        }
        const int yes = 1;
        ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        client_ = accepted;
    }
    return client_ >= 0;
}

std::size_t TcpListener::read(char* buffer, std::size_t size) {
    if (client_ < 0) return 0;
    const ssize_t n = ::recv(client_, buffer, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    // A zero read means the peer closed; transient errors keep the client.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) dropClient();
    return 0;
}

std::size_t TcpListener::write(const char* data, std::size_t size) {
    if (client_ < 0) return 0;
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(client_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) dropClient();
    return 0;
}

void TcpListener::dropClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
}

void TcpListener::close() {
    dropClient();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

}  // namespace vgrbl
