#include "serial/port_argument.h"

#include <filesystem>

#include "serial/port_list.h"

std::optional<std::string> resolvePortArgument(const std::string& argument, const std::string& registryDirectory,
                                               const std::string& devRoot) {
    if (argument.empty()) return std::nullopt;
    if (argument.find('/') != std::string::npos) return argument;
    // The port list names a virtual controller by its device path, read through its registration link.
    const std::string link = (std::filesystem::path(registryDirectory) / argument).string();
    for (const PortInfo& port : listVirtualPorts(registryDirectory)) {
        std::error_code error;
        if (std::filesystem::equivalent(link, port.port, error)) return port.port;
    }
    const std::filesystem::path device = std::filesystem::path(devRoot) / argument;
    std::error_code error;
    if (std::filesystem::exists(device, error)) return device.string();
    return std::nullopt;
}
