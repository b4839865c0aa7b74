// brovane-virtual-grbl: a GRBL look-alike on a pseudo-terminal, registered so the program's port list shows
// it, or on a TCP port as a network board.
#include "port_registration.h"
#include "virtual_grbl.h"

#include "serial/virtual_port_registry.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Printed to stdout by --help and to stderr after each usage error, so the option names and
// defaults here are what users read.
const char* kUsage =
    "Usage: brovane-virtual-grbl [options]\n"
    "A virtual GRBL 1.1h controller on a pseudo-terminal. It prints its device path and registers it\n"
    "so that Brovane Control lists it as \"Virtual GRBL controller\". Stop it with Ctrl+C.\n"
    "\n"
    "  --time-scale X        simulated seconds per real second (default 1; 50 runs jobs 50 times faster)\n"
    "  --plate-height Z      machine Z of the probe plate's top (default -20: 20 mm below the\n"
    "                        power-up position)\n"
    "  --no-plate            no probe plate: every probe misses\n"
    "  --tool-sensor X,Y,Z   a tool length sensor 10 mm across at machine X, Y with its top at Z\n"
    "  --surface TX,TY,W     tilt and twist the plate: its top rises TX mm per 100 mm of X, TY mm per\n"
    "                        100 mm of Y, and W mm more at the corner of a 100 mm square (W*X*Y/10000)\n"
    "  --surface-hole X,Y,R  a round hole of radius R through the plate at machine X, Y\n"
    "  --box X,Y,SX,SY,Z     a box on the table: lowest corner at machine X, Y, size SX by SY, top at Z\n"
    "  --tool-diameter D     the probing tool's diameter: its side touches the walls of the hole and box\n"
    "  --tool-length T=L     tool T is L mm longer than tool 0 (repeatable); the tool in the spindle\n"
    "                        is the one of the last T word, so a longer one touches higher\n"
    "  --baud-pacing on|off  pace both directions like a 115200 baud line (default on), or instant\n"
    "  --baud-rate N         the controller's line speed (default 115200); clients at another speed\n"
    "                        get noise, as from a real board\n"
    "  --boot-delay MS       milliseconds from opening the port to the welcome line (default 1000)\n"
    "  --profile grbl|router start with GRBL 1.1h's default settings (default) or a typical desktop\n"
    "                        router's (800 steps/mm, 2000 mm/min and 100 mm/s^2 on X and Y)\n"
    "  --setting N=V         start with setting $N at V (repeatable), e.g. --setting 22=1\n"
    "  --no-variable-spindle build without the variable spindle option: no \"V\" in \"$I\", \"F:\" in reports\n"
    "  --build-options LIST  features compiled in: M (M7 mist coolant), R (M56 parking override);\n"
    "                        without them those commands are answered error:20\n"
    "  --record FILE         keep every line received and write them to FILE when stopped\n"
    "  --firmware grbl|grblhal|fluidnc\n"
    "                        the family it plays: welcome line, \"$I\" lines and receive buffer size\n"
    "                        (GRBL 1.1h: 128 bytes, default; grblHAL 1.1f: 1024; FluidNC 3.7: 256)\n"
    "  --rx-buffer N         report and enforce a receive buffer of N bytes instead of the family's\n"
    "  --tcp PORT            serve a TCP port (a network board's raw stream) instead of a pseudo-\n"
    "                        terminal: no reset when a client connects, no baud pacing\n"
    "  --listen ADDR         the numeric address the TCP port listens on (default 127.0.0.1)\n"
    "  --latency-ms N        simulated one-way link delay in milliseconds, each way (default 0)\n"
    "  --usb-identity V:P[:S] announce a USB identity in the registration (vendor and product as four hex\n"
    "                        digits each, an optional serial number of letters and digits), e.g.\n"
    "                        1A86:7523:A1B2, so the program finds the controller again under another device\n"
    "  --help                show this text\n";

// Exit status 2 sets bad arguments apart from a failure to start (1) and a normal stop (0).
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "brovane-virtual-grbl: %s\n\n%s", message.c_str(), kUsage);
    std::exit(2);
}

