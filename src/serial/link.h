// One byte stream to a controller, a serial port or a network connection, behind the same few calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace serial {

// A link is not thread-safe: one owner calls it (the client's worker, under the client's lock).
// Failures throw the exceptions of serial.h: SerialException while opening, IOException once the
// link is lost (the cable pulled, the peer closed the connection), PortNotOpenedException when closed.
class Link {
public:
    virtual ~Link() = default;

    // Starts opening. True when the link is open on return. False when what is left may wait (a name
    // lookup, a network connect): finishOpening does it, on a thread that may block.
    virtual bool startOpening() = 0;
    // Completes the opening; waits no longer than the link's own connect timeout and gives up soon
    // after `abandoned` returns true.
    virtual void finishOpening(const std::function<bool()>& abandoned) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // The descriptor to wait on with poll() for received bytes, or -1 while closed.
    virtual int waitHandle() const = 0;

    // Bytes that can be read at once; throws IOException when the link is gone.
    virtual std::size_t available() = 0;
    // Reads up to `size` bytes that are already there.
    virtual std::string read(std::size_t size) = 0;
    // Writes within the link's write timeout; returns the bytes taken (fewer when it timed out).
    virtual std::size_t write(const std::uint8_t* data, std::size_t size) = 0;
    std::size_t write(const std::string& data) {
        return write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }

    // What the console calls it: "/dev/ttyUSB0 at 115200 baud", "network 192.168.1.20:23".
    virtual std::string description() const = 0;
};

// The link for a port text: a network address ("host:port", "[::1]:23", "tcp://host:port") or else a
// serial device at `baud`. Nothing is opened yet.
std::unique_ptr<Link> makeLink(const std::string& port, int baud);

}  // namespace serial
