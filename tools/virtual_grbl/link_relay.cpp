/*
 * Runs a background thread that carries bytes between a pseudo-terminal a client opens and the
 * controller's device, holding them while frozen and, on request, deleting bytes from chosen
 * client lines or controller "ok" answers. The public methods only record requests under the mutex
 * and write to an eventfd so that the thread's poll returns at once; the thread acts on them on
 * its next pass. The controller's device is opened while a client holds the relay's end and
 * closed, with every buffered byte dropped, when the client lets go. Ordinary bytes move a whole
 * line at a time, while real-time bytes are queued for the controller the moment they are read.
 */
#include "link_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

namespace vgrbl {

namespace {

// Used while bytes wait or a freeze is on, so held output leaves within a few milliseconds of the
// freeze ending; the longer idle timeout keeps a quiet relay from spinning.
constexpr int kBusyPollMs = 2;
constexpr int kIdlePollMs = 50;

// GRBL takes these bytes out of the stream wherever they arrive; they belong to no line.
bool isRealtimeByte(unsigned char c) { return c == '?' || c == '!' || c == '~' || c == 0x18 || c >= 0x80; }

}  // namespace

// The thread starts last, so run finds the pseudo-terminal, its path and the eventfd already in
// place.
LinkRelay::LinkRelay(std::string controllerDevice) : controllerDevice_(std::move(controllerDevice)), pty_(115200) {
    devicePath_ = pty_.slavePath();
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread(&LinkRelay::run, this);
}

// The stop flag is set under the lock and the thread is woken so it returns at once rather than
// after a poll timeout; the join comes before the controller and the eventfd are closed, because
// the thread uses both.
LinkRelay::~LinkRelay() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    thread_.join();
    closeController();
    ::close(wakeFd_);
}

// Adds one to the eventfd counter, which makes it readable to the thread's poll; the result is
// ignored, and the thread reads and clears the counter on each pass.
void LinkRelay::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Each queued request is counted down on every "ok" line, so two requests with the same k both
// apply to that one answer.
void LinkRelay::damageAnswer(long k, std::size_t first, std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerDamages_.push_back({k, first, count});
}

// The count is always 1, and `first` holds either a byte position or kLineFeed.
void LinkRelay::damageLine(long k, std::size_t position) {
    std::lock_guard<std::mutex> lock(mutex_);
    lineDamages_.push_back({k, position, 1});
}

// A later call replaces the deadline rather than adding to it; bytes keep being read during the
// freeze and pile up in the outgoing buffers.
void LinkRelay::freeze(std::chrono::milliseconds duration) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frozenUntil_ = Clock::now() + duration;
    }
    wake();
}

// Waits until the thread has closed both devices, or until the destructor asks it to stop; a
// second call finds hungUp_ already set and returns at once.
void LinkRelay::hangUp() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hangUpRequested_ = true;
    }
    wake();
    std::unique_lock<std::mutex> lock(mutex_);
    hungUpChanged_.wait(lock, [this] { return hungUp_ || stopRequested_; });
}

long LinkRelay::answersDelivered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answersDelivered_;
}

