/*
 * Wraps a POSIX tty descriptor as a serial port: open takes an exclusive hold on the device and
 * configure sets raw mode, speed, framing and flow control. The descriptor is non-blocking, so
 * read and write wait with poll against a deadline derived from the Timeout fields, and every sign
 * that the device went away becomes an IOException through throwLost. fd_ is -1 while closed;
 * requireOpen guards each I/O call and close resets it, so open, close and setPort can be
 * repeated.
 */
#include "serial/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace serial {

namespace {

using Clock = std::chrono::steady_clock;

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Milliseconds left until `deadline`, never negative.
int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // An expired deadline gives 0, which makes poll check once without waiting.
    if (left <= 0) return 0;
    // Round up so that a wait never ends just before the deadline and spins.
    return static_cast<int>(std::min<long long>(left + 1, std::numeric_limits<int>::max()));
}

Clock::time_point deadlineAfter(std::uint64_t constant, std::uint64_t multiplier, std::size_t bytes) {
    // The budget is constant + multiplier × bytes: constant 1000 and multiplier 2 give a 100-byte
    // transfer 1200 ms in all.
    return Clock::now() + std::chrono::milliseconds(constant + multiplier * bytes);
}

bool speedFor(std::uint32_t baudrate, speed_t& speed) {
    static const struct {
        std::uint32_t baud;
        speed_t speed;
    } kSpeeds[] = {
        {50, B50},           {75, B75},         {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000},
    };
    // Only the listed rates are accepted; any other makes configure throw before the device is
    // touched.
    for (const auto& entry : kSpeeds) {
        if (entry.baud == baudrate) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

// Several errno values share one message because they mean the same to the operator; any other
// falls back to the system's own text.
std::string openFailureCause(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "the port does not exist (is the device plugged in?)";
        case EACCES:
        case EPERM:
            return "permission denied (add your user to the 'dialout' group, then log out and in again)";
        case EBUSY:
        case EWOULDBLOCK:
            return "the port is already in use by another program or connection";
        case ENOTTY:
            return "not a serial port";
        default:
            return errnoText(error);
    }
}

}  // namespace

Serial::Serial(const std::string& port, std::uint32_t baudrate, Timeout timeout, bytesize_t bytesize,
               parity_t parity, stopbits_t stopbits, flowcontrol_t flowcontrol)
    : port_(port),
      baudrate_(baudrate),
      timeout_(timeout),
      bytesize_(bytesize),
      parity_(parity),
      stopbits_(stopbits),
      flowcontrol_(flowcontrol) {
    // With an empty name the object stays closed; setPort then only stores a name and open must be
    // called explicitly.
    if (!port_.empty()) open();
}

Serial::~Serial() {
    close();
}

void Serial::open() {
    if (port_.empty()) throw SerialException("Cannot open serial port: no port name given");
    // A second open would leave the first descriptor and its lock behind, so it is refused.
    if (fd_ >= 0) throw SerialException("Serial port " + port_ + " is already open");

    // O_NONBLOCK makes I/O return at once, which the poll-driven read and write rely on; O_NOCTTY
    // keeps the port from becoming the controlling terminal; O_CLOEXEC keeps it out of child
    // programs.
    int fd = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        throw SerialException("Cannot open serial port " + port_ + ": " + openFailureCause(error), error);
    }
    // Exclusive ownership, as a Windows COM port has: TIOCEXCL keeps other programs out (except
    // privileged ones), the lock keeps out every process that asks for it, including ourselves.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        // A lock held elsewhere is reported as busy, after the descriptor was closed so nothing
        // stays open.
        throw SerialException("Cannot open serial port " + port_ + ": " + openFailureCause(EBUSY), EBUSY);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        int error = errno;
        ::close(fd);
        throw SerialException("Cannot open serial port " + port_ + ": " + openFailureCause(error), error);
    }
    // fd_ is set before configure, which works on it, and so that close in the handler releases
    // the descriptor when configuration fails.
    fd_ = fd;
    try {
        configure();
    } catch (...) {
        close();
        throw;
    }
}

