// Spotting a known USB-serial adapter that is plugged in but has no driver, over fake USB device trees.
#include "serial/missing_driver.h"

#include <gtest/gtest.h>

#include "app/i18n.h"
#include "fake_sysfs.h"
#include "support/scoped_env.h"

namespace {

std::string expectedMessage(const char* chip, const char* module) {
    return formatMessage("diag.missing_driver", chip) + "\n" +
           formatMessage("diag.driver_module", std::string("sudo modprobe ") + module);
}

class MissingDriverTest : public ::testing::Test {
protected:
    std::string check() const { return findMissingDriver(sysfs.usbDevicesRoot()); }

    testsupport::TempDir temp;
    testsupport::FakeSysfs sysfs{temp.path()};
};

}  // namespace

// The device itself always has the generic "usb" driver; what matters is its interfaces.
TEST_F(MissingDriverTest, Ch340WithoutBoundInterfaceIsReported) {
    sysfs.usbInterface(sysfs.usbDevice("1-1", "1a86", "7523"), 0);
    EXPECT_EQ(check(), expectedMessage("CH340", "ch341"));
    EXPECT_NE(check().find("CH340"), std::string::npos);
    EXPECT_NE(check().find("sudo modprobe ch341"), std::string::npos);
}

TEST_F(MissingDriverTest, BoundDriverOrUnknownDeviceGivesNothing) {
    EXPECT_EQ(check(), "");                                          // no USB devices at all
    sysfs.usbInterface(sysfs.usbDevice("usb1", "1d6b", "0002"), 0);  // a root hub, no driver in the fake
    sysfs.usbInterface(sysfs.usbDevice("1-3", "0bda", "8153"), 0);   // a network adapter
    EXPECT_EQ(check(), "");
    sysfs.usbInterface(sysfs.usbDevice("1-1", "1a86", "7523"), 0, "ch341");
    EXPECT_EQ(check(), "");
    // One bound interface is enough.
    std::filesystem::path uno = sysfs.usbDevice("1-2", "2341", "0043");
    sysfs.usbInterface(uno, 0, "cdc_acm");
    sysfs.usbInterface(uno, 1);
    EXPECT_EQ(check(), "");
}

TEST_F(MissingDriverTest, EveryKnownAdapterIsNamed) {
    const struct {
        const char* vendor;
        const char* product;
        const char* chip;
        const char* module;
    } cases[] = {
        {"1a86", "7523", "CH340", "ch341"},      {"1a86", "5523", "CH341", "ch341"},
        {"10c4", "ea60", "CP2102", "cp210x"},    {"0403", "6001", "FT232", "ftdi_sio"},
        {"2341", "0043", "Arduino Uno", "cdc_acm"}, {"2341", "0042", "Arduino Mega", "cdc_acm"},
        {"067b", "2303", "PL2303", "pl2303"},
    };
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        testsupport::TempDir tree;
        testsupport::FakeSysfs fake(tree.path());
        fake.usbDevice("1-" + std::to_string(number++), c.vendor, c.product);
        EXPECT_EQ(findMissingDriver(fake.usbDevicesRoot()), expectedMessage(c.chip, c.module));
    }
}

TEST_F(MissingDriverTest, ContinuesPastAdaptersThatHaveTheirDriver) {
    sysfs.usbInterface(sysfs.usbDevice("1-1", "1a86", "7523"), 0, "ch341");
    sysfs.usbInterface(sysfs.usbDevice("1-2", "10c4", "ea60"), 0);
    EXPECT_EQ(check(), expectedMessage("CP2102", "cp210x"));
}
