// The request a second start sends the running window: only "open " and an absolute path without a NUL
// is taken, and the path is exactly what followed the verb.
#include "app/instance_channel.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> path = requestedFile(line);
    if (!path) return 0;
    if (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos || "open " + *path != line)
        std::abort();
    return 0;
}
