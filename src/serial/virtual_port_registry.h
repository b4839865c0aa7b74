// Where running virtual controllers register their pseudo-terminals so that the port list shows them.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR/brovane-control/ports, else /tmp/brovane-control-<uid>/ports.
std::string virtualPortRegistryDirectory();

// The description the port list gives a registered virtual controller.
constexpr const char* kVirtualPortDescription = "Virtual GRBL controller";
