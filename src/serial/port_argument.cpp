/*
 * Resolves a command-line port argument by trying, in order, a network address, a path, a
 * registered virtual controller and a device under devRoot. The first form that matches gives the
 * result.
 */
#include "serial/port_argument.h"

#include <filesystem>

#include "serial/network_address.h"
#include "serial/port_list.h"

std::optional<std::string> resolvePortArgument(const std::string& argument, const std::string& registryDirectory,
                                               const std::string& devRoot) {
    // Joined to a directory, "." or ".." would name a directory rather than a port.
    if (argument.empty() || argument == "." || argument == "..") return std::nullopt;
    if (const std::optional<serial::NetworkAddress> address = serial::parseNetworkAddress(argument)) {
        return serial::formatNetworkAddress(*address);
    }
    if (argument.find('/') != std::string::npos) return argument;
    // The port list names a virtual controller by the device its registration link points to.
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(std::filesystem::path(registryDirectory) / argument, error);
    if (!error) {
        // A relative link target is made absolute against the registry directory, as the
        // virtual-port list reports it.
        if (target.is_relative()) target = (std::filesystem::path(registryDirectory) / target).lexically_normal();
        // The target is accepted only when it matches a port the virtual-port list reports.
        for (const PortInfo& port : listVirtualPorts(registryDirectory)) {
            if (port.port == target.string()) return port.port;
        }
    }
    const std::filesystem::path device = std::filesystem::path(devRoot) / argument;
    // The error_code overload keeps a failed check from throwing; it then counts as not existing.
    if (std::filesystem::exists(device, error)) return device.string();
    return std::nullopt;
}
