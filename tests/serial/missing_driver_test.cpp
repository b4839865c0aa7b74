// Spotting a known USB-serial adapter that is plugged in but has no driver, over fake USB device trees.
#include "serial/missing_driver.h"

#include <gtest/gtest.h>

#include "app/i18n.h"
#include "fake_sysfs.h"
#include "support/scoped_env.h"

namespace {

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
    EXPECT_EQ(check(), formatMessage("diag.missing_driver", "CH340"));
    EXPECT_NE(check().find("CH340"), std::string::npos);
}

TEST_F(MissingDriverTest, BoundDriverOrUnknownDeviceGivesNothing) {
    EXPECT_EQ(check(), "");                                          // no USB devices at all
    sysfs.usbInterface(sysfs.usbDevice("usb1", "1d6b", "0002"), 0);  // a root hub, no driver in the fake
    sysfs.usbInterface(sysfs.usbDevice("1-3", "067b", "2303"), 0);   // an adapter we do not know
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
    } cases[] = {
        {"1a86", "7523", "CH340"}, {"1a86", "5523", "CH341"},       {"10c4", "ea60", "CP2102"},
        {"0403", "6001", "FT232"}, {"2341", "0043", "Arduino Uno"}, {"2341", "0042", "Arduino Mega"},
    };
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        testsupport::TempDir tree;
        testsupport::FakeSysfs fake(tree.path());
        fake.usbDevice("1-" + std::to_string(number++), c.vendor, c.product);
        EXPECT_EQ(findMissingDriver(fake.usbDevicesRoot()), formatMessage("diag.missing_driver", c.chip));
    }
}

TEST_F(MissingDriverTest, ContinuesPastAdaptersThatHaveTheirDriver) {
    sysfs.usbInterface(sysfs.usbDevice("1-1", "1a86", "7523"), 0, "ch341");
    sysfs.usbInterface(sysfs.usbDevice("1-2", "10c4", "ea60"), 0);
    EXPECT_EQ(check(), formatMessage("diag.missing_driver", "CP2102"));
}
