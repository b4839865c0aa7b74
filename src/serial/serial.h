// The serial port: a POSIX termios port with bounded reads and writes, exclusive ownership and loud failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <utility>

namespace serial {

// Timeouts in milliseconds. A read or write waits at most constant + multiplier * bytes.
struct Timeout {
    static constexpr std::uint32_t max() { return std::numeric_limits<std::uint32_t>::max(); }

    Timeout(std::uint32_t interByte = 0, std::uint32_t readConstant = 0, std::uint32_t readMultiplier = 0,
            std::uint32_t writeConstant = 0, std::uint32_t writeMultiplier = 0)
        : inter_byte_timeout(interByte),
          read_timeout_constant(readConstant),
          read_timeout_multiplier(readMultiplier),
          write_timeout_constant(writeConstant),
          write_timeout_multiplier(writeMultiplier) {}

    std::uint32_t inter_byte_timeout;
    std::uint32_t read_timeout_constant;
    std::uint32_t read_timeout_multiplier;
    std::uint32_t write_timeout_constant;
    std::uint32_t write_timeout_multiplier;
};

enum bytesize_t { fivebits = 5, sixbits = 6, sevenbits = 7, eightbits = 8 };
enum parity_t { parity_none = 0, parity_odd = 1, parity_even = 2 };
enum stopbits_t { stopbits_one = 1, stopbits_two = 2 };
enum flowcontrol_t { flowcontrol_none = 0, flowcontrol_software, flowcontrol_hardware };

// The port could not be opened or configured (message names the port and the cause). errorNumber()
// is the system's error code of the cause (EACCES, EBUSY, ENOENT, ...), 0 when there is none.
class SerialException : public std::exception {
public:
    explicit SerialException(std::string message, int errorNumber = 0)
        : message_(std::move(message)), errorNumber_(errorNumber) {}
    const char* what() const noexcept override { return message_.c_str(); }
    int errorNumber() const noexcept { return errorNumber_; }

private:
    std::string message_;
    int errorNumber_;
};

// A read, write or query failed, for example because the device vanished.
class IOException : public std::exception {
public:
    explicit IOException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// An operation that needs an open port was called on a closed one.
class PortNotOpenedException : public std::exception {
public:
    explicit PortNotOpenedException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class Serial {
public:
    // An empty port name leaves the port closed; otherwise it is opened at once.
    explicit Serial(const std::string& port = "", std::uint32_t baudrate = 9600, Timeout timeout = Timeout(),
                    bytesize_t bytesize = eightbits, parity_t parity = parity_none,
                    stopbits_t stopbits = stopbits_one, flowcontrol_t flowcontrol = flowcontrol_none);
    ~Serial();
    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;

    void open();
    bool isOpen() const;
    void close();
    // The open port's file descriptor for poll(), or -1; reading and writing stay with this class.
    int nativeHandle() const { return fd_; }

    std::size_t available();
    std::size_t read(std::uint8_t* buffer, std::size_t size);
    std::string read(std::size_t size = 1);
    std::size_t write(const std::string& data);
    std::size_t write(const std::uint8_t* data, std::size_t size);

    void setPort(const std::string& port);
    std::string getPort() const;
    void setTimeout(const Timeout& timeout);
    Timeout getTimeout() const;
    void setBaudrate(std::uint32_t baudrate);
    std::uint32_t getBaudrate() const;

    void flushInput();
    void flushOutput();

private:
    void configure();
    void requireOpen(const char* operation) const;
    [[noreturn]] void throwLost(int error) const;

    std::string port_;
    std::uint32_t baudrate_;
    Timeout timeout_;
    bytesize_t bytesize_;
    parity_t parity_;
    stopbits_t stopbits_;
    flowcontrol_t flowcontrol_;
    int fd_ = -1;
};

}  // namespace serial
