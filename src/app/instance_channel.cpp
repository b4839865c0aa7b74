/*
 * Lets a second start of the program hand a file to the window already running, over a per-user
 * Unix socket. A listening InstanceChannel runs serve on its own thread. It accepts clients of the
 * same user and reads one "open /path" line from each. Each request is queued with a promise, and
 * wake prods the window. The window pulls requests with takeRequest and sets the promise, and
 * serve reports that back as "opened" or "refused". A client not answered within answerWait gets
 * "waiting". handFileToRunningWindow is the starting side of this exchange.
 */
#include "app/instance_channel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLongestRequest = 4096 + 16;  // "open " + a path of PATH_MAX + "\n"
constexpr int kRequestReadMs = 2000;                // a client that says nothing for this long is dropped
constexpr std::size_t kMostClients = 64;            // served at once; more are turned away
constexpr long kAnswerPollMs = 20;                  // how often a handed-over file's answer is looked for

// sun_path must hold the path plus its terminating NUL, so a path of sizeof(sun_path) bytes or
// more is rejected instead of cut short.
bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected stream socket to `path`, or -1 (with errno) when nobody listens there.
int connectTo(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // errno is saved around close because callers test it, listen for ECONNREFUSED in
        // particular.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL turns a vanished peer into a failed send instead of a SIGPIPE that would
        // end the process. Partial sends resume where they stopped.
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One line (without its "\n") arriving within `deadlineMs`, at most `longest` bytes; nothing otherwise.
std::optional<std::string> readLine(int fd, int deadlineMs, std::size_t longest) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    // Stops once more than `longest` bytes came without a newline. Bytes after the first newline
    // are dropped, since each exchange is a single line.
    while (line.size() <= longest) {
        // The time left is recomputed on every pass, so retries after EINTR or partial reads never
        // extend the overall deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = line.find('\n');
        if (end != std::string::npos) return line.substr(0, end);
    }
    return std::nullopt;
}

bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // SO_PEERCRED gives the user id of the process at the other end. Both sides check it, so
    // neither talks to another user's process.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

}  // namespace

// Accepts only "open " followed by an absolute path. For example, "open /a/b.nc" gives "/a/b.nc",
// while "open " alone, "open a.nc" or an over-long line give nothing.
std::optional<std::string> requestedFile(const std::string& line) {
    const std::string verb = "open ";
    // A NUL would cut the path short where the file is opened: another file than the one asked for.
    if (line.size() > kLongestRequest || line.rfind(verb, 0) != 0 || line.size() == verb.size() ||
        line[verb.size()] != '/' || line.find('\0') != std::string::npos)
        return std::nullopt;
    return line.substr(verb.size());
}

std::string instanceSocketPath() {
    // The socket is per user: under XDG_RUNTIME_DIR when that is set and non-empty, else in /tmp
    // with the user id in the folder name.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path base = (runtime != nullptr && runtime[0] != '\0')
                                           ? std::filesystem::path(runtime) / "brovane-control"
                                           : std::filesystem::path("/tmp") / ("brovane-control-" + std::to_string(::getuid()));
    return (base / "instance.socket").string();
}

bool prepareInstanceSocketFolder(const std::string& socketPath) {
    const std::string folder = std::filesystem::path(socketPath).parent_path().string();
    if (folder.empty()) return false;
    // EEXIST is accepted because the folder may remain from earlier runs. The lstat then requires
    // a real directory, not a symlink, owned by this user and not writable by group or others.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

HandOverResult handFileToRunningWindow(const std::string& socketPath, const std::string& absolutePath,
                                       std::chrono::milliseconds answerDeadline) {
    // A newline would end the request line early, so such a path is never sent and is reported as
    // if no window ran.
    if (absolutePath.find('\n') != std::string::npos) return HandOverResult::NoRunningWindow;
    const int fd = connectTo(socketPath);
    if (fd < 0) return HandOverResult::NoRunningWindow;
    HandOverResult result = HandOverResult::NoRunningWindow;
    if (peerIsThisUser(fd) && writeAll(fd, "open " + absolutePath + "\n")) {
        const std::optional<std::string> answer = readLine(fd, static_cast<int>(answerDeadline.count()), 64);
        // Silence until the deadline, a closed connection or an unknown word all leave
        // NoRunningWindow.
        if (answer == std::string("opened")) result = HandOverResult::Opened;
        else if (answer == std::string("refused")) result = HandOverResult::Refused;
        else if (answer == std::string("waiting")) result = HandOverResult::Waiting;
    }
    ::close(fd);
    return result;
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const std::string& socketPath, std::function<void()> wake,
                                                         std::chrono::milliseconds answerWait) {
    sockaddr_un address;
    if (!fillAddress(socketPath, address) || !prepareInstanceSocketFolder(socketPath)) return nullptr;
    // A socket file nobody accepts on was left by a window that ended without cleaning up.
    const int probe = connectTo(socketPath);
    if (probe >= 0) {
        ::close(probe);
        return nullptr;
    }
    // Only ECONNREFUSED marks the file as stale and removes it before bind. Any other error, such
    // as the file not existing, leaves the path alone.
    if (errno == ECONNREFUSED) ::unlink(socketPath.c_str());
    const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return nullptr;
    if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listenFd, 16) != 0) {
        ::close(listenFd);
        return nullptr;
    }
    // The destructor writes to this eventfd, which wakes serve's poll so that the thread ends.
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        ::close(listenFd);
        ::unlink(socketPath.c_str());
        return nullptr;
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(socketPath, listenFd, stopFd, std::move(wake), answerWait));
}