// Non-blocking so the read loops in run end as soon as the device has nothing more; raw mode at
// 115200 passes bytes unchanged. A failed open leaves controllerFd_ at -1, and run tries again on
// each pass while a client is present.
void LinkRelay::openController() {
    controllerFd_ = ::open(controllerDevice_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (controllerFd_ < 0) return;
    termios tio{};
    if (tcgetattr(controllerFd_, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B115200);
        cfsetospeed(&tio, B115200);
        tcsetattr(controllerFd_, TCSANOW, &tio);
    }
}

// Resetting to -1 tells run to leave the controller out of poll and out of its read and write
// steps.
void LinkRelay::closeController() {
    if (controllerFd_ >= 0) ::close(controllerFd_);
    controllerFd_ = -1;
}

void LinkRelay::run() {
    std::vector<char> buffer(4096);
    for (;;) {
        bool frozen = false;
        bool pending = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) return;
            // The thread returns after closing both devices, so nothing is relayed after a
            // hang-up.
            if (hangUpRequested_ && !hungUp_) {
                pty_.close();
                closeController();
                hungUp_ = true;
                hungUpChanged_.notify_all();
            }
            if (hungUp_) return;
            // This snapshot only picks the poll timeout; whether to hold bytes is decided again
            // just before writing.
            frozen = Clock::now() < frozenUntil_;
            pending = !toClient_.empty() || !toController_.empty();
        }
        // The controller's entry comes last so that a count of 3 leaves it out while its device is
        // closed.
        pollfd fds[4] = {{wakeFd_, POLLIN, 0}, {pty_.watchFd(), POLLIN, 0}, {pty_.masterFd(), POLLIN, 0},
                         {controllerFd_, POLLIN, 0}};
        ::poll(fds, controllerFd_ >= 0 ? 4 : 3, frozen || pending ? kBusyPollMs : kIdlePollMs);
        // Draining the counter stops the next poll from returning at once for the same wake.
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }

        // The lock is held for the rest of the pass, so a public call waits at most one pass.
        std::lock_guard<std::mutex> lock(mutex_);
        const bool client = pty_.updateClientPresence();
        if (client && controllerFd_ < 0) {
            openController();
        } else if (!client && controllerFd_ >= 0) {
            // Half-read lines and queued bytes are dropped with the controller, so the next client
            // starts with empty buffers.
            closeController();
            clientLine_.clear();
            controllerLine_.clear();
            toClient_.clear();
            toController_.clear();
        }
        for (;;) {
            const std::size_t n = pty_.read(buffer.data(), buffer.size());
            if (n == 0) break;
            // Without an open controller the client's bytes are read and thrown away.
            if (controllerFd_ < 0) continue;
            for (std::size_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                // These go ahead of any partial line and are never counted as lines by the damage
                // requests.
                if (isRealtimeByte(static_cast<unsigned char>(c))) {
                    toController_ += c;
                    continue;
                }
                clientLine_ += c;
                if (c != '\n') continue;
                // For "G0X1\n" with position 1 the erase gives "GX1\n"; kLineFeed picks the last
                // byte, the '\n'. A position beyond the line erases nothing but still uses up the
                // request.
                for (Damage& damage : lineDamages_) {
                    if (--damage.remaining != 0) continue;
                    const std::size_t at = damage.first == kLineFeed ? clientLine_.size() - 1 : damage.first;
                    if (at < clientLine_.size()) clientLine_.erase(at, 1);
                }
                // Requests that reached their line are dropped; later ones keep counting down on
                // the following lines.
                lineDamages_.erase(std::remove_if(lineDamages_.begin(), lineDamages_.end(),
                                                  [](const Damage& d) { return d.remaining <= 0; }),
                                   lineDamages_.end());
                toController_ += clientLine_;
                clientLine_.clear();
            }
        }
        // Reads until the device has nothing more or reports end of file.
        while (controllerFd_ >= 0) {
            const ssize_t n = ::read(controllerFd_, buffer.data(), buffer.size());
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                controllerLine_ += buffer[i];
                if (buffer[i] != '\n') continue;
                // Only exact "ok" lines count as answers; error, alarm and report lines pass
                // untouched and do not count down any request.
                if (controllerLine_ == "ok\r\n" || controllerLine_ == "ok\n") {
                    bool lost = false;
                    for (Damage& damage : answerDamages_) {
                        if (--damage.remaining != 0) continue;
                        // std::min keeps the start within the line and erase stops at its end:
                        // "ok\r\n" with first 1, count 1 becomes "o\r\n".
                        controllerLine_.erase(std::min(damage.first, controllerLine_.size()), damage.count);
                        lost = true;
                    }
                    answerDamages_.erase(std::remove_if(answerDamages_.begin(), answerDamages_.end(),
                                                        [](const Damage& d) { return d.remaining <= 0; }),
                                         answerDamages_.end());
                    // Any request that reached this answer marks it lost, even one whose position
                    // lay past the end and erased nothing.
                    if (!lost) answersDelivered_++;
                }
                toClient_ += controllerLine_;
                controllerLine_.clear();
            }
        }
        // While frozen, bytes are still read and queued but none are written; continue releases
        // the lock and starts the next pass.
        if (Clock::now() < frozenUntil_) continue;
        if (controllerFd_ >= 0 && !toController_.empty()) {
            // A partial write leaves the rest queued for the next pass.
            const ssize_t n = ::write(controllerFd_, toController_.data(), toController_.size());
            if (n > 0) toController_.erase(0, static_cast<std::size_t>(n));
        }
        if (!toClient_.empty()) {
            // Whatever the pseudo-terminal does not take stays queued in order.
            const std::size_t n = pty_.write(toClient_.data(), toClient_.size());
            toClient_.erase(0, n);
        }
    }
}

}  // namespace vgrbl