// The whole text must be a number: end == text rejects an empty value and *end != '\0' rejects
// trailing text such as "5mm".
double parseNumber(const std::string& option, const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0') usageError(option + " needs a number, not \"" + text + "\"");
    return value;
}

// `count` numbers separated by commas; exits with the usage naming `form` for anything else.
std::vector<double> parseList(const std::string& option, const char* text, std::size_t count, const char* form) {
    // The loop stops at the first part that is empty, has trailing text or is not finite, and the
    // count check after it then rejects the list. "1,2" for three values gives two values and one
    // comma, so it fails; "1,2,3," stops on the empty part after the last comma and fails on three
    // commas.
    std::vector<double> values;
    const std::string list = text;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // When no comma is left, npos as the length takes the rest of the text.
        const std::string part = list.substr(start, comma == std::string::npos ? comma : comma - start);
        char* end = nullptr;
        const double value = std::strtod(part.c_str(), &end);
        if (part.empty() || *end != '\0' || !std::isfinite(value)) break;
        values.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count || std::count(list.begin(), list.end(), ',') != static_cast<long>(count - 1))
        usageError(option + " takes " + form + ", not \"" + list + "\"");
    return values;
}

// "1a86:7523" or "1A86:7523:A1b2" with vendor and product in upper case; exits with the usage for anything else.
std::string parseUsbIdentity(const char* text) {
    // Only the first nine characters, "VVVV:PPPP", are upper-cased, so the serial keeps its case:
    // "1a86:7523:a1b2" becomes "1A86:7523:a1b2". Lower-case hex digits are therefore accepted.
    std::string identity = text;
    for (std::size_t i = 0; i < identity.size() && i < 9; ++i) {
        identity[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(identity[i])));
    }
    const auto hex = [](const std::string& part) {
        return part.size() == 4 && part.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    };
    const std::size_t first = identity.find(':');
    // A third colon stays inside the serial and fails the letters-and-digits check below.
    const std::size_t second = first == std::string::npos ? first : identity.find(':', first + 1);
    const std::string vendor = identity.substr(0, first);
    const std::string product =
        first == std::string::npos ? "" : identity.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    const std::string serial = second == std::string::npos ? "" : identity.substr(second + 1);
    // The serial may be left out, but when a second colon is present it must hold 1 to 64 letters
    // or digits, so "1A86:7523:" is rejected.
    const bool serialValid = second == std::string::npos ||
                             (!serial.empty() && serial.size() <= 64 &&
                              serial.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == std::string::npos);
    if (!hex(vendor) || !hex(product) || !serialValid) {
        usageError(std::string("--usb-identity takes VVVV:PPPP[:SERIAL], not \"") + text + "\"");
    }
    // The normalised form, not the text as typed, goes into the registration.
    return identity;
}

// What main needs besides the controller's own options.
struct ToolOptions {
    vgrbl::Options controller;
    std::string recordPath;   // --record: where the received lines go at the end
    std::string usbIdentity;  // --usb-identity: announced beside the registration
};