void Serial::configure() {
    termios options{};
    if (::tcgetattr(fd_, &options) != 0) {
        int error = errno;
        throw SerialException("Cannot configure serial port " + port_ + ": " + openFailureCause(error), error);
    }
    speed_t speed;
    // An unsupported rate is rejected before any setting is changed on the device.
    if (!speedFor(baudrate_, speed))
        throw SerialException("Cannot configure serial port " + port_ + ": unsupported baud rate " +
                              std::to_string(baudrate_));

    ::cfmakeraw(&options);
    // CLOCAL ignores modem control lines and CREAD enables the receiver; the framing bits are then
    // cleared so each setting below starts from zero.
    options.c_cflag |= CLOCAL | CREAD;
    options.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    switch (bytesize_) {
        case fivebits:
            options.c_cflag |= CS5;
            break;
        case sixbits:
            options.c_cflag |= CS6;
            break;
        case sevenbits:
            options.c_cflag |= CS7;
            break;
        case eightbits:
            options.c_cflag |= CS8;
            break;
    }
    // With no parity and any stop bits value but two, the cleared bits stay, giving no parity and
    // one stop bit.
    if (parity_ == parity_odd) options.c_cflag |= PARENB | PARODD;
    if (parity_ == parity_even) options.c_cflag |= PARENB;
    if (stopbits_ == stopbits_two) options.c_cflag |= CSTOPB;
    options.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flowcontrol_ == flowcontrol_software) options.c_iflag |= IXON | IXOFF;
    if (flowcontrol_ == flowcontrol_hardware) options.c_cflag |= CRTSCTS;
    // Reads return at once with what is there; the waiting is done with poll() and the timeouts.
    options.c_cc[VMIN] = 0;
    options.c_cc[VTIME] = 0;
    ::cfsetispeed(&options, speed);
    ::cfsetospeed(&options, speed);
    // TCSANOW applies the settings at once, without waiting for pending output.
    if (::tcsetattr(fd_, TCSANOW, &options) != 0) {
        int error = errno;
        throw SerialException("Cannot configure serial port " + port_ + ": " + errnoText(error), error);
    }
}

bool Serial::isOpen() const {
    return fd_ >= 0;
}

void Serial::close() {
    // Closing twice, or a port never opened, does nothing; the destructor relies on this.
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    // The lock goes with the descriptor; close() errors leave nothing to undo.
    ::close(fd_);
    fd_ = -1;
}

void Serial::requireOpen(const char* operation) const {
    // PortNotOpenedException differs from the IOException of a lost device, so callers can tell
    // the two apart.
    if (fd_ < 0)
        throw PortNotOpenedException(std::string("Serial port ") + (port_.empty() ? "(none)" : port_) +
                                     " is not open (" + operation + ")");
}

[[noreturn]] void Serial::throwLost(int error) const {
    // Error 0 means the loss showed through poll flags or an empty read, with no errno to report.
    std::string cause = error != 0 ? errnoText(error) : "hang-up";
    throw IOException("Serial port " + port_ + " was disconnected (" + cause + ")");
}

