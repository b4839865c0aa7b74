#include "serial/network_address.h"

#include <cctype>

namespace serial {

namespace {

bool hostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

bool ipv6Character(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

bool readPort(const std::string& text, int& port) {
    // More than five characters are refused before any digits are summed, so value stays at or
    // below 99999 and cannot overflow int.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    // Example: "0" and "70000" are refused and "23" is taken; port is written only on success.
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

std::optional<NetworkAddress> refuse(AddressProblem why, AddressProblem* problem) {
    if (problem != nullptr) *problem = why;
    return std::nullopt;
}

}  // namespace

std::optional<NetworkAddress> parseNetworkAddress(const std::string& typed, AddressProblem* problem) {
    // Reset first, so a caller that reuses its variable sees None after a success.
    if (problem != nullptr) *problem = AddressProblem::None;
    std::string text = typed;
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    if (text.rfind("tcp://", 0) == 0) text.erase(0, 6);
    if (!text.empty() && text.back() == '/') text.pop_back();
    if (text.empty()) return refuse(AddressProblem::Empty, problem);
    NetworkAddress address;
    std::string portText;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return refuse(AddressProblem::BadHost, problem);
        address.host = text.substr(1, close - 1);
        // A colon is required, so a plain name in brackets such as "[host]:23" is refused.
        if (address.host.find(':') == std::string::npos) return refuse(AddressProblem::BadHost, problem);
        for (const char c : address.host) {
            if (!ipv6Character(c)) return refuse(AddressProblem::BadHost, problem);
        }
        // Example: "[::1]" or "[::1]23" gives NoPort, while "[::1]:" passes here and readPort
        // refuses its empty port as BadPort.
        if (close + 1 >= text.size() || text[close + 1] != ':') return refuse(AddressProblem::NoPort, problem);
        portText = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos) return refuse(AddressProblem::NoPort, problem);
        address.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        // An IPv6 literal needs its brackets, or its last group would be taken for the port.
        if (address.host.empty() || address.host.size() > 253) return refuse(AddressProblem::BadHost, problem);
        for (const char c : address.host) {
            if (!hostCharacter(c)) return refuse(AddressProblem::BadHost, problem);
        }
        // The host is at most 253 characters, and it may not start with '-' or '.'.
        if (address.host.front() == '-' || address.host.front() == '.') return refuse(AddressProblem::BadHost, problem);
    }
    if (!readPort(portText, address.port)) return refuse(AddressProblem::BadPort, problem);
    return address;
}

bool isNetworkAddress(const std::string& port) {
    if (port.rfind("tcp://", 0) == 0) return true;
    if (port.empty() || port.front() == '/') return false;
    return parseNetworkAddress(port).has_value();
}

std::string formatNetworkAddress(const NetworkAddress& address) {
    // A colon in the host means an IPv6 literal, because hostCharacter never lets one into a plain
    // name.
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

}  // namespace serial
