/*
 * Wraps the termios Serial port as a Link, and makeLink chooses a network or serial link from the
 * port text. The serial link opens in startOpening itself, so its finishOpening has nothing left
 * to do.
 */
#include "serial/serial_link.h"

#include "serial/network_address.h"
#include "serial/tcp_link.h"

namespace serial {

SerialLink::SerialLink(const std::string& port, int baud) {
    port_.setPort(port);
    port_.setBaudrate(static_cast<std::uint32_t>(baud));
    // Reads take what is there; a write the line cannot take within 50 ms counts as failed.
    port_.setTimeout(Timeout(Timeout::max(), 50, 0, 50, 0));
}

// Serial::open either succeeds or throws, so reaching the return means the port is open.
bool SerialLink::startOpening() {
    port_.open();
    return true;
}

std::string SerialLink::description() const {
    return port_.getPort() + " at " + std::to_string(port_.getBaudrate()) + " baud";
}

// Text that looks like a network address but does not parse throws, rather than being tried as a
// device path.
std::unique_ptr<Link> makeLink(const std::string& port, int baud) {
    if (isNetworkAddress(port)) {
        if (const std::optional<NetworkAddress> address = parseNetworkAddress(port)) {
            return std::make_unique<TcpLink>(*address);
        }
        throw SerialException("Not a network address: " + port + " (use host:port, e.g. 192.168.1.20:23)");
    }
    return std::make_unique<SerialLink>(port, baud);
}

}  // namespace serial
