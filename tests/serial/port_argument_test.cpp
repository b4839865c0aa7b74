/*
 * Checks how resolvePortArgument turns a command-line port argument into what to open, using a
 * temporary registry folder of symbolic links and a temporary dev folder. Absolute paths pass
 * unchanged. Registry names resolve through their link, but only while its target exists. Bare
 * names resolve under the dev folder only if the node is there, and network addresses come back in
 * canonical form. Anything else, including empty text and "..", gives nullopt.
 */
#include "serial/port_argument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scoped_env.h"

using testsupport::TempDir;
namespace fs = std::filesystem;

TEST(PortArgument, PathsNamesAndVirtualControllers) {
    TempDir temp;
    const fs::path registry = temp.path() / "ports";
    const fs::path dev = temp.path() / "dev";
    fs::create_directories(registry);
    fs::create_directories(dev / "pts");
    std::ofstream(dev / "pts" / "7").put('\n');
    std::ofstream(dev / "ttyUSB0").put('\n');
    fs::create_symlink(dev / "pts" / "7", registry / "virtual-grbl-4242");
    // The target is never created, so this link dangles and the name must not resolve.
    fs::create_symlink(dev / "pts" / "99", registry / "virtual-grbl-9999");  // its controller is gone

    const struct {
        std::string argument;
        std::optional<std::string> expected;
    } cases[] = {
        {"/dev/ttyACM0", "/dev/ttyACM0"},  // a path stands even before the device is plugged in
        {"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"},
        {"virtual-grbl-4242", (dev / "pts" / "7").string()},
        {"virtual-grbl-9999", std::nullopt},
        {"virtual-grbl-1", std::nullopt},
        {"ttyUSB0", (dev / "ttyUSB0").string()},
        {"ttyUSB1", std::nullopt},
        {"192.168.1.20:23", "192.168.1.20:23"},  // network controllers
        {"tcp://cnc.local:23", "cnc.local:23"},
        {"[::1]:2323", "[::1]:2323"},
        {"", std::nullopt},
        {"..", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // The test folders are passed as roots, so the machine's own registry and /dev are never
        // read.
        EXPECT_EQ(resolvePortArgument(c.argument, registry.string(), dev.string()), c.expected);
    }
}
