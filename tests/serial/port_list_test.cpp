// The port list over a fake sysfs tree and the virtual controller registry, and over this machine's own.
#include "serial/port_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "fake_sysfs.h"
#include "serial/port_classification.h"
#include "serial/virtual_port_registry.h"
#include "support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own fake sysfs and /dev under a temporary folder.
class PortListTest : public ::testing::Test {
protected:
    // A CH340 adapter as the usb-serial driver presents it: tty below the port device below the interface.
    void addCh340(const std::string& usbName, const std::string& ttyName) {
        // idVendor and idProduct feed the VID:PID, and product becomes both the product and the
        // description.
        fs::path usb = sysfs.usbDevice(usbName, "1a86", "7523");
        sysfs.attribute(usb, "product", "USB Serial");
        // The interface name, "1-1:1.0" for device "1-1", is what appears as LOCATION in the
        // hardware id.
        fs::path interface = sysfs.usbInterface(usb, 0, "ch341");
        fs::path port = interface / ttyName;
        fs::create_directories(port);
        // Callers create bus/usb-serial beforehand so this subsystem link points at an existing
        // folder.
        sysfs.link(port / "subsystem", fs::path(sysfs.sysRoot()) / "bus" / "usb-serial");
        // The tty sits below the port device, two levels below the USB device, so the ids have to
        // be found by climbing up from it.
        sysfs.tty(ttyName, port);
    }

    // The fake roots replace /sys and /dev, so only the fake tree is read.
    std::vector<PortInfo> list() const { return listHardwarePorts(sysfs.sysRoot(), sysfs.devRoot()); }

    testsupport::TempDir temp;
    testsupport::FakeSysfs sysfs{temp.path()};
};

// Keeps only the port paths, so a whole listing can be compared in one expectation.
std::vector<std::string> portsOf(const std::vector<PortInfo>& infos) {
    std::vector<std::string> ports;
    for (const PortInfo& info : infos) ports.push_back(info.port);
    return ports;
}

}  // namespace

// With no manufacturer the description equals the product. There is no serial attribute, so the
// hardware id is "USB VID:PID=1A86:7523 LOCATION=1-1:1.0", with the ids in upper case.
TEST_F(PortListTest, Ch340AdapterIsListedWithItsUsbIdentity) {
    fs::create_directories(fs::path(sysfs.sysRoot()) / "bus" / "usb-serial");
    addCh340("1-1", "ttyUSB0");

    std::vector<PortInfo> ports = list();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].port, sysfs.devRoot() + "/ttyUSB0");
    EXPECT_EQ(ports[0].description, "USB Serial");
    EXPECT_EQ(ports[0].product, "USB Serial");
    EXPECT_EQ(ports[0].hardwareId, "USB VID:PID=1A86:7523 LOCATION=1-1:1.0");
    EXPECT_TRUE(isKnownUsbSerial(ports[0].hardwareId));
    EXPECT_EQ(chipName(ports[0].hardwareId), "CH340");
}

// The tty hangs directly off the cdc_acm interface here. The description is the manufacturer and
// product joined by a space, and SER goes before LOCATION 1-2:1.0.
TEST_F(PortListTest, AcmBoardGivesManufacturerProductAndSerial) {
    fs::path usb = sysfs.usbDevice("1-2", "2341", "0043");
    sysfs.attribute(usb, "manufacturer", "Arduino (www.arduino.cc)");
    sysfs.attribute(usb, "product", "Uno");
    sysfs.attribute(usb, "serial", "75833353035351F0E1B1");
    sysfs.tty("ttyACM0", sysfs.usbInterface(usb, 0, "cdc_acm"));

    std::vector<PortInfo> ports = list();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].port, sysfs.devRoot() + "/ttyACM0");
    EXPECT_EQ(ports[0].description, "Arduino (www.arduino.cc) Uno");
    EXPECT_EQ(ports[0].hardwareId, "USB VID:PID=2341:0043 SER=75833353035351F0E1B1 LOCATION=1-2:1.0");
    EXPECT_EQ(chipName(ports[0].hardwareId), "Arduino");
}

