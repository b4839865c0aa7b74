// Helpers shared by the client tests: a fast worker pace and the console without its timestamps.
#pragma once

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "grbl/cnc_controller.h"

namespace testsupport {

// A quick worker cycle and status poll, so that tests wait milliseconds instead of fifths of a second.
inline WorkerTiming fastTiming() {
    return WorkerTiming{std::chrono::milliseconds(0), std::chrono::milliseconds(20), std::chrono::milliseconds(5)};
}

// The console entries with their "[HH:MM:SS] " stamp removed.
inline std::vector<std::string> consoleMessages(const CncController& client) {
    std::vector<std::string> messages;
    for (const std::string& entry : client.copyConsole()) messages.push_back(entry.size() > 11 ? entry.substr(11) : entry);
    return messages;
}

inline bool consoleHas(const CncController& client, const std::string& message) {
    const std::vector<std::string> messages = consoleMessages(client);
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// Prints the console's last `count` lines: what a test shows when a wait on the client ran out.
inline void printConsoleTail(const CncController& client, std::size_t count = 30) {
    const std::vector<std::string> messages = consoleMessages(client);
    for (std::size_t i = messages.size() > count ? messages.size() - count : 0; i < messages.size(); ++i) {
        std::printf("%s\n", messages[i].c_str());
    }
}

// The controller's greeting has reached the console since the client's last reset byte (a status report
// made before the reset may arrive after it and show a state the reset already ended).
inline bool greetedSinceReset(const CncController& client) {
    const std::vector<std::string> messages = consoleMessages(client);
    const auto reset = std::find(messages.rbegin(), messages.rend(), ">> Ctrl+X");
    return reset != messages.rend() &&
           std::any_of(messages.rbegin(), reset, [](const std::string& m) { return m.rfind("<< Grbl ", 0) == 0; });
}

// The "$$" the client sends for itself once the machine is first idle has been answered.
inline bool settingsReadQuietly(const CncController& client) {
    std::lock_guard<std::mutex> lock(client.stateMutex);
    return client.quietSettingsRead == CncController::QuietSettingsRead::Answered;
}

// Connected and idle with the build information and the client's own "$$" answered. Both go out as
// soon as the machine is first idle; a command issued while one is in flight would be refused.
inline bool readyAfterConnecting(const CncController& client) {
    return client.isReadyIdle() && client.getFirmwareInfo().optionsSeen && settingsReadQuietly(client);
}

// A move of 120 bytes with its line end that the controller still takes whole: sixty characters with a
// blank between each (GRBL drops blanks, so its line buffer holds the sixty). With a 128-byte receive
// buffer it fits only once at most 7 bytes are in flight. A long comment would not do: comments are
// dropped before sending.
inline std::string spacedOutMove(const std::string& start) {
    const std::string characters = start + std::string(60 - start.size(), '0');
    std::string line;
    for (char c : characters) {
        if (!line.empty()) line += ' ';
        line += c;
    }
    return line;
}

inline std::vector<ProgramLine> makeProgram(const std::vector<std::string>& texts) {
    std::vector<ProgramLine> lines;
    for (const std::string& text : texts) {
        ProgramLine line;
        line.number = static_cast<int>(lines.size()) + 1;
        line.text = text;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace testsupport
