/*
 * Builds the per-user directory where virtual controllers register their pseudo-terminals.
 */
#include "serial/virtual_port_registry.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string virtualPortRegistryDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR counts as unset; the /tmp fallback carries the numeric user id, so
    // users get separate directories.
    std::filesystem::path base = (runtime != nullptr && runtime[0] != '\0')
                                     ? std::filesystem::path(runtime) / "brovane-control"
                                     : std::filesystem::path("/tmp") / ("brovane-control-" + std::to_string(getuid()));
    return (base / "ports").string();
}
