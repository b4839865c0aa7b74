// A network controller's raw TCP stream ("telnet" port) as a link: connect with a deadline, no delay,
// keep-alive, and the peer closing seen as a lost link.
#pragma once

#include <chrono>

#include "serial/link.h"
#include "serial/network_address.h"
#include "serial/serial.h"

namespace serial {

constexpr std::chrono::milliseconds kNetworkConnectTimeout{5000};

// Why a network connect failed, for the diagnosis to give its advice.
enum class ConnectFailure { NameNotFound, Refused, TimedOut, Unreachable, Abandoned, Other };

class NetworkConnectException : public SerialException {
public:
    NetworkConnectException(std::string message, ConnectFailure failure, int errorNumber = 0)
        : SerialException(std::move(message), errorNumber), failure_(failure) {}
    ConnectFailure failure() const noexcept { return failure_; }

private:
    ConnectFailure failure_;
};

class TcpLink : public Link {
public:
    explicit TcpLink(NetworkAddress address, std::chrono::milliseconds connectTimeout = kNetworkConnectTimeout);
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    bool startOpening() override { return false; }
    // Looks the name up and tries each address it has until one accepts, all within the timeout.
    // Throws NetworkConnectException.
    void finishOpening(const std::function<bool()>& abandoned) override;
    bool isOpen() const override { return fd_ >= 0; }
    void close() override;
    int waitHandle() const override { return fd_; }
    std::size_t available() override;
    std::string read(std::size_t size) override;
    std::size_t write(const std::uint8_t* data, std::size_t size) override;
    using Link::write;
    std::string description() const override;

private:
    // One connect attempt to one resolved address; returns the connected socket or -1 with `error` set.
    int connectOne(const void* socketAddress, unsigned length, int family,
                   std::chrono::steady_clock::time_point deadline, const std::function<bool()>& abandoned,
                   int& error, bool& timedOut);
    void requireOpen(const char* operation) const;
    [[noreturn]] void throwLost(const std::string& cause) const;

    NetworkAddress address_;
    std::chrono::milliseconds connectTimeout_;
    int fd_ = -1;
};

}  // namespace serial
