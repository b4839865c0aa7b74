// The command line: the input's NUL-separated pieces as arguments. Every line gets one action, and a
// usage error always says what was wrong.
#include "app/command_line.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) arguments.push_back(current);
    const CommandLine line = parseCommandLine(arguments);
    if (line.action == CommandLine::Action::UsageError && line.error.empty()) std::abort();
    return 0;
}
