// MDI end to end: what the controller receives, refusals, and submitting with the history file.
#include <gtest/gtest.h>

#include <fstream>

#include "connected_machine.h"
#include "machine/mdi_input.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::waitUntil;

// The refusal must be logged with exactly this text.
const char* const kMdiSkipped = "<< MDI skipped: machine is busy or command buffers are not clear.";

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Mdi, RefusedWhileJoggingAndAfterAnAlarmLine) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    // A continuous-length jog keeps the machine busy, so the MDI line is refused.
    m.client.jog(10000, 0, 0, 1000);
    ASSERT_TRUE(m.jogging());
    m.client.sendMdi("G0 X1");
    EXPECT_TRUE(m.logged(kMdiSkipped));
    m.client.cancelJog();
    ASSERT_TRUE(m.settle());

    // An alarm halts everything but home and unlock until a stop or reset.
    m.grbl.raiseAlarm(4);
    ASSERT_TRUE(m.waitState("Alarm"));
    m.client.sendMdi("$X");
    // The count of 2 covers both refusals. Only the jog line ever reached the controller.
    EXPECT_EQ(m.loggedTimes(kMdiSkipped), 2);
    EXPECT_EQ(m.lines(), std::vector<std::string>{"$J=G91 X10000 F1000"});
}

TEST(Mdi, AcceptedInAlarmAndCheckStates) {
    // The machine starts in Alarm with homing configured, and $X is accepted there.
    ConnectedMachine m(testsupport::homingOptions(), "Alarm");
    ASSERT_TRUE(m.ready);
    m.client.sendMdi("$X");
    ASSERT_TRUE(m.settle());

    m.client.sendMdi("$C");
    ASSERT_TRUE(m.waitState("Check"));
    // After $C, the next MDI waits until the client reports ready, and then G0 is accepted in
    // Check state.
    ASSERT_TRUE(waitUntil([&] { return m.client.isReadyForMdi(); }));
    m.client.sendMdi("G0 X20");
    // The test waits until the line has been received and no bytes are left in flight before it
    // checks the full list.
    ASSERT_TRUE(waitUntil([&] { return m.received("G0 X20") && m.client.getRxBytesInFlight() == 0; }));
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"$X", "$C", "G0 X20"}));
}

TEST(Mdi, EmptyTextQueuesNothingAndLeavesThePipelineFree) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    // Empty text queues nothing, so the pipeline stays free for the next command.
    m.client.sendMdi("");
    EXPECT_TRUE(m.client.isReadyForMdi());
    // The trailing newline is not doubled, so the controller sees one line.
    m.client.sendMdi("G0 X2\n");
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.lines(), std::vector<std::string>{"G0 X2"});
}

TEST(Mdi, SubmitSendsTrimmedTextAndKeepsTheHistoryFile) {
    testsupport::TempDir dir;
    // The history file is written to the working directory, so the test moves that into the
    // temporary folder.
    testsupport::ScopedWorkingDirectory workingDirectory(dir.path());
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    MdiLine line;
    loadHistory(line);
    EXPECT_TRUE(line.history.empty());

    setMdiText(line, "  G0 X5");
    line.historyCursor = 1;
    // Submitting sends the trimmed text, empties the buffer, resets the cursor to -1 and asks for
    // focus back.
    submitMdi(m.client, line, true);
    EXPECT_STREQ(line.buffer, "");
    EXPECT_EQ(line.historyCursor, -1);
    EXPECT_TRUE(line.refocusInput);
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.lines(), std::vector<std::string>{"G0 X5"});
    EXPECT_EQ(readAll(dir.file(".talvik_history")), "G0 X5\n");

    // Blank input, or a disabled line, does nothing and keeps the text.
    line.refocusInput = false;
    setMdiText(line, "   ");
    submitMdi(m.client, line, true);
    setMdiText(line, "G0 X9");
    // A third argument of false is a disabled line: nothing is sent and the text stays.
    submitMdi(m.client, line, false);
    EXPECT_STREQ(line.buffer, "G0 X9");
    EXPECT_FALSE(line.refocusInput);

    // A refused command still enters the history; a repeated one moves to the top.
    m.client.jog(10000, 0, 0, 1000);
    ASSERT_TRUE(m.jogging());
    setMdiText(line, "G0 Y1");
    submitMdi(m.client, line, true);
    EXPECT_TRUE(m.logged(kMdiSkipped));
    m.client.cancelJog();
    ASSERT_TRUE(m.settle());
    setMdiText(line, "G0 X5");
    submitMdi(m.client, line, true);
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(line.history, (CommandHistory{"G0 X5", "G0 Y1"}));
    // The file is oldest first, so G0 Y1 comes before the re-submitted G0 X5.
    EXPECT_EQ(readAll(dir.file(".talvik_history")), "G0 Y1\nG0 X5\n");

    // The next run reads the history back once.
    MdiLine nextRun;
    loadHistory(nextRun);
    EXPECT_EQ(nextRun.history, line.history);
    std::ofstream(dir.file(".talvik_history")) << "changed\n";
    // loadHistory reads only once per MdiLine, so the changed file is ignored.
    loadHistory(nextRun);
    EXPECT_EQ(nextRun.history, line.history);
}

}  // namespace
