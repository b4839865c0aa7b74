// Where running virtual controllers register their pseudo-terminals so that the port list shows them.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR/brovane-control/ports, else /tmp/brovane-control-<uid>/ports.
std::string virtualPortRegistryDirectory();

// Appended to a registration link's path: a file holding the USB identity the controller announces, as a
// hardware id ("USB VID:PID=1A86:7523 SER=..."), when it announces one.
constexpr const char* kVirtualPortIdentitySuffix = ".usb";

// The description the port list gives a registered virtual controller.
constexpr const char* kVirtualPortDescription = "Virtual GRBL controller";
