// Received bytes into lines, line kinds, program ends and state words.
#include "grbl/grbl_protocol.h"

#include <gtest/gtest.h>

namespace {

// A single buffer is shared across all the reads, as between worker cycles; the completed lines
// are collected, and an unfinished tail stays in `buffer`.
std::vector<std::string> feed(std::string& buffer, const std::vector<std::string>& reads) {
    std::vector<std::string> lines;
    for (const std::string& bytes : reads) splitReceivedLines(buffer, bytes, lines);
    return lines;
}

TEST(ReceivedLineSplitter, JoinsTextSplitAcrossReads) {
    std::string buffer;
    // "o" and "k\r\n" come in separate reads and join into one line, leaving nothing buffered.
    EXPECT_EQ(feed(buffer, {"o", "k\r\n"}), std::vector<std::string>({"ok"}));
    EXPECT_TRUE(buffer.empty());
}

TEST(ReceivedLineSplitter, TreatsCrLfAndLfAlikeAndDropsBlankLines) {
    std::string buffer;
    // The lone "\r\n", the lone "\n" and the "\r\n" arriving in the second read right after a
    // finished line all yield no line.
    EXPECT_EQ(feed(buffer, {"ok\n\r\n\nerror:20\r\n<Idle|FS:0,0>\n", "\r\n"}),
              std::vector<std::string>({"ok", "error:20", "<Idle|FS:0,0>"}));
}

TEST(ReceivedLineSplitter, KeepsAnUnfinishedLineForTheNextRead) {
    std::string buffer;
    EXPECT_EQ(feed(buffer, {"ok\nGrbl 1.1h"}), std::vector<std::string>({"ok"}));
    // Text with no line end is held over and finished by the next read.
    EXPECT_EQ(buffer, "Grbl 1.1h");
    EXPECT_EQ(feed(buffer, {" ['$' for help]\r\n"}), std::vector<std::string>({"Grbl 1.1h ['$' for help]"}));
}

TEST(ReceivedLineSplitter, BoundsTextThatNeverEndsItsLine) {
    std::string buffer;
    std::vector<std::string> lines;
    const std::string noise(1000, 'x');
    // Each read adds 1,000 bytes with no line end; the buffer must never grow past
    // kMaxReceivedLineLength.
    for (int i = 0; i < 100; ++i) {
        splitReceivedLines(buffer, noise, lines);
        ASSERT_LE(buffer.size(), kMaxReceivedLineLength);
    }
    std::size_t handedOn = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), kMaxReceivedLineLength);
        handedOn += line.size();
    }
    // Nothing is lost: the cut lines plus the remaining buffer add up to all 100,000 bytes.
    EXPECT_EQ(handedOn + buffer.size(), 100u * noise.size());
    // The first real line after the noise still arrives whole once the noise ends with a line feed.
    lines.clear();
    // The leading line feed ends the leftover noise as a line of its own, so "ok" still arrives
    // whole as the last line.
    splitReceivedLines(buffer, "\nok\n", lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ok");
}

TEST(ReceivedLineKinds, SortsLinesAsTheWorkerHandlesThem) {
    struct Case {
        const char* line;
        ReceivedLineKind kind;
    };
    // The cases mark the boundaries: any "<" line counts as a status even when malformed, an
    // answer must match exactly (a trailing blank or "okay" falls to Other), and bracketed or "$"
    // lines that mention Grbl are not welcomes.
    const Case cases[] = {
        {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>", ReceivedLineKind::Status},
        {"<garbage", ReceivedLineKind::Status},
        {"ok", ReceivedLineKind::Answer},
        {"error:20", ReceivedLineKind::Answer},
        {"ok ", ReceivedLineKind::Other},
        {"okay", ReceivedLineKind::Other},
        {"ALARM:1", ReceivedLineKind::Alarm},
        {"Grbl 1.1h ['$' for help]", ReceivedLineKind::Welcome},
        {"GRBL 1.1", ReceivedLineKind::Welcome},
        {"GrblHAL 1.1f ['$' or '$HELP' for help]", ReceivedLineKind::Welcome},
        {"Grbl 3.7 [FluidNC v3.7.8 (wifi) '$' for help]", ReceivedLineKind::Welcome},
        {"[MSG:Switch to the Grbl bit]", ReceivedLineKind::Other},
        {"[VER:1.1h.20190830:My Grbl router]", ReceivedLineKind::Other},
        {"Grbl is great", ReceivedLineKind::Other},
        {"$N0=(GRBL 1.1)", ReceivedLineKind::Other},
        {"[VER:1.1h.20190825:]", ReceivedLineKind::Other},
        {"[OPT:VNMZL,35,254]", ReceivedLineKind::Other},
        {"$0=10", ReceivedLineKind::Other},
        {"[MSG:'$H'|'$X' to unlock]", ReceivedLineKind::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyReceivedLine(c.line), c.kind) << c.line;
    EXPECT_TRUE(isErrorAnswer("error:9"));
    EXPECT_FALSE(isErrorAnswer("ok"));
}

TEST(ReceivedLineKinds, UrgentMessagesBypassThePendingCommand) {
    // Urgent messages are the ones handled even while a command awaits its answer; setting and
    // modal-state lines are not among them.
    for (const char* line : {"[MSG:Reset to continue]", "[MSG:'$H'|'$X' to unlock]", "ALARM: Soft limit",
                             "ALARM: Hard limit", "[MSG:Check Door]"}) {
        EXPECT_TRUE(isUrgentControllerMessage(line)) << line;
    }
    EXPECT_FALSE(isUrgentControllerMessage("$130=200.000"));
    EXPECT_FALSE(isUrgentControllerMessage("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
}

TEST(ProgramEnd, FindsM2AndM30OutsideComments) {
    struct Case {
        const char* line;
        bool end;
    };
    // Comments are skipped: text inside "( )" or after ";" never ends a program, an unclosed "("
    // hides the rest of the line, and text after a closed comment still counts; blanks or tabs may
    // separate M from its number.
    const Case cases[] = {
        {"M2", true},          {"M02", true},         {"m30", true},          {"M 30", true},
        {"M\t2", true},        {"G0 X1 M30", true},   {"M0002", true},        {"M3", false},
        {"M20", false},        {"M030", false},       {"M300", false},        {"M0", false},
        {"M", false},          {"G1 X2", false},      {"(M30) G0", false},    {"G0 (note) M2", true},
        {"G0 ; M30", false},   {"(M30", false},       {"M5 M30", true},       {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isProgramEnd(c.line), c.end) << c.line;
}

TEST(StateWords, BaseStateIsTheTextBeforeTheFirstColon) {
    EXPECT_EQ(baseStateOf("Hold:0"), "Hold");
    EXPECT_EQ(baseStateOf("Door:3"), "Door");
    EXPECT_EQ(baseStateOf("Idle"), "Idle");
    // An empty state yields an empty base state.
    EXPECT_EQ(baseStateOf(""), "");
}

TEST(StateWords, RealtimeBytesHaveTheirConsoleTexts) {
    EXPECT_STREQ(realtimeByteLogText('~'), "~");
    EXPECT_STREQ(realtimeByteLogText('!'), "!");
    EXPECT_STREQ(realtimeByteLogText(0x18), "Ctrl+X");
    EXPECT_STREQ(realtimeByteLogText(0x85), "Jog cancel");
    // The status query byte has no console text.
    EXPECT_EQ(realtimeByteLogText('?'), nullptr);
}

}  // namespace
