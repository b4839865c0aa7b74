// Network controller addresses as typed, and the recent hosts kept in the data folder.
#include "serial/network_address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "serial/recent_hosts.h"

namespace {

using serial::AddressProblem;

TEST(NetworkAddress, ReadsWhatUsersTypeAndRefusesTheRestWithAReason) {
    const struct {
        const char* typed;
        const char* canonical;  // nullptr: refused
        AddressProblem problem;
    } cases[] = {
        {"192.168.1.20:23", "192.168.1.20:23", AddressProblem::None},
        {"  fluidnc.local:23 ", "fluidnc.local:23", AddressProblem::None},
        {"tcp://cnc-router:2323/", "cnc-router:2323", AddressProblem::None},
        {"[::1]:23", "[::1]:23", AddressProblem::None},
        {"tcp://[fd00::5]:8080", "[fd00::5]:8080", AddressProblem::None},
        {"", nullptr, AddressProblem::Empty},
        {"192.168.1.20", nullptr, AddressProblem::NoPort},
        {"[::1]", nullptr, AddressProblem::NoPort},
        {"::1:23", nullptr, AddressProblem::BadHost},  // an IPv6 literal needs its brackets
        {"host:0", nullptr, AddressProblem::BadPort},
        {"host:65536", nullptr, AddressProblem::BadPort},
        {"host:23x", nullptr, AddressProblem::BadPort},
        {"host name:23", nullptr, AddressProblem::BadHost},
        {"-host:23", nullptr, AddressProblem::BadHost},
        {"h;rm -rf:23", nullptr, AddressProblem::BadHost},
        {"[not-v6]:23", nullptr, AddressProblem::BadHost},
    };
    for (const auto& c : cases) {
        // Starting at None lets an accepted case pass whether the parser writes None or leaves the
        // code untouched.
        AddressProblem problem = AddressProblem::None;
        const auto address = serial::parseNetworkAddress(c.typed, &problem);
        EXPECT_EQ(problem, c.problem) << c.typed;
        // A value must be present exactly when a canonical form is expected; ASSERT ends the test
        // at the first case that breaks this.
        ASSERT_EQ(address.has_value(), c.canonical != nullptr) << c.typed;
        if (address) {
            EXPECT_EQ(serial::formatNetworkAddress(*address), c.canonical) << c.typed;
        }
    }
}

// Device paths and bare tty names are not addresses. Host:port text is, and so is scheme-prefixed
// text that would not parse.
TEST(NetworkAddress, SerialDevicesAreNotAddresses) {
    EXPECT_FALSE(serial::isNetworkAddress("/dev/ttyUSB0"));
    EXPECT_FALSE(serial::isNetworkAddress("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"));
    EXPECT_FALSE(serial::isNetworkAddress("ttyACM0"));
    EXPECT_TRUE(serial::isNetworkAddress("10.0.0.7:23"));
    EXPECT_TRUE(serial::isNetworkAddress("tcp://broken"));  // meant as one: its connect says why it fails
}

TEST(RecentHosts, NewestFirstWithoutDuplicatesBoundedAndReadBackValidOnly) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("recent_hosts_" + std::to_string(::getpid()));
    const std::string path = (folder / "recent_hosts.ini").string();
    std::vector<std::string> hosts;
    for (int i = 1; i <= 10; ++i) rememberHost(hosts, "10.0.0." + std::to_string(i) + ":23");
    rememberHost(hosts, "10.0.0.5:23");
    ASSERT_EQ(hosts.size(), kMaxRecentHosts);
    EXPECT_EQ(hosts.front(), "10.0.0.5:23");
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), "10.0.0.5:23"), 1);
    EXPECT_EQ(hosts[1], "10.0.0.10:23");
    // The folder is never created here, so saving has to create it.
    ASSERT_TRUE(saveRecentHosts(path, hosts));
    EXPECT_EQ(loadRecentHosts(path), hosts);

    // A file edited by hand: invalid entries are skipped, valid ones come back in canonical form.
    std::ofstream(path) << "host1=tcp://cnc.local:23\nhost2=not an address\nhost3=[::1]:2323\nhost4=cnc.local:23\n";
    EXPECT_EQ(loadRecentHosts(path), (std::vector<std::string>{"cnc.local:23", "[::1]:2323"}));
    // A file that does not exist gives an empty list, not an error.
    EXPECT_TRUE(loadRecentHosts((folder / "missing.ini").string()).empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
