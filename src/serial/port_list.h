// The list of present serial ports: USB and on-board UARTs from sysfs, plus registered virtual controllers.
#pragma once

#include <string>
#include <vector>

struct PortInfo {
    std::string port;         // device path to open, e.g. "/dev/ttyUSB0"
    std::string description;  // USB manufacturer and product, else the device name
    std::string hardwareId;   // "USB VID:PID=1A86:7523 SER=... LOCATION=..." for USB devices, else empty
    std::string product;      // the USB product string ("USB Serial", "Uno"), else empty
};

// Serial ports found under `sysRoot`/class/tty whose device node exists under `devRoot`, sorted by name.
std::vector<PortInfo> listHardwarePorts(const std::string& sysRoot = "/sys",
                                        const std::string& devRoot = "/dev");

// Virtual controllers registered as symlinks in `registryDirectory` whose target exists, sorted by name.
std::vector<PortInfo> listVirtualPorts(const std::string& registryDirectory);

// Hardware ports followed by the ports of running virtual controllers. Unreadable entries are left out.
std::vector<PortInfo> listPorts(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");
