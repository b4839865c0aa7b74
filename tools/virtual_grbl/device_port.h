// The virtual controller's end of the link: a pseudo-terminal's master side or a TCP listener with the
// one client it serves; what the controller's thread polls, reads and writes.
#pragma once

#include <cstddef>
#include <string>

namespace vgrbl {

class DevicePort {
public:
    virtual ~DevicePort() = default;

    // What a client opens: "/dev/pts/3", or "127.0.0.1:5023".
    virtual std::string clientPath() const = 0;
    virtual int dataFd() const = 0;   // readable when the client sent bytes; -1 while there is none
    virtual int watchFd() const = 0;  // readable when a client came or went
    // Takes the arrival and departure events and says whether a client is there now.
    virtual bool updateClientPresence() = 0;
    virtual int clientBaudRate() const = 0;  // 0 when it has none or cannot be read
    // A serial board resets when its port is opened (DTR); a network board keeps running.
    virtual bool resetsOnOpen() const = 0;
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    virtual std::size_t write(const char* data, std::size_t size) = 0;
    // The device vanishes: a client holding it sees a hang-up.
    virtual void close() = 0;
};

}  // namespace vgrbl
