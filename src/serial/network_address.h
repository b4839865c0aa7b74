// Network controller addresses as the user types them: "host:port", "[v6 literal]:port", "tcp://...".
#pragma once

#include <optional>
#include <string>

namespace serial {

struct NetworkAddress {
    std::string host;  // a name or a literal, IPv6 without its brackets
    int port = 0;
};

// Why a typed address was refused.
enum class AddressProblem { None, Empty, NoPort, BadPort, BadHost };

// Reads "host:port", "[v6]:port" or "tcp://" followed by either. A serial device path ("/dev/...")
// is not an address. `problem`, when given, says why nothing was read.
std::optional<NetworkAddress> parseNetworkAddress(const std::string& text, AddressProblem* problem = nullptr);
// True for a text the client opens as a network connection rather than a serial device.
bool isNetworkAddress(const std::string& port);
// The canonical "host:port" form, with brackets around an IPv6 literal.
std::string formatNetworkAddress(const NetworkAddress& address);

}  // namespace serial
