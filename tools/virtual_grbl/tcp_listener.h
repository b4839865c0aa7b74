// The virtual controller on a TCP port, as a network board's raw "telnet" stream: one client at a
// time (a second one is turned away), no reset when a client connects.
#pragma once

#include <string>

#include "device_port.h"

namespace vgrbl {

class TcpListener : public DevicePort {
public:
    // Listens on `address` (a numeric IPv4 or IPv6 address) and `port` (0: any free port). Throws
    // std::invalid_argument for an address that is not numeric, std::system_error when it cannot listen.
    TcpListener(const std::string& address, int port);
    ~TcpListener() override;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::string clientPath() const override { return path_; }
    int port() const { return port_; }
    int dataFd() const override { return client_; }
    int watchFd() const override { return listener_; }
    bool updateClientPresence() override;
    int clientBaudRate() const override { return 0; }
    bool resetsOnOpen() const override { return false; }
    std::size_t read(char* buffer, std::size_t size) override;
    std::size_t write(const char* data, std::size_t size) override;
    void close() override;

private:
    void dropClient();

    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::string path_;
};

}  // namespace vgrbl