std::size_t Serial::available() {
    requireOpen("available");
    pollfd poller{fd_, POLLIN, 0};
    // A zero timeout only samples the state; an interrupted poll leaves revents at 0, so FIONREAD
    // alone decides.
    if (::poll(&poller, 1, 0) < 0 && errno != EINTR) throwLost(errno);
    if (poller.revents & (POLLERR | POLLNVAL)) throwLost(0);
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0) throwLost(errno);
    // After a hang-up the bytes that arrived before it can still be read; then it is gone.
    if ((poller.revents & POLLHUP) && count <= 0) throwLost(0);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t Serial::read(std::uint8_t* buffer, std::size_t size) {
    requireOpen("read");
    if (size == 0) return 0;
    // Example: read constant 100, multiplier 10 and a 5-byte buffer give 150 ms for the whole
    // read.
    const Clock::time_point deadline =
        deadlineAfter(timeout_.read_timeout_constant, timeout_.read_timeout_multiplier, size);
    // Timeout::max() marks that no gap limit between bytes applies.
    const bool interByte = timeout_.inter_byte_timeout != Timeout::max();
    std::size_t got = 0;
    while (got < size) {
        int waitMs = millisecondsUntil(deadline);
        // Once a byte has arrived each wait is capped by the inter-byte timeout, so a pause in the
        // stream ends the read early; the overall deadline still applies.
        if (interByte && got > 0 && waitMs > static_cast<int>(timeout_.inter_byte_timeout))
            waitMs = static_cast<int>(timeout_.inter_byte_timeout);
        pollfd poller{fd_, POLLIN, 0};
        int ready = ::poll(&poller, 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throwLost(errno);
        }
        // Running out of time is not an error: the bytes read so far are returned, possibly none.
        if (ready == 0) break;
        if (poller.revents & (POLLERR | POLLNVAL)) throwLost(0);
        ssize_t n = ::read(fd_, buffer + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // A tty that poll() called readable but that gives nothing (or EIO) has hung up.
        throwLost(n < 0 ? errno : 0);
    }
    return got;
}

std::string Serial::read(std::size_t size) {
    std::string text(size, '\0');
    // The string is shrunk to the bytes actually read, so a timeout gives a shorter string.
    text.resize(read(reinterpret_cast<std::uint8_t*>(text.data()), size));
    return text;
}

std::size_t Serial::write(const std::string& data) {
    return write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

std::size_t Serial::write(const std::uint8_t* data, std::size_t size) {
    requireOpen("write");
    // The deadline covers the whole buffer; when it passes, the count written so far is returned.
    const Clock::time_point deadline =
        deadlineAfter(timeout_.write_timeout_constant, timeout_.write_timeout_multiplier, size);
    std::size_t written = 0;
    while (written < size) {
        pollfd poller{fd_, POLLOUT, 0};
        int ready = ::poll(&poller, 1, millisecondsUntil(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throwLost(errno);
        }
        if (ready == 0) break;
        // Unlike read, POLLHUP ends a write at once.
        if (poller.revents & (POLLERR | POLLHUP | POLLNVAL)) throwLost(0);
        ssize_t n = ::write(fd_, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        throwLost(n < 0 ? errno : 0);
    }
    return written;
}

void Serial::setPort(const std::string& port) {
    bool wasOpen = isOpen();
    // An open port is closed and reopened on the new path; if the reopen throws, the port stays
    // closed under the new name.
    if (wasOpen) close();
    port_ = port;
    if (wasOpen) open();
}

std::string Serial::getPort() const {
    return port_;
}

void Serial::setTimeout(const Timeout& timeout) {
    // Takes effect at the next read or write, since each call computes its own deadline.
    timeout_ = timeout;
}

Timeout Serial::getTimeout() const {
    return timeout_;
}

void Serial::setBaudrate(std::uint32_t baudrate) {
    baudrate_ = baudrate;
    // An open port is reconfigured at once; the stored rate has already changed when configure
    // throws.
    if (isOpen()) configure();
}

std::uint32_t Serial::getBaudrate() const {
    return baudrate_;
}

void Serial::flushInput() {
    requireOpen("flushInput");
    // TCIFLUSH discards received but unread bytes; a failure is treated as a lost device.
    if (::tcflush(fd_, TCIFLUSH) != 0) throwLost(errno);
}

void Serial::flushOutput() {
    requireOpen("flushOutput");
    // TCOFLUSH discards bytes written but not yet sent.
    if (::tcflush(fd_, TCOFLUSH) != 0) throwLost(errno);
}

}  // namespace serial
