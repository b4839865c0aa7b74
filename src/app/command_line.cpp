/*
 * Turns the argument words into a CommandLine in one left-to-right pass that sets flags and keeps
 * only the first error. The action is then picked in order: help, then version, then a usage
 * error, else run. The help and version texts live here too.
 */
#include "app/command_line.h"

namespace {

// The result carries only the action and the message; anything parsed before the error is dropped.
CommandLine usageError(std::string message) {
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(message);
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    bool wantsHelp = false;
    bool wantsVersion = false;
    // Only the first problem is reported, so "--connect" given twice followed by an unknown option
    // reports whichever of the two came first.
    std::optional<std::string> firstError;
    const auto fail = [&](std::string message) {
        if (!firstError) firstError = std::move(message);
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            wantsHelp = true;
        } else if (!optionsEnded && argument == "--version") {
            wantsVersion = true;
        } else if (!optionsEnded && argument == "--new-window") {
            line.newWindow = true;
        } else if (!optionsEnded && (argument == "--connect" || argument.rfind("--connect=", 0) == 0)) {
            std::optional<std::string> port;
            if (argument == "--connect") {
                // The next word is taken even when it starts with a dash, so "--connect --help"
                // makes "--help" the port and does not ask for help.
                if (i + 1 < arguments.size()) port = arguments[++i];
            } else {
                port = argument.substr(std::string("--connect=").size());
            }
            // A trailing "--connect" with nothing after it leaves port unset, while "--connect="
            // gives an empty string, which the next branch refuses.
            if (!port) fail("--connect needs a port, e.g. --connect /dev/ttyUSB0");
            else if (port->empty()) fail("--connect needs a port, not an empty name");
            else if (line.connectPort) fail("--connect given twice");
            else line.connectPort = *port;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            fail("unknown option: " + argument);
        } else if (argument.empty()) {
            fail("an empty file name");
        } else if (line.programFile) {
            fail("only one file can be opened: " + *line.programFile + " and " + argument);
        } else {
            // Reached by every word after "--", even ones starting with a dash, and by a lone "-",
            // which the option test skips because its size is 1.
            line.programFile = argument;
        }
    }
    // Decided after the loop, so an error anywhere on the line still yields ShowHelp when --help
    // is present; with both flags, help wins.
    if (wantsHelp) line.action = CommandLine::Action::ShowHelp;
    else if (wantsVersion) line.action = CommandLine::Action::ShowVersion;
    else if (firstError) return usageError(*firstError);
    return line;
}

std::string commandLineUsage() {
    return "Usage: brovane-control [--connect PORT] [--new-window] [FILE]\n"
           "       brovane-control --version | --help\n"
           "A G-code sender for GRBL CNC routers, mills and laser engravers.\n"
           "\n"
           "  FILE            the G-code program to open once the window is up. When the program is\n"
           "                  already running, FILE opens in its window instead of a second one.\n"
           "  --connect PORT  connect to PORT once the window is up: a device path such as\n"
           "                  /dev/ttyUSB0 or /dev/serial/by-id/..., a device name such as ttyACM0, or\n"
           "                  the name of a running virtual controller (virtual-grbl-PID), or a\n"
           "                  network controller as host:port (192.168.1.20:23, [fd00::5]:23).\n"
           "                  A start with --connect always opens its own window.\n"
           "  --new-window    open a window of its own even when the program is already running\n"
           "  --version       print the version and exit\n"
           "  --help          print this text and exit\n";
}

std::string versionLine() { return std::string("brovane-control ") + BROVANE_VERSION + "\n"; }
