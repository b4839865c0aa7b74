/*
 * Tests parseProgramLines, which splits program text into ProgramLine entries and, in the same
 * pass, works out a quick X and Y extent kept in ParsedProgram::bounds. Two flags choose whether
 * blank lines and comment lines are dropped. Each kept line keeps the file's own line number and
 * starts Pending, with no response and zero cumulative time. Lines lose leading blanks and a
 * carriage return, a byte order mark at the very start is removed, and a line past
 * kMaxProgramLineBytes is cut and marked cutAtLoad.
 */
#include "gcode/program_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects only the kept texts, in order, so a whole program can be compared in one expectation.
std::vector<std::string> textsOf(const ParsedProgram& program) {
    std::vector<std::string> texts;
    for (const ProgramLine& line : program.lines) texts.push_back(line.text);
    return texts;
}

// Kept lines carry the file's own line numbers: the skipped blank and comment lines still count.
TEST(ProgramLines, KeptLinesAreNumberedAndTrimmedAtTheFront) {
    // The third line of the text starts with a parenthesised comment and is skipped even though G1
    // X99 follows it. The sixth holds only spaces, a tab and a carriage return, so it counts as
    // blank. Trailing spaces after code survive, and the last line needs no newline.
    const ParsedProgram program = parseProgramLines(
        "  G0 X10 (move)\r\n; comment\n(note) G1 X99\n%\n\n \t \r\n\tG1 Y2 ; keep  \ng1 x1", true, true);
    EXPECT_EQ(textsOf(program), (std::vector<std::string>{"G0 X10 (move)", "G1 Y2 ; keep  ", "g1 x1"}));
    // The kept lines are the first, seventh and eighth of the text: the second is a semicolon
    // comment, the fourth a percent sign, and the fifth and sixth are blank.
    const int32_t fileLines[] = {1, 7, 8};
    for (size_t i = 0; i < program.lines.size(); ++i) {
        const ProgramLine& line = program.lines[i];
        EXPECT_EQ(line.number, fileLines[i]);
        EXPECT_EQ(line.state, ProgramLineState::Pending);
        EXPECT_STREQ(programLineStateText(line.state), "Pending");
        EXPECT_TRUE(line.response.empty());
        EXPECT_EQ(line.cumulativeSeconds, 0);
    }
}

TEST(ProgramLines, ByteOrderMarkIsNotPartOfTheFirstLine) {
    EXPECT_EQ(textsOf(parseProgramLines("\xEF\xBB\xBFG0 X1\nG1 X2\n", true, true)),
              (std::vector<std::string>{"G0 X1", "G1 X2"}));
    // The mark is removed before the comment test, so a commented first line is still dropped.
    EXPECT_EQ(textsOf(parseProgramLines("\xEF\xBB\xBF; header\nG0 X1\n", true, true)),
              (std::vector<std::string>{"G0 X1"}));
    EXPECT_EQ(textsOf(parseProgramLines("G0 X1\n\xEF\xBB\xBFG1\n", true, true)),
              (std::vector<std::string>{"G0 X1", "\xEF\xBB\xBFG1"}))
        << "only a mark at the start of the file is removed";
}

TEST(ProgramLines, SkipFlagsOff) {
    // With both flags off, the blank and comment lines are kept but still trimmed at the front and
    // stripped of their carriage return. The trailing newline does not add a fifth, empty line.
    const ParsedProgram program = parseProgramLines("\n(a)\n  ;b\r\nG1\n", false, false);
    EXPECT_EQ(textsOf(program), (std::vector<std::string>{"", "(a)", ";b", "G1"}));
    EXPECT_EQ(program.lines.back().number, 4);
    // The first flag alone drops blank lines and the second alone drops comment lines.
    EXPECT_EQ(parseProgramLines("\n\n", true, false).lines.size(), 0u);
    EXPECT_EQ(parseProgramLines("(a)\n", false, true).lines.size(), 0u);
}

TEST(ProgramLines, OnlyBlankAndCommentLinesGiveAnEmptyProgram) {
    // Empty text, bare newlines, and a mix of comment, percent and whitespace lines all leave no
    // line. The bounds then keep starting values in which each minimum lies above its maximum.
    for (const char* text : {"", "\n\n", "(a)\n;b\n%\n  \t\r\n"}) {
        const ParsedProgram program = parseProgramLines(text, true, true);
        EXPECT_TRUE(program.lines.empty());
        EXPECT_FALSE(program.bounds.valid);
        EXPECT_EQ(program.bounds.minX, 999999);
        EXPECT_EQ(program.bounds.maxX, -999999);
        EXPECT_EQ(program.bounds.minY, 999999);
        EXPECT_EQ(program.bounds.maxY, -999999);
    }
}

