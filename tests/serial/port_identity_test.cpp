// Port names as the list shows them, and finding a remembered port again, also under another device
// name, with the light watch that looks for it.
#include "serial/port_identity.h"
#include "serial/port_watch.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds the hardware id in the form the port list writes, with SER left out when the serial is
// empty. The fields go in PortInfo order: port, description, hardware id, product.
PortInfo usbPort(const std::string& path, const std::string& vidPid, const std::string& serial,
                 const std::string& description, const std::string& product) {
    std::string id = "USB VID:PID=" + vidPid;
    if (!serial.empty()) id += " SER=" + serial;
    id += " LOCATION=1-1:1.0";
    return PortInfo{path, description, id, product};
}

}  // namespace

// For USB ports the path comes first, then a name and the VID:PID in parentheses. A known chip is
// put before the product ("CH340" plus "USB Serial"), while the unknown 1209 board shows its
// description. Virtual controllers show their description with the path in parentheses, even when
// they carry a hardware id. A port whose description is only its tty name shows the path alone.
TEST(PortDisplayName, NamesThePathTheAdapterAndItsUsbIdentity) {
    const struct {
        PortInfo port;
        const char* expected;
    } cases[] = {
        {usbPort("/dev/ttyUSB0", "1A86:7523", "", "USB Serial", "USB Serial"), "/dev/ttyUSB0 - CH340 USB Serial (1A86:7523)"},
        {usbPort("/dev/ttyACM0", "2341:0043", "7583", "Arduino (www.arduino.cc) Uno", "Uno"),
         "/dev/ttyACM0 - Arduino Uno (2341:0043)"},
        {usbPort("/dev/ttyUSB1", "0403:6001", "A50285BI", "FTDI FT232R USB UART", "FT232R USB UART"),
         "/dev/ttyUSB1 - FTDI FT232R USB UART (0403:6001)"},
        {usbPort("/dev/ttyACM1", "1209:ABCD", "", "Maker Board", "Board"), "/dev/ttyACM1 - Maker Board (1209:ABCD)"},
        {PortInfo{"/dev/pts/3", "Virtual GRBL controller", "", ""}, "Virtual GRBL controller (/dev/pts/3)"},
        {PortInfo{"/dev/pts/4", "Virtual GRBL controller", "USB VID:PID=1A86:7523 SER=V1", ""},
         "Virtual GRBL controller (/dev/pts/4)"},
        {PortInfo{"/dev/ttyS0", "ttyS0", "", ""}, "/dev/ttyS0"},
    };
    for (const auto& c : cases) EXPECT_EQ(portDisplayName(c.port), c.expected);
}

// The result is an index into ports, or -1. A remembered serial number is matched anywhere, and
// when it is missing nothing else is accepted, even a same-kind board on the old path. Without a
// serial, the same path with the same VID:PID wins; otherwise the one port of that VID:PID is
// taken, but only if it is the only one. Without any USB identity only the path counts.
TEST(FindRememberedPort, BySerialNumberAnywhereElseByPathOrTheOnlyAdapterOfItsKind) {
    const PortInfo ch340a = usbPort("/dev/ttyUSB0", "1A86:7523", "", "", "USB Serial");
    const PortInfo ch340b = usbPort("/dev/ttyUSB1", "1A86:7523", "", "", "USB Serial");
    const PortInfo uno = usbPort("/dev/ttyACM1", "2341:0043", "7583", "", "Uno");
    const PortInfo otherUno = usbPort("/dev/ttyACM0", "2341:0043", "9999", "", "Uno");
    const PortInfo pts = PortInfo{"/dev/pts/3", "Virtual GRBL controller", "", ""};
    const struct {
        const char* what;
        PortIdentity remembered;
        std::vector<PortInfo> ports;
        int expected;
    } cases[] = {
        {"serial number under another name", {"/dev/ttyACM0", "2341:0043", "7583"}, {otherUno, uno}, 1},
        {"serial number gone, another board on its path", {"/dev/ttyACM0", "2341:0043", "7583"}, {otherUno}, -1},
        {"no serial: same path", {"/dev/ttyUSB1", "1A86:7523", ""}, {ch340a, ch340b}, 1},
        {"no serial: the only one of its kind, renamed", {"/dev/ttyUSB3", "1A86:7523", ""}, {ch340a, uno}, 0},
        {"no serial: two of its kind, neither on its path", {"/dev/ttyUSB3", "1A86:7523", ""}, {ch340a, ch340b}, -1},
        {"no serial: another kind on its path", {"/dev/ttyUSB0", "0403:6001", ""}, {ch340a}, -1},
        {"no USB identity: its path only", {"/dev/pts/3", "", ""}, {ch340a, pts}, 1},
        {"no USB identity, path gone", {"/dev/pts/9", "", ""}, {ch340a, pts}, -1},
        {"nothing remembered", {"", "", ""}, {pts}, -1},
    };
    // The case text is printed on failure to show which rule broke.
    for (const auto& c : cases) EXPECT_EQ(findRememberedPort(c.remembered, c.ports), c.expected) << c.what;
}

// PortWatch takes a lister and an interval. remember builds the identity from a listing, and look
// returns the remembered port's current path, or "" while it is absent.
TEST(PortWatch, RemembersTheIdentityAndLooksLightlyForItsReturn) {
    std::vector<PortInfo> present = {usbPort("/dev/ttyUSB0", "1A86:7523", "", "", "USB Serial")};
    int readings = 0;
    PortWatch watch([&] {
        ++readings;
        return present;
    }, 1000ms);
    watch.remember("/dev/ttyUSB0");
    // The hardware id has no SER, so the serial field stays empty.
    EXPECT_EQ(watch.remembered(), (PortIdentity{"/dev/ttyUSB0", "1A86:7523", ""}));

    const auto t0 = std::chrono::steady_clock::now();
    present.clear();  // the cable is pulled
    EXPECT_EQ(watch.look(t0), "");
    present = {usbPort("/dev/ttyUSB1", "1A86:7523", "", "", "USB Serial")};  // back under another name
    readings = 0;
    // 500 ms is less than the 1000 ms interval, so the lister is not called and the returned
    // adapter is not yet seen.
    EXPECT_EQ(watch.look(t0 + 500ms), "") << "not read again within the interval";
    EXPECT_EQ(readings, 0);
    // Exactly one interval after t0 the ports are read again. The adapter is found under its new
    // name as the only CH340.
    EXPECT_EQ(watch.look(t0 + 1000ms), "/dev/ttyUSB1");
    EXPECT_EQ(readings, 1);

    // A port that is not in the listing gets an identity of its path alone.
    watch.remember("/dev/pts/9");  // not listed: remembered by its path alone
    EXPECT_EQ(watch.remembered(), (PortIdentity{"/dev/pts/9", "", ""}));
    // /dev/pts/9 is not among the present ports, so there is nothing to return.
    EXPECT_EQ(watch.look(t0 + 1100ms), "");

    readings = 0;
    // readings stays 0 across remember and look, so a network address is returned as remembered
    // without calling the lister at all.
    watch.remember("192.168.1.20:23");  // a network controller is offered again without listing ports
    EXPECT_EQ(watch.look(t0 + 1200ms), "192.168.1.20:23");
    EXPECT_EQ(readings, 0);
}