// Defaults are set before the loop, so options override them and a repeated option keeps its last
// value; --setting and --tool-length add entries instead. Every option other than the three
// value-less flags takes the next argument.
ToolOptions parseOptions(int argc, char** argv) {
    ToolOptions tool;
    vgrbl::Options& options = tool.controller;
    options.timeScale = 1.0;
    options.baudPacing = true;
    options.bootDelay = std::chrono::milliseconds(1000);
    options.keepRecord = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (option == "--no-plate") {
            options.plateTopZ.reset();
            continue;
        }
        if (option == "--no-variable-spindle") {
            options.variableSpindle = false;
            continue;
        }
        // Reached by every option that needs a value; an unknown option that is not last consumes
        // the next argument and then fails as unknown below.
        if (i + 1 >= argc) usageError("unknown option or missing value: " + option);
        const char* value = argv[++i];
        if (option == "--time-scale") {
            options.timeScale = parseNumber(option, value);
            // Written as !(x > 0) so that NaN is rejected as well as zero and negatives.
            if (!(options.timeScale > 0)) usageError("--time-scale must be above 0");
        } else if (option == "--plate-height") {
            options.plateTopZ = parseNumber(option, value);
        } else if (option == "--baud-pacing") {
            const std::string v = value;
            if (v != "on" && v != "off") usageError("--baud-pacing takes on or off");
            options.baudPacing = v == "on";
        } else if (option == "--baud-rate") {
            options.baudRate = static_cast<int>(parseNumber(option, value));
        } else if (option == "--boot-delay") {
            const double ms = parseNumber(option, value);
            if (ms < 0) usageError("--boot-delay cannot be negative");
            // Fractions of a millisecond are cut off: 1.9 becomes 1 ms.
            options.bootDelay = std::chrono::milliseconds(static_cast<long>(ms));
        } else if (option == "--profile") {
            const std::string v = value;
            if (v != "grbl" && v != "router") usageError("--profile takes grbl or router");
            options.profile = v == "grbl" ? vgrbl::Profile::Grbl : vgrbl::Profile::Router;
        } else if (option == "--build-options") {
            // The letters are case-sensitive and may repeat; an empty list turns nothing on.
            for (const char* c = value; *c != '\0'; ++c) {
                if (*c == 'M') options.buildOptions.mistCoolant = true;
                else if (*c == 'R') options.buildOptions.parkingOverride = true;
                else usageError(std::string("--build-options takes the letters M and R, not ") + *c);
            }
        } else if (option == "--firmware") {
            const std::string v = value;
            if (v == "grbl") options.firmware = vgrbl::Firmware::Grbl;
            else if (v == "grblhal") options.firmware = vgrbl::Firmware::GrblHal;
            else if (v == "fluidnc") options.firmware = vgrbl::Firmware::FluidNC;
            else usageError("--firmware takes grbl, grblhal or fluidnc");
        } else if (option == "--rx-buffer") {
            const double bytes = parseNumber(option, value);
            if (bytes < 16 || bytes > 65536) usageError("--rx-buffer takes 16 to 65536 bytes");
            options.receiveBufferBytes = static_cast<std::size_t>(bytes);
        } else if (option == "--tcp") {
            const double port = parseNumber(option, value);
            if (port < 1 || port > 65535) usageError("--tcp takes a port from 1 to 65535");
            options.tcpPort = static_cast<int>(port);
        } else if (option == "--listen") {
            options.listenAddress = value;
        } else if (option == "--latency-ms") {
            const double ms = parseNumber(option, value);
            if (ms < 0) usageError("--latency-ms cannot be negative");
            options.latency = std::chrono::milliseconds(static_cast<long>(ms));
        } else if (option == "--usb-identity") {
            tool.usbIdentity = parseUsbIdentity(value);
        } else if (option == "--tool-sensor") {
            // Splits on the first two commas only: "-10,-10,-60" gives X -10, Y -10 and top Z -60,
            // and any further comma lands in the Z part, where parseNumber rejects it.
            const std::string v = value;
            const std::size_t first = v.find(',');
            const std::size_t second = first == std::string::npos ? first : v.find(',', first + 1);
            if (second == std::string::npos) usageError("--tool-sensor takes X,Y,Z, e.g. -10,-10,-60");
            vgrbl::ToolSensor sensor;
            sensor.x = parseNumber(option, v.substr(0, first).c_str());
            sensor.y = parseNumber(option, v.substr(first + 1, second - first - 1).c_str());
            sensor.topZ = parseNumber(option, v.substr(second + 1).c_str());
            options.toolSensor = sensor;
        } else if (option == "--surface") {
            const std::vector<double> v = parseList(option, value, 3, "TX,TY,W, e.g. 0.5,-0.3,0.2");
            options.plateShape = vgrbl::PlateShape{v[0], v[1], v[2]};
        } else if (option == "--surface-hole") {
            const std::vector<double> v = parseList(option, value, 3, "X,Y,R, e.g. 30,20,4");
            // Also rejects NaN; a zero radius is refused.
            if (!(v[2] > 0)) usageError("--surface-hole needs a radius above 0");
            options.plateHole = vgrbl::RoundHole{v[0], v[1], v[2]};
        } else if (option == "--box") {
            const std::vector<double> v = parseList(option, value, 5, "X,Y,SX,SY,Z, e.g. 10,10,50,30,-40");
            // Width and depth must be positive; the X, Y and Z of the box may take any finite
            // value.
            if (!(v[2] > 0 && v[3] > 0)) usageError("--box needs a size above 0");
            options.box = vgrbl::WorkBox{v[0], v[1], v[2], v[3], v[4]};
        } else if (option == "--tool-diameter") {
            options.toolDiameter = parseNumber(option, value);
            if (!(options.toolDiameter >= 0)) usageError("--tool-diameter cannot be negative");
        } else if (option == "--tool-length") {
            // The tool number is parsed as a number and cut to an int: "2=12.5" makes tool 2 12.5
            // mm longer than tool 0, and a repeated tool number keeps the last length.
            const char* equals = std::strchr(value, '=');
            if (equals == nullptr) usageError("--tool-length takes T=L, e.g. 2=12.5");
            const std::string tool(value, equals);
            options.toolLengths[static_cast<int>(parseNumber(option, tool.c_str()))] = parseNumber(option, equals + 1);
        } else if (option == "--setting") {
            const char* equals = std::strchr(value, '=');
            if (equals == nullptr) usageError("--setting takes N=V, e.g. 22=1");
            const std::string id(value, equals);
            // Settings are appended in command-line order, repeats included, for the controller to
            // apply.
            options.settings.emplace_back(static_cast<int>(parseNumber(option, id.c_str())),
                                          parseNumber(option, equals + 1));
        } else if (option == "--record") {
            // The lines are written only at shutdown, by writeRecord.
            tool.recordPath = value;
            options.keepRecord = true;
        } else {
            usageError("unknown option: " + option);
        }
    }
    return tool;
}

