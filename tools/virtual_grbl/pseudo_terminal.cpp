/*
 * Sets up a Linux pseudo-terminal pair for the virtual controller. The constructor opens the
 * master, makes the slave a raw line at the chosen speed, keeps a slave descriptor of its own and
 * puts an inotify watch on the slave's node. updateClientPresence turns the open and close events
 * into a count of clients, while read and write move bytes on the master without blocking. close
 * releases all three descriptors; the destructor uses it, and so does the cleanup of an object
 * whose constructor failed partway.
 */
#include "pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace vgrbl {

namespace {

// Only these six rates are accepted when building the port; any other, such as 250000, throws
// before anything is opened.
speed_t speedCode(int baudRate) {
    switch (baudRate) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: throw std::invalid_argument("unsupported baud rate " + std::to_string(baudRate));
    }
}

// Maps a termios speed back to baud for clientBaudRate. It covers lower rates than speedCode, so a
// client that set 1200 is reported as 1200; an unlisted code gives 0.
int speedValue(speed_t code) {
    switch (code) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

// Reads errno at the time of the call, so it must be called right after the system call that
// failed.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PseudoTerminal::PseudoTerminal(int baudRate) {
    const speed_t speed = speedCode(baudRate);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    // The destructor does not run when a constructor throws, so any failure after the master opens
    // closes what was opened before rethrowing.
    try {
        if (grantpt(master_) != 0) fail("grantpt");
        if (unlockpt(master_) != 0) fail("unlockpt");
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0) fail("ptsname_r");
        slavePath_ = name;

        // On Linux the master's termios calls act on the slave: make it a raw line at the controller's
        // speed, so that any client (or a plain `cat`) gets the bytes unchanged and nothing is echoed.
        termios tio{};
        if (tcgetattr(master_, &tio) != 0) fail("tcgetattr");
        cfmakeraw(&tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        if (tcsetattr(master_, TCSANOW, &tio) != 0) fail("tcsetattr");

        // This descriptor stays open for the object's lifetime, and TIOCNXCL and tcflush act on it
        // when the last client leaves.
        ownSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (ownSlave_ < 0) fail("open slave");
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ < 0) fail("inotify_init1");
        // The watch is added after our own slave open, so that open is never counted as a client;
        // IN_CLOSE covers both writable and read-only closes.
        if (inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) fail("inotify_add_watch");
    } catch (...) {
        close();
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() { close(); }

void PseudoTerminal::close() {
    // Each descriptor is reset to -1, so a later call (the destructor after an explicit close)
    // closes nothing twice.
    for (int* fd : {&watch_, &ownSlave_, &master_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    openCount_ = 0;
}

bool PseudoTerminal::updateClientPresence() {
    if (watch_ < 0) return false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(watch_, buffer, sizeof buffer);
        // Stops when the non-blocking read finds no more events or fails.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) ++openCount_;
            // Keeps the count from going below zero when a close arrives without a matching
            // counted open.
            if ((event->mask & IN_CLOSE) && openCount_ > 0) {
                if (--openCount_ == 0) {
                    ioctl(ownSlave_, TIOCNXCL);
                    tcflush(ownSlave_, TCIFLUSH);
                }
            }
            // Each record is the fixed header followed by `len` name bytes, so the next record
            // starts after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return openCount_ > 0;
}

int PseudoTerminal::clientBaudRate() const {
    termios tio{};
    // Gives 0 when the port is closed or the speed cannot be read.
    if (master_ < 0 || tcgetattr(master_, &tio) != 0) return 0;
    return speedValue(cfgetospeed(&tio));
}

std::size_t PseudoTerminal::read(char* buffer, std::size_t size) {
    if (master_ < 0) return 0;
    const ssize_t n = ::read(master_, buffer, size);
    // Errors, including EAGAIN from the non-blocking master, are reported as 0 bytes.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t PseudoTerminal::write(const char* data, std::size_t size) {
    if (master_ < 0) return 0;
    const ssize_t n = ::write(master_, data, size);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace vgrbl
