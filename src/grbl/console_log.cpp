// The console: timestamped lines the program wrote (">> ") and everything else ("<< "), at most 1000.
#include "grbl/cnc_controller.h"

#include <algorithm>

#include <ctime>

// Builds "[HH:MM:SS] " plus the marker and message, appends it, then drops entries from the front
// until at most kConsoleMaxEntries remain, so the oldest lines go first.
static void appendEntry(std::deque<ConsoleEntry>& console, const char* marker, const std::string& message,
                        ConsoleKind kind) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // strftime returns 0 when the stamp does not fit or fails; the stamp is then emptied so the
    // entry is still appended, just without a time.
    if (std::strftime(stamp, sizeof(stamp), "[%H:%M:%S] ", &local) == 0) stamp[0] = '\0';
    console.push_back(ConsoleEntry{std::string(stamp) + marker + message, kind});
    while (console.size() > kConsoleMaxEntries) console.pop_front();
}

bool isControllerFault(const std::string& text) {
    // Only the last line counts: for "[GC:G0 G54]\nerror:20" the search starts just after the line
    // feed and finds "error:".
    const std::size_t lastLine = text.rfind('\n');
    const std::size_t start = lastLine == std::string::npos ? 0 : lastLine + 1;
    // start never passes the text's end, so compare is safe on short texts and simply reports a
    // mismatch.
    return text.compare(start, 6, "error:") == 0 || text.compare(start, 6, "ALARM:") == 0;
}

void CncController::logSent(const std::string& text) { appendEntry(console, ">> ", text, ConsoleKind::Sent); }

void CncController::logReceived(const std::string& text) {
    // A received answer is coloured as an error only when isControllerFault finds "error:" or
    // "ALARM:" on its last line.
    appendEntry(console, "<< ", text, isControllerFault(text) ? ConsoleKind::Error : ConsoleKind::Received);
}

// Program-side errors keep the "<< " marker but are always marked Error, whatever their text.
void CncController::logError(const std::string& text) { appendEntry(console, "<< ", text, ConsoleKind::Error); }

std::vector<std::string> CncController::copyConsole() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    std::vector<std::string> lines;
    lines.reserve(console.size());
    for (const ConsoleEntry& entry : console) lines.push_back(entry.text);
    return lines;
}

int CncController::consoleSize() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return static_cast<int>(console.size());
}

std::vector<ConsoleEntry> CncController::copyConsoleEntries(int first, int count) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    const int size = static_cast<int>(console.size());
    // Both ends are clamped into the deque: with 10 entries, first 8 and count 5 give entries 8
    // and 9; a negative count gives none.
    const int begin = std::clamp(first, 0, size);
    const int end = std::clamp(first + std::max(count, 0), begin, size);
    return std::vector<ConsoleEntry>(console.begin() + begin, console.begin() + end);
}

std::vector<std::string> CncController::copyConsole(int first, int count) const {
    std::vector<std::string> lines;
    // copyConsoleEntries takes the lock and returns its own copy, so the texts can be moved out of
    // it.
    for (ConsoleEntry& entry : copyConsoleEntries(first, count)) lines.push_back(std::move(entry.text));
    return lines;
}

void CncController::clearConsole() {
    std::lock_guard<std::mutex> lock(stateMutex);
    console.clear();
}