// A file over a megabyte has its extent scanned on a second thread: the lines and the extent are those
// of the same text read in order (a relative stretch in each part goes out and back; comments skip).
TEST(ProgramLines, ALargeFileGivesTheSameLinesAndExtentAsItsPartsInOrder) {
    // Traced through one part: absolute X -3 and 120.5, then G91 adds 30 to reach 150.5 and -30 to
    // come back. So X spans -3 to 150.5 and Y spans -4 to 7, and the comment's X999 is never read.
    // Six of the eight lines are kept.
    const std::string part = "G90 G0 X-3 Y7\n(skip X999)\nG1 X120.5 Y-4\nG91\nG1 X30 Y2\nX-30 Y-2\n\nG90\n";
    const ParsedProgram small = parseProgramLines(part, true, true);
    std::string text;
    while (text.size() < (size_t(3) << 20)) text += part;
    const size_t parts = text.size() / part.size();
    const ParsedProgram large = parseProgramLines(text, true, true);
    ASSERT_EQ(large.lines.size(), parts * small.lines.size());
    // The last kept line is the closing G90, which is the eighth line of the last part.
    EXPECT_EQ(large.lines.back().number, int32_t(parts * 8)) << "the file's line of the last G90";
    EXPECT_EQ(large.lines.back().text, small.lines.back().text);
    EXPECT_TRUE(large.bounds.valid);
    EXPECT_EQ(large.bounds.minX, -3);
    EXPECT_EQ(large.bounds.maxX, 150.5);
    EXPECT_EQ(large.bounds.minY, -4);
    EXPECT_EQ(large.bounds.maxY, 7);
    // A single part already reaches the full maxX, so the large file must give exactly the same
    // value.
    EXPECT_EQ(small.bounds.maxX, large.bounds.maxX);
}

TEST(ProgramLines, StateTexts) {
    EXPECT_STREQ(programLineStateText(ProgramLineState::Sent), "Sent");
    EXPECT_STREQ(programLineStateText(ProgramLineState::Processed), "Processed");
    EXPECT_STREQ(programLineStateText(ProgramLineState::Error), "Error");
}

// One quick-scan case: a label for SCOPED_TRACE, the program text, and the bounds it must produce.
struct ExtentCase {
    const char* name;
    const char* text;
    bool valid;
    float minX, maxX, minY, maxY;
};

TEST(ProgramExtent, QuickScanOfFirstXAndY) {
    // In the relative case, G91 makes the two X10 words reach 10 and then 20, and G90 X3 sets 3,
    // giving a span of 3 to 20. Until an axis word appears, that axis reads 0.
    const ExtentCase cases[] = {
        {"lower case", "g1 x5 y5\n", true, 5, 5, 5, 5},
        {"Y before any X pairs with 0", "G1 Y7\n", true, 0, 0, 7, 7},
        {"relative mode adds, G90 restores", "G91\nX10\nX10\nG90 X3\n", true, 3, 20, 0, 0},
        {"G90 wins over G91 on one line", "G91 G90 X4\nX6\n", true, 4, 6, 0, 0},
        {"lower-case g91", "g91\nx2\nx2\n", true, 2, 4, 0, 0},
        {"blank before the number is skipped", "G1 X 5 Y\t-2\n", true, 5, 5, -2, -2},
        {"exponent form", "G1 X1e2\n", true, 100, 100, 0, 0},
        {"no number: no X", "G1 X(5)\nG1 X-\n", false, 999999, -999999, 999999, -999999},
        {"out of float range: no X", "G1 X1e39\nG1 X1e-50\n", false, 999999, -999999, 999999, -999999},
        {"first X even inside a comment", "G1 (X9) X1\n", true, 9, 9, 0, 0},
        {"missing axis keeps previous value", "G1 X2 Y3\nG1 X8\nG1 Y-1\n", true, 2, 8, -1, 3},
        {"comment lines are not scanned", "(X500)\nG1 X1\n", true, 1, 1, 0, 0},
        {"arcs and Z are ignored", "G2 X10 Y0 I5 Z-3\n", true, 10, 10, 0, 0},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both skip flags are on, so comment-only lines never reach the scan.
        const ProgramBounds b = parseProgramLines(c.text, true, true).bounds;
        EXPECT_EQ(b.valid, c.valid);
        EXPECT_FLOAT_EQ(b.minX, c.minX);
        EXPECT_FLOAT_EQ(b.maxX, c.maxX);
        EXPECT_FLOAT_EQ(b.minY, c.minY);
        EXPECT_FLOAT_EQ(b.maxY, c.maxY);
    }
}

TEST(ProgramLines, OddBytesAndLongLines) {
    const std::string nul("G1\0X5\n", 6);
    // The NUL sits inside the first line and the second line is 100000 bytes long. The last line
    // has no newline and holds two bytes that are not text.
    const ParsedProgram program = parseProgramLines(nul + std::string(100000, 'x') + "\n\xff\xfe", true, true);
    ASSERT_EQ(program.lines.size(), 3u);
    EXPECT_EQ(program.lines[0].text, std::string("G1\0X5", 5));
    // A line far beyond any controller's is kept cut, and says so: no view measures or copies all of it.
    EXPECT_EQ(program.lines[1].text, std::string(kMaxProgramLineBytes, 'x'));
    // Only the cut line carries the flag; the short line after it does not.
    EXPECT_TRUE(program.lines[1].cutAtLoad);
    EXPECT_FALSE(program.lines[2].cutAtLoad);
    // The number is the file's line, so the cut line still counts as a single line however long it
    // is.
    EXPECT_EQ(program.lines[2].number, 3);
    EXPECT_EQ(program.lines[2].text, "\xff\xfe");
}

}  // namespace
