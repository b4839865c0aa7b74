// The console: timestamped lines the program wrote (">> ") and everything else ("<< "), at most 1000.
#include "grbl/cnc_controller.h"

#include <algorithm>

#include <ctime>

static void appendEntry(std::deque<std::string>& console, const char* marker, const std::string& message) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    if (std::strftime(stamp, sizeof(stamp), "[%H:%M:%S] ", &local) == 0) stamp[0] = '\0';
    console.push_back(std::string(stamp) + marker + message);
    while (console.size() > kConsoleMaxEntries) console.pop_front();
}

void CncController::logSent(const std::string& text) { appendEntry(console, ">> ", text); }

void CncController::logReceived(const std::string& text) { appendEntry(console, "<< ", text); }

std::vector<std::string> CncController::copyConsole() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return std::vector<std::string>(console.begin(), console.end());
}

int CncController::consoleSize() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return static_cast<int>(console.size());
}

std::vector<std::string> CncController::copyConsole(int first, int count) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    const int size = static_cast<int>(console.size());
    const int begin = std::clamp(first, 0, size);
    const int end = std::clamp(first + std::max(count, 0), begin, size);
    return std::vector<std::string>(console.begin() + begin, console.begin() + end);
}

void CncController::clearConsole() {
    std::lock_guard<std::mutex> lock(stateMutex);
    console.clear();
}
