// The MDI command history: at most 20 commands, most recent first, its file and arrow-key recall.
#pragma once

#include <string>
#include <vector>

constexpr std::size_t kCommandHistoryMax = 20;

using CommandHistory = std::vector<std::string>;  // index 0 is the most recent command

// The file's commands (oldest first on disk), trimmed, blank lines dropped, most recent first, at most
// 20. Duplicates in the file stay. A missing file gives an empty history.
CommandHistory readHistoryFile(const std::string& path);
// Rewrites the file with one command per line, oldest first. Failures are ignored.
void writeHistoryFile(const std::string& path, const CommandHistory& history);

// Moves `command` to the top: an equal entry is removed first, entries beyond the 20th are dropped.
void rememberCommand(CommandHistory& history, const std::string& command);

enum class HistoryKey { Up, Down };

// What an arrow key does to the input: when `changed`, the cursor becomes `cursor` and the input
// shows `text` (empty after stepping down past the most recent entry).
struct HistoryRecall {
    bool changed = false;
    int cursor = -1;
    std::string text;
};

// Up walks from the most recent entry towards the oldest and stops there; Down walks back and leaves
// the history (cursor -1, empty input) after the most recent one. `cursor` is -1 when not browsing.
HistoryRecall recallHistory(const CommandHistory& history, int cursor, HistoryKey key);
