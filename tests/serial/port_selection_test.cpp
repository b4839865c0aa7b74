// Keeping the chosen port across refreshes, and turning the selections into connect arguments.
#include "serial/port_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "serial/virtual_port_registry.h"
#include "support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

struct ReselectCase {
    const char* what;
    Names oldNames;
    int oldIndex;
    Names newNames;
    bool keepSelection;
    int expected;
};

// Saves and restores the application-wide selection around each test.
class SelectionStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedNames = portNames;
        savedPort = selectedPort;
        savedBaud = selectedBaud;
    }
    void TearDown() override {
        portNames = savedNames;
        selectedPort = savedPort;
        selectedBaud = savedBaud;
    }

    Names savedNames;
    int savedPort = 0;
    int savedBaud = 0;
};

// Two virtual controllers registered as "a" (device x) and "b" (device y) in a private runtime folder.
struct TwoVirtualPorts {
    testsupport::TempDir temp;
    testsupport::ScopedEnv runtime{"XDG_RUNTIME_DIR", temp.file("run")};
    fs::path registry = virtualPortRegistryDirectory();
    std::string x = temp.file("pts-x"), y = temp.file("pts-y");

    TwoVirtualPorts() {
        fs::create_directories(registry);
        std::ofstream(x).flush();
        std::ofstream(y).flush();
        fs::create_symlink(x, registry / "a");
        fs::create_symlink(y, registry / "b");
    }
};

int indexOf(const Names& names, const std::string& name) {
    auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

}  // namespace

TEST(ReselectPort, FollowsTheNameThenTheIndexThenTheFirstEntry) {
    const ReselectCase cases[] = {
        {"same name after reordering", {"A", "B", "C"}, 1, {"C", "A", "B"}, true, 2},
        {"first occurrence of a repeated name", {"A", "B"}, 1, {"B", "C", "B"}, true, 0},
        {"removed port: entry at the same index", {"A", "B", "C"}, 1, {"A", "C"}, true, 1},
        {"removed port beyond the new end: first entry", {"A", "B", "C"}, 2, {"A", "B"}, true, 0},
        {"nothing selected before", {"A"}, -1, {"A", "B"}, true, 0},
        {"stale index past the old list", {"A"}, 5, {"A", "B", "C", "D", "E", "F"}, true, 5},
        {"new adapter keeps the old choice", {"A"}, 0, {"N", "A"}, true, 1},
        {"without keeping: first entry", {"A", "B"}, 1, {"A", "B"}, false, 0},
        {"empty list, keeping", {"A"}, 0, {}, true, -1},
        {"empty list, not keeping", {"A"}, 0, {}, false, -1},
        {"at start: an adapter, not the built-in ports before it", {}, 0, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}, true, 2},
        {"at start: the virtual controller", {}, 0, {"/dev/ttyAMA0", "/dev/pts/3"}, true, 1},
        {"at start: a network host", {}, 0, {"/dev/ttyS0", "192.168.1.20:23"}, true, 1},
        {"only built-in ports: the first", {}, 0, {"/dev/ttyS0", "/dev/ttyS1"}, true, 0},
        {"without keeping: the adapter", {"/dev/ttyS0", "/dev/ttyACM0"}, 0, {"/dev/ttyS0", "/dev/ttyACM0"}, false, 1},
        {"the selection vanished: the adapter", {"/dev/ttyS0", "/dev/ttyUSB0"}, 1, {"/dev/ttyS0", "/dev/ttyACM0"}, true, 1},
    };
    for (const ReselectCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reselectPort(c.oldNames, c.oldIndex, c.newNames, c.keepSelection), c.expected);
    }
}

