// The MDI line without the widget: trimming, submitting, the history, its file and arrow-key recall.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/command_history.h"
#include "machine/mdi_input.h"
#include "support/scoped_env.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the ends are trimmed, of any whitespace including \v and \f. Runs of spaces and tabs inside
// are kept.
TEST(MdiText, TrimRemovesSurroundingWhiteSpaceOnly) {
    EXPECT_EQ(trimText("  G0 X5"), "G0 X5");
    EXPECT_EQ(trimText("\t$H \r\n"), "$H");
    EXPECT_EQ(trimText("G1  X1\tY2"), "G1  X1\tY2");
    EXPECT_EQ(trimText(" \t\v\f "), "");
    EXPECT_EQ(trimText(""), "");
}

TEST(MdiText, LongTextIsCutToTheBuffer) {
    MdiLine line;
    // 300 characters are cut to the first 255 that the buffer keeps.
    setMdiText(line, std::string(300, 'G'));
    EXPECT_EQ(std::string(line.buffer), std::string(255, 'G'));
    setMdiText(line, "G0 X1");
    EXPECT_STREQ(line.buffer, "G0 X1");
}

// The history is kept most recent first. A repeated command moves to the front and is not stored
// twice.
TEST(CommandHistory, RememberMovesDuplicatesToTheTopAndKeepsTwenty) {
    CommandHistory history;
    for (int i = 1; i <= 3; i++) rememberCommand(history, "G0 X" + std::to_string(i));
    EXPECT_EQ(history, (CommandHistory{"G0 X3", "G0 X2", "G0 X1"}));
    rememberCommand(history, "G0 X1");
    EXPECT_EQ(history, (CommandHistory{"G0 X1", "G0 X3", "G0 X2"}));

    history.clear();
    // The 21st entry pushes out the oldest, C1, leaving C21 down to C2.
    for (int i = 1; i <= 21; i++) rememberCommand(history, "C" + std::to_string(i));
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "C21");
    EXPECT_EQ(history.back(), "C2");
}

TEST(CommandHistory, FileIsOldestFirstAndReadsBackMostRecentFirst) {
    testsupport::TempDir dir;
    const std::string path = dir.file("history");
    // The file is written oldest first, the reverse of the in-memory order, and reading reverses
    // it back.
    writeHistoryFile(path, {"G0 X3", "$H", "G0 X1"});
    EXPECT_EQ(readAll(path), "G0 X1\n$H\nG0 X3\n");
    EXPECT_EQ(readHistoryFile(path), (CommandHistory{"G0 X3", "$H", "G0 X1"}));

    // Blank lines are dropped, lines trimmed, duplicates kept, only the 20 most recent taken.
    std::ofstream file(path);
    // OLD, A, A and L1..L20 make 23 non-blank lines, so the three oldest are dropped. Unlike
    // rememberCommand, reading keeps duplicates.
    file << "  OLD  \n\n   \r\nA\nA\r\n";
    for (int i = 1; i <= 20; i++) file << "L" << i << "\n";
    file.close();
    const CommandHistory history = readHistoryFile(path);
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "L20");
    EXPECT_EQ(history.back(), "L1");

    std::ofstream(path) << "A\nA\n\n";
    EXPECT_EQ(readHistoryFile(path), (CommandHistory{"A", "A"}));
    // A file that does not exist reads as an empty history.
    EXPECT_TRUE(readHistoryFile(dir.file("absent")).empty());
}

TEST(CommandHistory, ArrowKeysWalkTheHistory) {
    const CommandHistory history = {"A", "B", "C"};
    struct Step {
        HistoryKey key;
        bool changed;
        int cursor;
        // A cursor of -1 means not browsing. Up moves to older entries and Down to newer ones.
        // When changed is false the cursor is left as it was.
        const char* text;
    } steps[] = {
        {HistoryKey::Down, false, -1, ""},  // not browsing: nothing
        {HistoryKey::Up, true, 0, "A"},     {HistoryKey::Up, true, 1, "B"}, {HistoryKey::Up, true, 2, "C"},
        {HistoryKey::Up, false, 2, ""},     // the oldest entry: stays
        {HistoryKey::Down, true, 1, "B"},   {HistoryKey::Down, true, 0, "A"},
        {HistoryKey::Down, true, -1, ""},   // past the most recent: input emptied
        {HistoryKey::Down, false, -1, ""},
    };
    int cursor = -1;
    int index = 0;
    for (const Step& step : steps) {
        const HistoryRecall recall = recallHistory(history, cursor, step.key);
        EXPECT_EQ(recall.changed, step.changed) << "step " << index;
        if (recall.changed) {
            cursor = recall.cursor;
            EXPECT_EQ(recall.text, step.text) << "step " << index;
        }
        EXPECT_EQ(cursor, step.cursor) << "step " << index;
        index++;
    }
    // Up on an empty history changes nothing.
    EXPECT_FALSE(recallHistory({}, -1, HistoryKey::Up).changed);
    // A cursor left beyond a shortened history steps back inside it.
    const HistoryRecall stale = recallHistory({"A"}, 4, HistoryKey::Down);
    EXPECT_TRUE(stale.changed);
    EXPECT_EQ(stale.cursor, 0);
    EXPECT_EQ(stale.text, "A");
}

}  // namespace
