// Recognising adapters by hardware id, and text that looks like a wrong baud rate.
#include "serial/port_classification.h"

#include <gtest/gtest.h>

// Both "VID:PID=" text and the backslash "VID_" form are recognised by vendor id alone, since 5523
// is also named CH340. The SER=1A86 case shows a vendor id is found anywhere in the text. The
// lowercase "1a86" case shows the match is case-sensitive. 067B is not a known vendor, and empty
// text is unknown.
TEST(PortClassification, KnownVendorsAndTheirChipNames) {
    const struct {
        const char* hardwareId;
        bool known;
        const char* chip;
    } cases[] = {
        {"USB VID:PID=1A86:7523 LOCATION=1-1:1.0", true, "CH340"},
        {"USB VID:PID=1A86:5523", true, "CH340"},
        {"USB VID:PID=10C4:EA60 SER=0001 LOCATION=3-2:1.0", true, "CP2102"},
        {"USB VID:PID=0403:6001 SER=A50285BI", true, "FTDI"},
        {"USB VID:PID=2341:0043 SER=75833353035351F0E1B1", true, "Arduino"},
        {"USB\\VID_1A86&PID_7523&REV_0264", true, "CH340"},
        // The table order decides when several vendors appear.
        {"USB VID:PID=0403:6001 SER=1A86", true, "CH340"},
        {"USB VID:PID=067B:2303", false, "Unknown"},
        {"USB VID:PID=1a86:7523", false, "Unknown"},
        {"", false, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hardwareId);
        EXPECT_EQ(isKnownUsbSerial(c.hardwareId), c.known);
        EXPECT_EQ(chipName(c.hardwareId), c.chip);
    }
}

// The share of odd bytes must be strictly above 30 percent: 4 of 10 is garbled, 3 of 10 is not. CR
// and LF in the Grbl banner do not count as odd, while tabs, NULs and high bytes do. Empty text is
// never garbled.
TEST(PortClassification, GarbledMeansMoreThanThirtyPercentOddBytes) {
    const struct {
        std::string text;
        bool garbled;
    } cases[] = {
        {"", false},
        {"Grbl 1.1h ['$' for help]\r\n", false},
        {"ok\r\n", false},
        {std::string("abcdefg\x01\x02\x03", 10), false},  // exactly 30%
        {std::string("abcdef\x01\x02\x03\x04", 10), true},
        {std::string("\0\0\0", 3), true},
        {"\xfe\xf8\x80\xfe\xf8", true},
        {"a\tb\tc", true},  // tabs are odd bytes too: 2 of 5
    };
    for (const auto& c : cases) {
        // PrintToString shows control bytes escaped in the trace instead of raw.
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(looksGarbled(c.text), c.garbled);
    }
}
