// The connection panel's choices: present port names, offered baud rates, both selections and the connect
// arguments.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// Application-wide values of the UI thread.
extern std::vector<std::string> portNames;  // present ports in enumeration order, then the recent network hosts
extern std::vector<std::string> portLabels;  // what the list shows for each (portDisplayName), same order
extern std::string preferredPort;            // the port used last: chosen whenever the selection is lost
extern int selectedPort;                    // index into portNames, -1 when nothing is selected
extern int selectedBaud;                    // index into baudRates
inline constexpr std::array<const char*, 3> baudRates = {"115200", "9600", "57600"};

// The `port` of every entry of listPorts, same order.
std::vector<std::string> enumeratePortNames();

// The first port that is not one of the computer's own (/dev/ttyS*, /dev/ttyAMA*, /dev/rfcomm*): an
// adapter, a virtual controller or a network host; 0 when all are; -1 for an empty list.
int likelyControllerPort(const std::vector<std::string>& names);

// The selection after the list changed from `oldNames` to `newNames`: `preferred` when it has just
// appeared; else with `keepSelection` the same name if it is still there; else `preferred` if listed;
// else with `keepSelection` and an earlier list the old index if still inside, else the likely
// controller port; -1 for an empty list.
int reselectPort(const std::vector<std::string>& oldNames, int oldIndex,
                 const std::vector<std::string>& newNames, bool keepSelection, const std::string& preferred = "");

// Replaces portNames and portLabels by a fresh enumeration followed by the recent network hosts (read
// from the data folder the first time) and updates selectedPort as reselectPort says (with preferredPort).
void refreshPortList(bool keepSelection);

// Refreshes the list and selects `port`, adding it at the end when the enumeration does not show it
// (a device path such as /dev/serial/by-id/..., or a device not plugged in yet).
void selectPortByName(const std::string& port);
// A network controller the user typed ("host:port", "[v6]:port"): on success it is remembered among
// the recent hosts (saved), listed and selected, and "" is returned; otherwise the translation key of
// the reason and nothing changes.
const char* addNetworkPort(const std::string& typed);
// Remembers a network address the client connected to (no change for a serial port).
void noteConnectedPort(const std::string& port);

struct ConnectArguments {
    std::string port;
    int baud = 0;
};

// What the connect action passes to connect; nothing when no port (or no baud rate) is selected.
std::optional<ConnectArguments> selectedConnectArguments();
