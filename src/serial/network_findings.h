// What the connection diagnosis concludes about a network address: the texts for a failed name lookup
// or connect, and for a peer that answered but is not a GRBL controller.
#pragma once

#include <string>

#include "serial/tcp_link.h"

// The texts of a failed step, in the current language.
struct NetworkVerdict {
    std::string stepDetail;
    std::string summary;  // what went wrong and what to do about it
};

NetworkVerdict connectVerdict(serial::ConnectFailure failure, const serial::NetworkAddress& address, const std::string& cause);
// Something answered that is not GRBL (`received` is what it sent), or nothing at all (empty).
NetworkVerdict notAControllerVerdict(const serial::NetworkAddress& address, const std::string& received);

// The first line of `received`, printable characters only, at most 40 of them.
std::string receivedExcerpt(const std::string& received);