// The port used last: chosen at start, and again when it comes back after it vanished; otherwise the
// operator's own choice stands.
TEST(ReselectPort, ChoosesThePortUsedLastWhenItAppears) {
    const ReselectCase cases[] = {
        {"at start, listed", {}, 0, {"A", "L"}, true, 1},
        {"at start, not listed", {}, 0, {"A", "B"}, true, 0},
        {"came back after vanishing", {"A"}, 0, {"A", "L"}, true, 1},
        {"still listed: the operator's choice stands", {"A", "L"}, 0, {"A", "L"}, true, 0},
        {"the selection vanished, the last used is listed", {"A", "B", "L"}, 1, {"A", "L"}, true, 1},
        {"not keeping", {"A", "L"}, 0, {"A", "L"}, false, 1},
    };
    for (const ReselectCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reselectPort(c.oldNames, c.oldIndex, c.newNames, c.keepSelection, "L"), c.expected);
    }
}

TEST_F(SelectionStateTest, StartsWithFirstPortAnd115200) {
    EXPECT_EQ(savedPort, 0);
    EXPECT_EQ(savedBaud, 0);
    EXPECT_EQ((Names{baudRates.begin(), baudRates.end()}), (Names{"115200", "9600", "57600"}));
}

TEST_F(SelectionStateTest, ConnectArgumentsComeFromBothSelections) {
    portNames = {"/dev/ttyUSB0", "/dev/ttyACM0"};
    selectedPort = 1;
    selectedBaud = 2;
    std::optional<ConnectArguments> arguments = selectedConnectArguments();
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(arguments->port, "/dev/ttyACM0");
    EXPECT_EQ(arguments->baud, 57600);

    selectedBaud = 0;
    EXPECT_EQ(selectedConnectArguments()->baud, 115200);
    selectedBaud = 1;
    EXPECT_EQ(selectedConnectArguments()->baud, 9600);
}

TEST_F(SelectionStateTest, NoConnectArgumentsWithoutASelectedPort) {
    portNames = {};
    selectedPort = -1;
    EXPECT_FALSE(selectedConnectArguments().has_value());
    portNames = {"/dev/ttyUSB0"};
    selectedPort = 1;
    EXPECT_FALSE(selectedConnectArguments().has_value());
}

// End to end through the real listing: the virtual controllers registered here change order
// and number while the machine's own ports (if any) stay put.
TEST_F(SelectionStateTest, RefreshKeepsTheSelectedPortWhenTheListChanges) {
    const TwoVirtualPorts ports;
    const fs::path& registry = ports.registry;
    const std::string &x = ports.x, &y = ports.y;

    refreshPortList(true);
    EXPECT_EQ(portNames, enumeratePortNames());
    ASSERT_GE(indexOf(portNames, y), 1);
    selectedPort = indexOf(portNames, y);

    // Swap the registrations so y now comes first among the virtual ports.
    fs::remove(registry / "a");
    fs::remove(registry / "b");
    fs::create_symlink(y, registry / "a");
    fs::create_symlink(x, registry / "b");
    refreshPortList(true);
    EXPECT_EQ(portNames[selectedPort], y);
    EXPECT_LT(indexOf(portNames, y), indexOf(portNames, x));

    // Not keeping: a virtual controller, not one of the machine's own ports listed before it.
    refreshPortList(false);
    ASSERT_GE(selectedPort, 0);
    EXPECT_EQ(portNames[static_cast<std::size_t>(selectedPort)].rfind("/dev/ttyS", 0), std::string::npos);
    EXPECT_EQ(selectedPort, likelyControllerPort(portNames));
}

// A port named on the command line: selected where the list shows it, else added so the connect
// arguments carry it.
TEST_F(SelectionStateTest, SelectingByNameFindsOrAddsThePort) {
    const TwoVirtualPorts ports;
    const std::string& y = ports.y;

    selectPortByName(y);
    EXPECT_EQ(portNames, enumeratePortNames());
    ASSERT_TRUE(selectedConnectArguments());
    EXPECT_EQ(selectedConnectArguments()->port, y);

    selectPortByName("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(portNames.size(), enumeratePortNames().size() + 1);
    EXPECT_EQ(selectedConnectArguments()->port, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
}
