// The MDI command history and its file.
#include "machine/command_history.h"

#include <algorithm>
#include <fstream>

#include "machine/mdi_input.h"

// The file is oldest first, so reversing puts the newest at index 0 and truncating keeps only the
// 20 newest lines of a longer file.
CommandHistory readHistoryFile(const std::string& path) {
    CommandHistory history;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::string command = trimText(line);
        if (!command.empty()) history.push_back(std::move(command));
    }
    std::reverse(history.begin(), history.end());
    if (history.size() > kCommandHistoryMax) history.resize(kCommandHistoryMax);
    return history;
}

void writeHistoryFile(const std::string& path, const CommandHistory& history) {
    std::ofstream out(path, std::ios::trunc);
    // Writing in reverse restores the oldest-first order that readHistoryFile expects.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) out << *entry << "\n";
}

void rememberCommand(CommandHistory& history, const std::string& command) {
    const auto same = std::find(history.begin(), history.end(), command);
    if (same != history.end()) history.erase(same);
    history.insert(history.begin(), command);
    if (history.size() > kCommandHistoryMax) history.resize(kCommandHistoryMax);
}

HistoryRecall recallHistory(const CommandHistory& history, int cursor, HistoryKey key) {
    HistoryRecall recall;
    // last is -1 for an empty history.
    const int last = static_cast<int>(history.size()) - 1;
    if (key == HistoryKey::Up) {
        // From -1, Up goes to 0, the newest entry; at the oldest entry it changes nothing.
        if (history.empty() || cursor >= last) return recall;
        recall.cursor = cursor < 0 ? 0 : cursor + 1;
    } else {
        if (cursor < 0) return recall;
        // The min clamps a cursor left beyond a history that has since shrunk: with 3 entries, a
        // cursor of 5 becomes 2; a cursor of 0 becomes -1 with empty text.
        recall.cursor = std::min(cursor, last + 1) - 1;
    }
    recall.changed = true;
    if (recall.cursor >= 0) recall.text = history[recall.cursor];
    return recall;
}