// One line per received line, each ended by '\n'; a file that cannot be opened is reported but
// does not change the exit status.
void writeRecord(const std::string& path, const std::vector<std::string>& lines) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "brovane-virtual-grbl: cannot write %s\n", path.c_str());
        return;
    }
    for (const std::string& line : lines) std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    const ToolOptions tool = parseOptions(argc, argv);
    const vgrbl::Options& options = tool.controller;

    // Block the stop signals in every thread and wait for them here, so the registration is always undone.
    sigset_t stopSignals;
    // The mask is set before the controller exists, so every thread it starts inherits it and the
    // three signals reach only the sigwait below.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<vgrbl::VirtualGrbl> controller;
    try {
        // An invalid_argument from the controller is treated as a bad option, with the usage and
        // status 2; any other exception ends the program with status 1.
        controller = std::make_unique<vgrbl::VirtualGrbl>(options);
    } catch (const std::invalid_argument& e) {
        usageError(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brovane-virtual-grbl: cannot start: %s\n", e.what());
        return 1;
    }

    std::unique_ptr<vgrbl::PortRegistration> registration;
    // Registration only applies to the pseudo-terminal, as a negative tcpPort means no TCP server;
    // a failed registration is reported but the controller keeps running.
    if (options.tcpPort < 0) try {
        registration = std::make_unique<vgrbl::PortRegistration>(virtualPortRegistryDirectory(),
                                                                 controller->devicePath(), tool.usbIdentity);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brovane-virtual-grbl: not registered in the port list: %s\n", e.what());
    }

    const char* family = options.firmware == vgrbl::Firmware::GrblHal   ? "grblHAL 1.1f"
                         : options.firmware == vgrbl::Firmware::FluidNC ? "FluidNC 3.7"
                                                                        : "GRBL 1.1h";
    std::printf("Virtual %s controller on %s\n", family, controller->devicePath().c_str());
    if (registration) std::printf("Registered as %s\n", registration->linkPath().c_str());
    std::printf("Press Ctrl+C to stop.\n");
    // Flushed so that a program reading this output through a pipe sees the device path before
    // main blocks.
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT, SIGTERM or SIGHUP arrives.
    sigwait(&stopSignals, &received);
    // The registration goes first, so the port list stops showing the device before anything else
    // shuts down; the record is read from the controller before it is destroyed.
    registration.reset();
    if (!tool.recordPath.empty()) writeRecord(tool.recordPath, controller->receivedLines());
    controller.reset();
    return 0;
}
