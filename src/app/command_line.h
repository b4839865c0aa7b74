// The program's command line: what a start asks for (a port to connect, a file to open, help, version).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    std::optional<std::string> connectPort;  // --connect PORT: a device path or a virtual controller's name
    std::optional<std::string> programFile;  // FILE, as given
    bool newWindow = false;                  // --new-window: never hand FILE to a running window
    std::string error;                       // with UsageError: what was wrong, without the usage text
};

// Reads the arguments after the program name. "--" ends the options; "--connect=PORT" is the same as
// "--connect PORT". Help and version win over everything else on the line.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string commandLineUsage();
// The text --version prints: the name and the build's version, one line.
std::string versionLine();
