// The port a start names on its command line, as the device path the connect action opens.
#pragma once

#include <optional>
#include <string>

// A network controller ("host:port", "[::1]:23", "tcp://host:port") is given in its canonical form.
// A path (anything with a "/") is taken as it is: the device may be plugged in later. A bare name is a
// running virtual controller registered in `registryDirectory` (e.g. "virtual-grbl-1234"), else a
// device under `devRoot` (e.g. "ttyUSB0"). Nothing when a bare name is neither.
std::optional<std::string> resolvePortArgument(const std::string& argument, const std::string& registryDirectory,
                                               const std::string& devRoot = "/dev");
