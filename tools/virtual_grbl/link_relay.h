// A faulty serial link for tests: a pseudo-terminal of its own whose bytes it passes to and from a
// controller's device, losing or holding bytes on request as electrical noise or a stalled USB link does.
#pragma once

#include "pseudo_terminal.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vgrbl {

class LinkRelay {
public:
    // Opens the relay's own device; the controller's device is opened whenever a client holds the
    // relay's open (so the controller resets on every connect, as a board on USB does) and closed again
    // when the client lets go. Throws std::system_error when no pseudo-terminal is available.
    explicit LinkRelay(std::string controllerDevice);
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    // The device a client opens, e.g. "/dev/pts/5"; it vanishes with hangUp.
    std::string devicePath() const { return devicePath_; }

    // The k-th "ok" from the controller from now on (1 = the next) loses `count` of its bytes from
    // `first` on ("ok\r\n": 0, 4 loses it whole; 1, 1 leaves "o" alone). Each call damages one more.
    void damageAnswer(long k, std::size_t first, std::size_t count);
    // The k-th line from the client from now on (1 = the next; real-time bytes are not lines) loses the
    // byte at `position`, or its line feed with kLineFeed.
    static constexpr std::size_t kLineFeed = static_cast<std::size_t>(-1);
    void damageLine(long k, std::size_t position);
    // Holds every byte in both directions for `duration`, then delivers them all in order.
    void freeze(std::chrono::milliseconds duration);
    // The relay's device vanishes under the client, as a pulled USB cable does; the controller's device
    // is let go. Later calls change nothing.
    void hangUp();

    // The answers passed to the client so far, lost ones not counted ("ok" lines only).
    long answersDelivered() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Damage {
        long remaining;  // lines or answers still to pass before the damaged one
        std::size_t first;
        std::size_t count;
    };

    void run();
    void pass(int from, int to, std::string& line, std::deque<Damage>& damages, bool fromClient);
    void openController();
    void closeController();
    void wake();

    std::string controllerDevice_;
    PseudoTerminal pty_;
    std::string devicePath_;
    int controllerFd_ = -1;
    int wakeFd_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable hungUpChanged_;
    bool stopRequested_ = false;
    bool hangUpRequested_ = false;
    bool hungUp_ = false;
    Clock::time_point frozenUntil_{};
    std::deque<Damage> answerDamages_;
    std::deque<Damage> lineDamages_;
    std::string clientLine_;      // bytes of the client's line being passed
    std::string controllerLine_;  // bytes of the controller's line being passed
    std::string toController_;    // held or not yet written
    std::string toClient_;
    long answersDelivered_ = 0;
    std::thread thread_;
};

}  // namespace vgrbl
