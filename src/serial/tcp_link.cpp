/*
 * Carries a link over a raw TCP stream to a network controller. finishOpening resolves the host,
 * then connectOne tries each resolved address with a non-blocking connect polled in short slices
 * against one shared deadline, so cancellation is noticed quickly; the first socket that connects
 * becomes fd_ and gets no-delay and keep-alive options. available, read and write then work on fd_
 * without blocking indefinitely (write waits at most kWriteTimeout). Each turns a socket error or
 * the peer's close into an IOException through throwLost, and calls on a closed link throw
 * PortNotOpenedException.
 */
#include "serial/tcp_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace serial {

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait, so that an abandoned connect ends soon.
constexpr std::chrono::milliseconds kConnectSlice{50};
// A controller that reads nothing for this long is taken as gone (a full send buffer).
constexpr std::chrono::milliseconds kWriteTimeout{1000};
// Keep-alive: probe after 5 s of silence, every 2 s, give up after 3 unanswered probes; and a write
// left unacknowledged for 10 s ends the connection, so a vanished board is noticed within seconds.
constexpr int kKeepIdleSeconds = 5;
constexpr int kKeepIntervalSeconds = 2;
constexpr int kKeepCount = 3;
constexpr unsigned kUserTimeoutMs = 10000;

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// How a failed socket call reads to the operator. This end never shuts its side, so a broken pipe or a
// reset is the peer having closed the connection: a write that went out after the peer's close is
// answered by a reset, and the socket then holds EPIPE (or ECONNRESET) whichever call sees it first.
std::string lossCause(int error) {
    if (error == EPIPE) return "closed the connection";
    if (error == ECONNRESET) return "closed the connection (" + errnoText(error) + ")";
    return "was lost (" + errnoText(error) + ")";
}

// The next poll's length is the time to the deadline plus one, capped at kConnectSlice, or 0 once
// the deadline has passed: 120 ms left gives 50, and 3 ms left gives 4. The extra millisecond
// makes up for the truncating cast, so the last poll does not end just before the deadline.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, kConnectSlice.count()));
}

void setOption(int fd, int level, int name, int value) { ::setsockopt(fd, level, name, &value, sizeof value); }

}  // namespace

TcpLink::TcpLink(NetworkAddress address, std::chrono::milliseconds connectTimeout)
    : address_(std::move(address)), connectTimeout_(connectTimeout) {}

TcpLink::~TcpLink() { close(); }

std::string TcpLink::description() const { return "network " + formatNetworkAddress(address_); }

void TcpLink::finishOpening(const std::function<bool()>& abandoned) {
    // Drops any socket left from an earlier open before trying again.
    close();
    const std::string name = formatNetworkAddress(address_);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    // AF_UNSPEC asks for both IPv4 and IPv6 addresses; the port goes in as text.
    const int lookup = ::getaddrinfo(address_.host.c_str(), std::to_string(address_.port).c_str(), &hints, &found);
    if (lookup != 0) {
        throw NetworkConnectException("Cannot find the network controller " + address_.host + ": " +
                                          ::gai_strerror(lookup),
                                      ConnectFailure::NameNotFound);
    }
    // Frees the address list on every exit, including the throws below.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> results(found, &::freeaddrinfo);
    // One deadline covers all addresses together, so several silent addresses still finish within
    // connectTimeout_.
    const Clock::time_point deadline = Clock::now() + connectTimeout_;
    int lastError = 0;
    bool timedOut = false;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (abandoned && abandoned()) {
            throw NetworkConnectException("Connecting to " + name + " was cancelled", ConnectFailure::Abandoned);
        }
        const int fd = connectOne(entry->ai_addr, entry->ai_addrlen, entry->ai_family, deadline, abandoned,
                                  lastError, timedOut);
        if (fd >= 0) {
            fd_ = fd;
            return;
        }
        // A timeout or cancellation ends the search; any other failure moves on to the next
        // address, and lastError keeps the latest cause.
        if (timedOut || lastError == ECANCELED) break;
    }
    if (lastError == ECANCELED) {
        throw NetworkConnectException("Connecting to " + name + " was cancelled", ConnectFailure::Abandoned);
    }
    if (timedOut) {
        // Whole seconds by integer division: the default 5000 ms reads as 5 s.
        throw NetworkConnectException("The network controller " + name + " did not answer within " +
                                          std::to_string(connectTimeout_.count() / 1000) + " s",
                                      ConnectFailure::TimedOut, ETIMEDOUT);
    }
    // Classifies the last address's error: a refused first address followed by an unreachable
    // second gives Unreachable.
    ConnectFailure failure = ConnectFailure::Other;
    if (lastError == ECONNREFUSED) failure = ConnectFailure::Refused;
    if (lastError == ENETUNREACH || lastError == EHOSTUNREACH) failure = ConnectFailure::Unreachable;
    if (lastError == ETIMEDOUT) failure = ConnectFailure::TimedOut;
    throw NetworkConnectException("Cannot connect to the network controller " + name + ": " + errnoText(lastError),
                                  failure, lastError);
}