InstanceChannel::InstanceChannel(std::string socketPath, int listenFd, int stopFd, std::function<void()> wake,
                                 std::chrono::milliseconds answerWait)
    : socketPath_(std::move(socketPath)), listenFd_(listenFd), stopFd_(stopFd), wake_(std::move(wake)),
      answerWait_(answerWait), thread_([this] { serve(); }) {}

InstanceChannel::~InstanceChannel() {
    const std::uint64_t one = 1;
    // serve leaves its loop on this write, answers anyone waiting and returns. The descriptors and
    // socket file go only after join, so serve never polls a closed descriptor.
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof(one));
    thread_.join();
    ::unlink(socketPath_.c_str());
    ::close(listenFd_);
    ::close(stopFd_);
}

std::optional<InstanceChannel::Request> InstanceChannel::takeRequest() {
    // serve pushes from its own thread while the window takes from its thread, so both sides go
    // through mutex_. The oldest request comes first.
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    Request request = std::move(queue_.front());
    queue_.erase(queue_.begin());
    return request;
}

// Every client is served at once from one loop: each has its own deadline, so silent clients are dropped
// in their own time and never hold up a real second start.
void InstanceChannel::serve() {
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> ready = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // Slot 0 is the listener, slot 1 the stop event, and client i sits at i+2. A client
        // awaiting an answer is polled for no events, so its socket is not read again.
        for (const Client& client : clients) ready.push_back({client.fd, short(client.awaiting ? 0 : POLLIN), 0});
        if (::poll(ready.data(), ready.size(), nextWakeMs(clients)) < 0 && errno != EINTR) break;
        // Stop is checked before anything else, so no new work starts once the window closes.
        if (ready[1].revents != 0) break;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (ready[i + 2].revents != 0 && !clients[i].awaiting) readFrom(clients[i]);
        }
        const auto now = std::chrono::steady_clock::now();
        // Answers are checked before deadlines. A client still reading past its deadline is closed
        // silently; one awaiting an answer gets "waiting" first.
        for (Client& client : clients) {
            if (client.fd >= 0 && client.awaiting) answerIfDue(client);
            if (client.fd >= 0 && now >= client.deadline) {
                if (client.awaiting) writeAll(client.fd, "waiting\n");
                ::close(client.fd);
                client.fd = -1;
            }
        }
        // Closed clients are removed only after the index loops, so that ready and clients stay
        // aligned throughout them.
        clients.erase(std::remove_if(clients.begin(), clients.end(), [](const Client& c) { return c.fd < 0; }),
                      clients.end());
        // Accepting last keeps a new client out of this pass's index pairing with ready.
        if (ready[0].revents & POLLIN) accept(clients);
    }
    // The window closes: nobody is kept waiting for it.
    for (Client& client : clients) {
        if (client.awaiting) writeAll(client.fd, "waiting\n");
        ::close(client.fd);
    }
}

int InstanceChannel::nextWakeMs(const std::vector<Client>& clients) const {
    // With no clients, poll blocks until the listener or stop event stirs.
    if (clients.empty()) return -1;
    auto soonest = clients.front().deadline;
    bool awaiting = false;
    for (const Client& client : clients) {
        soonest = std::min(soonest, client.deadline);
        awaiting = awaiting || client.awaiting;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - std::chrono::steady_clock::now());
    // The extra millisecond keeps poll from waking just before the deadline. While any client
    // awaits an answer, the wait is capped at 20 ms, because a future cannot be polled: a deadline
    // 1500 ms away then gives 20.
    const long wait = std::max<long>(0, left.count() + 1);
    return static_cast<int>(awaiting ? std::min<long>(wait, kAnswerPollMs) : wait);
}

void InstanceChannel::accept(std::vector<Client>& clients) {
    // SOCK_NONBLOCK keeps readFrom's recv from ever stalling the loop that serves every client.
    const int clientFd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (clientFd < 0) return;
    if (!peerIsThisUser(clientFd) || clients.size() >= kMostClients) {
        ::close(clientFd);
        return;
    }
    Client client;
    client.fd = clientFd;
    client.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestReadMs);
    clients.push_back(std::move(client));
}

void InstanceChannel::readFrom(Client& client) {
    char buffer[512];
    const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), 0);
    // A spurious wake-up on a non-blocking socket: nothing was read, so the client stays as it is.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n > 0) client.received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = client.received.find('\n');
    if (end == std::string::npos) {
        // n == 0 means the peer closed without a full line, so it is dropped quietly. A line over
        // kLongestRequest bytes is told "refused" first.
        if (n > 0 && client.received.size() <= kLongestRequest) return;
        if (n > 0) writeAll(client.fd, "refused\n");
        ::close(client.fd);  // gone, or too long without a line end
        client.fd = -1;
        return;
    }
    const std::optional<std::string> path = requestedFile(client.received.substr(0, end));
    if (!path) {
        writeAll(client.fd, "refused\n");
        ::close(client.fd);
        client.fd = -1;
        return;
    }
    // The promise is shared so the window can set it while this client keeps the matching future.
    Request request{*path, std::make_shared<std::promise<bool>>()};
    client.opened = request.answer->get_future();
    client.awaiting = true;
    // From here the client's deadline is answerWait, replacing the read deadline. For example,
    // "open /x\n" queues "/x".
    client.deadline = std::chrono::steady_clock::now() + answerWait_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(request));
    }
    if (wake_) wake_();
}

void InstanceChannel::answerIfDue(Client& client) {
    // A zero-length wait only checks readiness. get is called once, and the client is closed right
    // after.
    if (client.opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    writeAll(client.fd, client.opened.get() ? "opened\n" : "refused\n");
    ::close(client.fd);
    client.fd = -1;
}
