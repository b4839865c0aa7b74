// What names a port to the operator, and what identifies it again after it vanished and came back,
// possibly under another device name: its path and its USB identity (vendor:product, serial number).
#pragma once

#include <string>
#include <vector>

#include "serial/port_list.h"

struct PortIdentity {
    std::string path;          // device path, e.g. "/dev/ttyUSB0"
    std::string vendorProduct;  // "1A86:7523"; empty for a port with no USB identity
    std::string serialNumber;  // the adapter's serial number; empty when it has none

    bool operator==(const PortIdentity& other) const {
        return path == other.path && vendorProduct == other.vendorProduct && serialNumber == other.serialNumber;
    }
};

// The identity of a listed port, read from its hardware id ("USB VID:PID=1A86:7523 SER=...").
PortIdentity portIdentityOf(const PortInfo& port);

// "/dev/ttyUSB0 - CH340 USB Serial (1A86:7523)", "/dev/ttyACM0 - Arduino Uno (2341:0043)",
// "Virtual GRBL controller (/dev/pts/3)", or the bare path for a port with nothing more to say.
std::string portDisplayName(const PortInfo& port);

// Where the remembered port is in `ports` now, or -1. An adapter with a serial number is found by it
// under any device name; without one, the same path with the same vendor:product, else the only port
// with that vendor:product; a port with no USB identity only under its own path.
int findRememberedPort(const PortIdentity& remembered, const std::vector<PortInfo>& ports);