int TcpLink::connectOne(const void* socketAddress, unsigned length, int family, Clock::time_point deadline,
                        const std::function<bool()>& abandoned, int& error, bool& timedOut) {
    // Non-blocking, so connect returns at once and the wait below can be sliced; close-on-exec
    // keeps the socket out of child processes.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // Each failure path closes the socket, so only a returned descriptor stays open.
    auto fail = [&](int cause) {
        ::close(fd);
        error = cause;
        return -1;
    };
    if (::connect(fd, static_cast<const sockaddr*>(socketAddress), length) != 0) {
        // EINPROGRESS is the normal start of a non-blocking connect; a connect that succeeds at
        // once skips the wait.
        if (errno != EINPROGRESS) return fail(errno);
        for (;;) {
            if (abandoned && abandoned()) return fail(ECANCELED);
            // Slices of at most 50 ms let abandoned be checked several times a second while the
            // connect is pending.
            const int wait = millisecondsUntil(deadline);
            if (wait == 0) {
                timedOut = true;
                return fail(ETIMEDOUT);
            }
            pollfd poller{fd, POLLOUT, 0};
            const int ready = ::poll(&poller, 1, wait);
            // An interrupted poll goes round again; writability ends the wait whether the connect
            // worked or failed.
            if (ready < 0 && errno != EINTR) return fail(errno);
            if (ready > 0) break;
        }
        int result = 0;
        socklen_t size = sizeof result;
        // SO_ERROR tells which: 0 for a connected socket, otherwise the connect's error.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) return fail(errno);
        if (result != 0) return fail(result);
    }
    // No-delay sends small writes at once; with the keep-alive values a silent peer is given up
    // after about 5 + 3 × 2 = 11 s without traffic.
    setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    setOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    setOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepIdleSeconds);
    setOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepIntervalSeconds);
    setOption(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepCount);
    setOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(kUserTimeoutMs));
    return fd;
}

// Does nothing when already closed, so the destructor and finishOpening can call it
// unconditionally.
void TcpLink::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

void TcpLink::requireOpen(const char* operation) const {
    if (fd_ < 0) {
        throw PortNotOpenedException("Network link " + formatNetworkAddress(address_) + " is not open (" +
                                     operation + ")");
    }
}

[[noreturn]] void TcpLink::throwLost(const std::string& cause) const {
    throw IOException("The network controller " + formatNetworkAddress(address_) + " " + cause);
}

std::size_t TcpLink::available() {
    requireOpen("available");
    pollfd poller{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&poller, 1, 0) < 0 && errno != EINTR) throwLost(lossCause(errno));
    // On an error or invalid descriptor the pending socket error names the cause; without one, a
    // hangup flag reads as the peer closing.
    if (poller.revents & (POLLERR | POLLNVAL)) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) throwLost(lossCause(error));
        throwLost(poller.revents & (POLLRDHUP | POLLHUP) ? "closed the connection" : "was lost (socket error)");
    }
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0) throwLost(lossCause(errno));
    // What the peer sent before it closed is still read; then the closed connection is a lost link.
    if (count <= 0 && (poller.revents & (POLLIN | POLLRDHUP | POLLHUP))) throwLost("closed the connection");
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::string TcpLink::read(std::size_t size) {
    requireOpen("read");
    std::string text(size, '\0');
    for (;;) {
        // MSG_DONTWAIT keeps the read from blocking: it returns what is there, up to size bytes,
        // or empty when nothing is pending.
        const ssize_t n = ::recv(fd_, text.data(), size, MSG_DONTWAIT);
        if (n > 0) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        if (n == 0) {
            // recv also returns 0 for a zero-byte request, which is not a close.
            if (size == 0) return {};
            throwLost("closed the connection");
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
        throwLost(lossCause(errno));
    }
}

std::size_t TcpLink::write(const std::uint8_t* data, std::size_t size) {
    requireOpen("write");
    // One deadline for the whole call, not one for each chunk.
    const Clock::time_point deadline = Clock::now() + kWriteTimeout;
    std::size_t written = 0;
    while (written < size) {
        // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of a SIGPIPE.
        const ssize_t n = ::send(fd_, data + written, size - written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throwLost(lossCause(errno));
        // Reached when the send buffer is full: wait for room with the time left. If the peer
        // reads nothing for kWriteTimeout the loop stops and the short count goes back to the
        // caller: 3000 of 4096 bytes sent, then a full buffer for 1 s, returns 3000.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd poller{fd_, POLLOUT, 0};
        if (::poll(&poller, 1, static_cast<int>(left)) < 0 && errno != EINTR) throwLost(lossCause(errno));
        // An error or hangup while waiting for room means the connection is gone.
        if (poller.revents & (POLLERR | POLLHUP | POLLNVAL)) throwLost("closed the connection");
    }
    return written;
}

}  // namespace serial
