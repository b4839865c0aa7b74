// What the connection diagnosis concludes from what it saw: a controller's answer to the handshake,
// and the texts for a port that would not open.
#pragma once

#include <string>
#include <vector>

// The controller's start-up banner: the text holds "Grbl" or "GRBL".
bool bannerReceived(const std::string& received);
// An answer to the status query or to the wake-up: a status report ("<") or "ok".
bool answerReceived(const std::string& received);

// "GRBL", or when the text holds "Grbl " the banner from there up to its line end or its help hint
// (" ['$' for help]"), at most 20 characters and without a carriage return.
std::string controllerIdentity(const std::string& received);

// Why a port did not open, from the system's error code of the failed open.
enum class PortOpenProblem {
    InUse,         // another program (or connection) holds it; also any cause we cannot tell
    NoPermission,  // the user may not open the device
    CannotOpen,    // the device is gone or is not a serial port
};
PortOpenProblem classifyPortOpenError(int errorNumber);

// The texts of a failed step 3, in the current language.
struct PortOpenVerdict {
    std::string stepDetail;
    std::string summary;
};
// `holders` names the programs that hold the port; they are named in the summary of InUse. With
// `accessRuleInstalled`, the advice for NoPermission starts from the packaged access rule.
PortOpenVerdict portOpenVerdict(PortOpenProblem problem, const std::string& port, const std::vector<std::string>& holders,
                                bool accessRuleInstalled = false);

// The name of the udev rule the package installs to give the user at the seat the USB-serial adapters.
inline constexpr const char* kAccessRuleName = "70-brovane-control.rules";
// Whether that rule is under `systemRoot` in /usr/lib/udev/rules.d, /lib/udev/rules.d or
// /etc/udev/rules.d (where an administrator may have copied it).
bool accessRuleInstalled(const std::string& systemRoot = "/");