// The order is by name with numbers compared as numbers: ttyUSB2 comes before ttyUSB10, and
// ttyAMA0 before ttyS0. The CH340 ports are added out of order so the sort is what puts them in
// line.
TEST_F(PortListTest, OnlyRealSerialPortsAreListedInNameOrder) {
    fs::create_directories(fs::path(sysfs.sysRoot()) / "bus" / "usb-serial");
    addCh340("1-4", "ttyUSB10");
    addCh340("1-1", "ttyUSB2");
    addCh340("1-3", "ttyUSB0");

    // A UART the firmware described (pnp) is a port; the 8250 driver's placeholder lines are not,
    // whether the tty hangs off the platform device directly or, on newer kernels, off serial-base
    // port devices below it; nor is a line whose type says no UART was found.
    sysfs.tty("ttyS0", sysfs.device("pnp0/00:00", "pnp"));
    // class/tty/ttyS0 is a link to the tty folder, so the type attribute lands beside the tty.
    // Type 4 keeps ttyS0 listed.
    sysfs.attribute(fs::path(sysfs.sysRoot()) / "class" / "tty" / "ttyS0", "type", "4");
    sysfs.tty("ttyS1", sysfs.device("platform/serial8250", "platform"));
    sysfs.device("platform/serial8250/serial8250:0", "serial-base");
    sysfs.tty("ttyS2", sysfs.device("platform/serial8250/serial8250:0/serial8250:0.2", "serial-base"));
    sysfs.tty("ttyS3", sysfs.device("pnp0/00:01", "pnp"));
    // Type 0 drops ttyS3 even though it is a pnp device like ttyS0.
    sysfs.attribute(fs::path(sysfs.sysRoot()) / "class" / "tty" / "ttyS3", "type", "0");
    // ttyAMA0 has no type attribute and is still listed, on its amba subsystem.
    sysfs.tty("ttyAMA0", sysfs.device("platform/fe201000.serial", "amba"));

    // Virtual consoles and a port whose /dev node is missing are left out.
    sysfs.tty("tty1", sysfs.device("virtual/tty/tty1"));
    // withNode false leaves /dev/ttyUSB7 missing, so this tty is not listed.
    sysfs.tty("ttyUSB7", sysfs.device("pci0000:00/elsewhere"), false);

    const std::string dev = sysfs.devRoot();
    EXPECT_EQ(portsOf(list()), (std::vector<std::string>{dev + "/ttyAMA0", dev + "/ttyS0", dev + "/ttyUSB0",
                                                         dev + "/ttyUSB2", dev + "/ttyUSB10"}));
    // A port without USB identity is described by its tty name and has an empty hardware id.
    EXPECT_EQ(list()[1].description, "ttyS0");
    EXPECT_EQ(list()[1].hardwareId, "");
}

// Missing roots give empty lists rather than throwing.
TEST_F(PortListTest, MissingTreeGivesNoPorts) {
    EXPECT_TRUE(listHardwarePorts(temp.file("nothing"), temp.file("nodev")).empty());
    EXPECT_TRUE(listVirtualPorts(temp.file("no-registry")).empty());
}

// XDG_RUNTIME_DIR points the registry into the temporary folder. Registrations are listed after
// the hardware ports, in name order with numbers compared as numbers, so vgrbl-3 comes before
// vgrbl-12 although it was created second. A link whose target is gone and a plain file are
// skipped. The identity file next to vgrbl-12 supplies its hardware id and is not listed itself.
TEST_F(PortListTest, RegisteredVirtualControllersFollowTheHardwarePorts) {
    fs::create_directories(fs::path(sysfs.sysRoot()) / "bus" / "usb-serial");
    addCh340("1-1", "ttyUSB0");
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.file("run"));
    const fs::path registry = virtualPortRegistryDirectory();
    fs::create_directories(registry);
    const std::string first = temp.file("pts-3"), second = temp.file("pts-12");
    std::ofstream(first).flush();
    std::ofstream(second).flush();
    fs::create_symlink(second, registry / "vgrbl-12");
    fs::create_symlink(first, registry / "vgrbl-3");
    fs::create_symlink(temp.file("pts-gone"), registry / "vgrbl-7");  // its controller has ended
    std::ofstream(registry / "notes.txt") << "not a registration\n";
    std::ofstream(registry / ("vgrbl-12" + std::string(kVirtualPortIdentitySuffix))) << "USB VID:PID=1A86:7523 SER=V12\n";

    // listPorts takes the hardware ports from the fake roots and adds the registry found through
    // XDG_RUNTIME_DIR.
    std::vector<PortInfo> ports = listPorts(sysfs.sysRoot(), sysfs.devRoot());
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].port, sysfs.devRoot() + "/ttyUSB0");
    EXPECT_EQ(ports[1].port, first);
    EXPECT_EQ(ports[2].port, second);
    for (int i : {1, 2}) EXPECT_EQ(ports[i].description, "Virtual GRBL controller");
    EXPECT_EQ(ports[1].hardwareId, "");
    EXPECT_EQ(ports[2].hardwareId, "USB VID:PID=1A86:7523 SER=V12") << "the identity it announces";
}

// The real /sys and /dev are read, with the runtime folder pointed at an empty temporary one so no
// registered controllers are added. Listing must take under a second, and every entry must be an
// existing path under /dev with a non-empty description.
TEST(PortListOnThisMachine, RealTreeIsListedQuicklyWithoutErrors) {
    testsupport::TempDir temp;
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
    const auto start = std::chrono::steady_clock::now();
    std::vector<PortInfo> ports;
    EXPECT_NO_THROW(ports = listPorts());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    for (const PortInfo& info : ports) {
        // rfind at position 0 returning 0 means the path starts with "/dev/".
        EXPECT_EQ(info.port.rfind("/dev/", 0), 0u) << info.port;
        EXPECT_TRUE(fs::exists(info.port)) << info.port;
        EXPECT_FALSE(info.description.empty()) << info.port;
    }
}
