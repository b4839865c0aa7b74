// The MDI line's state, trimming, the history file hooks and submitting a command.
#include "machine/mdi_input.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/data_directory.h"
#include "grbl/cnc_controller.h"

// One static instance per run, created on the first call and shared by every caller.
MdiLine& mdiLine() {
    static MdiLine line;
    return line;
}

std::string trimText(const std::string& text) {
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) begin++;
    while (end > begin && isBlank(text[end - 1])) end--;
    return text.substr(begin, end - begin);
}

void setMdiText(MdiLine& line, const std::string& text) {
    // At most 255 bytes are copied so the terminator always fits; a 300-byte text keeps its first
    // 255.
    const std::size_t length = std::min(text.size(), kMdiBufferSize - 1);
    std::memcpy(line.buffer, text.data(), length);
    line.buffer[length] = '\0';
}

void loadHistory(MdiLine& line) {
    // The flag is set before reading, so the file is read at most once for this line, whatever the
    // read returns.
    if (line.historyLoaded) return;
    line.historyLoaded = true;
    line.history = readHistoryFile(historyPath());
}

void saveHistory(const MdiLine& line) { writeHistoryFile(historyPath(), line.history); }

void submitMdi(CncController& client, MdiLine& line, bool enabled) {
    const std::string command = trimText(line.buffer);
    // Blank input, or a send that is not enabled, leaves the buffer, the history and the cursor as
    // they were.
    if (command.empty() || !enabled) return;
    client.sendMdi(command);
    rememberCommand(line.history, command);
    saveHistory(line);
    line.buffer[0] = '\0';
    line.historyCursor = -1;
    line.refocusInput = true;
}
