// How the virtual controller introduces itself, per firmware family: welcome line, build lines and the
// receive buffer size it reports and enforces. Only the protocol differs; the machine is the same.
#pragma once

#include <cstddef>
#include <string>

namespace vgrbl {

enum class Firmware { Grbl, GrblHal, FluidNC };

struct FirmwareProfile {
    std::string welcome;       // the greeting after a reset, without its line ends
    std::string version;       // the "[VER:" line's text, e.g. "1.1h.20190830:"
    std::string extraOptions;  // option letters after the variable spindle's "V"
    int plannerBlocks = 15;    // reported in "[OPT:"
    std::size_t receiveBuffer = 128;
    std::string afterOptions;  // further "$I" lines, each ending in "\r\n"
};

inline FirmwareProfile firmwareProfile(Firmware firmware) {
    switch (firmware) {
    case Firmware::GrblHal:
        return {"GrblHAL 1.1f ['$' or '$HELP' for help]", "1.1f.20230610:", "N", 35, 1024, "[FIRMWARE:grblHAL]\r\n"};
    case Firmware::FluidNC:
        return {"Grbl 3.7 [FluidNC v3.7.8 (noradio) '$' for help]", "3.7 FluidNC v3.7.8:", "", 15, 256, ""};
    case Firmware::Grbl: break;
    }
    return {"Grbl 1.1h ['$' for help]", "1.1h.20190830:", "", 15, 128, ""};
}

}  // namespace vgrbl
