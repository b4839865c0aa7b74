/*
 * Runs parseCommandLine over a table of argument lists, each with the expected action and either
 * the port, file and new-window flag or a piece of the error message. It also checks the version
 * line and the usage text.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// Cases with UsageError are checked only against errorPart. The port, file and newWindow fields
// count only for the other actions.
struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::optional<std::string> port;
    std::optional<std::string> file;
    bool newWindow;
    std::string errorPart;  // with UsageError: a piece of the message
};

}  // namespace

// Each case is one argument list, with no program name in front.
TEST(CommandLine, ReadsEachForm) {
    const std::vector<Case> cases = {
        {{}, Action::Run, std::nullopt, std::nullopt, false, ""},
        {{"part.nc"}, Action::Run, std::nullopt, "part.nc", false, ""},
        {{"--connect", "/dev/ttyUSB0", "part.nc"}, Action::Run, "/dev/ttyUSB0", "part.nc", false, ""},
        {{"part.nc", "--connect=virtual-grbl-42"}, Action::Run, "virtual-grbl-42", "part.nc", false, ""},
        {{"--new-window", "a b.gcode"}, Action::Run, std::nullopt, "a b.gcode", true, ""},
        // After "--" a name that starts with a dash is a file, and "-" alone is a file too.
        {{"--", "--odd-name.nc"}, Action::Run, std::nullopt, "--odd-name.nc", false, ""},
        {{"-"}, Action::Run, std::nullopt, "-", false, ""},
        // The port after --connect is taken as it is, even when it looks like an option.
        {{"--connect", "--help"}, Action::Run, "--help", std::nullopt, false, ""},
        {{"--help"}, Action::ShowHelp, std::nullopt, std::nullopt, false, ""},
        {{"-h", "--bogus"}, Action::ShowHelp, std::nullopt, std::nullopt, false, ""},
        {{"--version", "x.nc"}, Action::ShowVersion, std::nullopt, "x.nc", false, ""},
        {{"--help", "--version"}, Action::ShowHelp, std::nullopt, std::nullopt, false, ""},
        {{"--bogus"}, Action::UsageError, std::nullopt, std::nullopt, false, "unknown option: --bogus"},
        {{"-x", "part.nc"}, Action::UsageError, std::nullopt, std::nullopt, false, "unknown option: -x"},
        {{"--connect"}, Action::UsageError, std::nullopt, std::nullopt, false, "--connect needs a port"},
        {{"--connect="}, Action::UsageError, std::nullopt, std::nullopt, false, "empty"},
        {{"--connect", "a", "--connect", "b"}, Action::UsageError, std::nullopt, std::nullopt, false, "twice"},
        {{"a.nc", "b.nc"}, Action::UsageError, std::nullopt, std::nullopt, false, "only one file"},
        {{""}, Action::UsageError, std::nullopt, std::nullopt, false, "empty file name"},
        {{"--connect-port", "x"}, Action::UsageError, std::nullopt, std::nullopt, false, "unknown option"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Wrapping each argument in brackets labels a failure with its case and makes an empty
        // argument show as [].
        for (const std::string& argument : c.arguments) shown += "[" + argument + "] ";
        SCOPED_TRACE(shown);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        if (c.action == Action::UsageError) {
            // Error messages are matched by substring, so their wording can change around the
            // expected piece.
            EXPECT_NE(line.error.find(c.errorPart), std::string::npos) << line.error;
            continue;
        }
        EXPECT_EQ(line.connectPort, c.port);
        EXPECT_EQ(line.programFile, c.file);
        EXPECT_EQ(line.newWindow, c.newWindow);
    }
}

TEST(CommandLine, VersionIsTheBuildsVersion) {
    // The version line is the program name, a space, the build's version macro and a newline.
    EXPECT_EQ(versionLine(), std::string("brovane-control ") + BROVANE_VERSION + "\n");
    EXPECT_NE(commandLineUsage().find("--connect PORT"), std::string::npos);
}
