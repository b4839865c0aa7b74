// The state word each operation shows at once, before the controller's next report. The far end is
// scripted here, so that no report can arrive between the operation and the look at its word.
#include <gtest/gtest.h>

#include <functional>

#include "scripted_machine.h"

namespace {

using testsupport::ScriptedMachine;

// The frame bounds are set under stateMutex so that runFrame below has a rectangle to trace.
TEST(OptimisticState, EachOperationShowsItsWordAtOnce) {
    ScriptedMachine m;
    {
        std::lock_guard<std::mutex> lock(m.client.stateMutex);
        m.client.programBounds = ProgramBounds{true, 0, 10, 0, 5};
    }
    struct Case {
        const char* before;
        std::function<void(CncController&)> operation;
        const char* sent;  // what the controller receives, up to the last line
        const char* after;
    } cases[] = {
        {"Idle", [](CncController& c) { c.sendMdi("G1 X1 F100"); }, "G1 X1 F100\n", "Run"},
        {"Idle", [](CncController& c) { c.sendMdi(" \tG0 X5"); }, "G0 X5\n", "Run"},  // blanks at the ends go
        {"Idle", [](CncController& c) { c.sendMdi("G0 X1\n"); }, "G0 X1\n", "Run"},
        {"Idle", [](CncController& c) { c.sendMdi("$H"); }, "$H\n", "Home"},
        {"Idle", [](CncController& c) { c.sendMdi("  $h"); }, "$h\n", "Home"},
        {"Alarm", [](CncController& c) { c.sendMdi("$X"); }, "$X\n", "Alarm"},
        {"Idle", [](CncController& c) { c.sendMdi("$$"); }, "$$\n", "Idle"},
        {"Idle", [](CncController& c) { c.sendMdi("$J=G91 X1 F100"); }, "$J=G91 X1 F100\n", "Idle"},
        {"Check", [](CncController& c) { c.sendMdi("G0 X3"); }, "G0 X3\n", "Run"},
        {"Idle", [](CncController& c) { c.sendMdi(" \t"); }, "\n", "Idle"},
        {"Idle", [](CncController& c) { c.jog(0, 0, 1, 500); }, "$J=G91 Z1 F500\n", "Jog"},
        {"Jog", [](CncController& c) { c.jog(-1, 0, 0, 500); }, "$J=G91 X-1 F500\n", "Jog"},
        {"Alarm", [](CncController& c) { c.home(); }, "$H\n", "Home"},
        {"Alarm", [](CncController& c) { c.unlock(); }, "$X\n", "Alarm"},
        {"Idle", [](CncController& c) { c.setWorkZero("XY"); }, "G10 P0 L20 X0 Y0\n", "Idle"},
        {"Hold:0", [](CncController& c) { c.laserControl(true, 10); }, "M4 S10\n", "Hold:0"},
        {"Idle", [](CncController& c) { c.laserControl(false, 10); }, "M5\n", "Idle"},
    };
    for (const Case& c : cases) {
        // Each case reports its starting word first. The word is read before the far end answers,
        // so only the client's own guess can be shown.
        ASSERT_TRUE(m.report(c.before)) << c.sent;
        c.operation(m.client);
        EXPECT_EQ(m.client.getStateText(), c.after) << c.sent;
        EXPECT_EQ(m.receiveUntil(c.sent), c.sent);
        // The ok frees the pipeline before the next case.
        m.far.send("ok\r\n");
    }

    ASSERT_TRUE(m.report("Idle"));
    ASSERT_TRUE(m.client.runFrame());
    EXPECT_EQ(m.client.getStateText(), "Run");
    // The bounds (0..10, 0..5) give G90 and five moves. receiveUntil reads until the last move's
    // text.
    EXPECT_EQ(m.receiveUntil("Y0.000000\nG0 X10.000000 Y0.000000\nG0 X10.000000 Y5.000000\nG0 X0.000000 Y5.000000\n"
                             "G0 X0.000000 Y0.000000\n"),
              "G90\nG0 X0.000000 Y0.000000\nG0 X10.000000 Y0.000000\nG0 X10.000000 Y5.000000\n"
              "G0 X0.000000 Y5.000000\nG0 X0.000000 Y0.000000\n");
    // One ok is sent for each of the six frame lines.
    m.far.send("ok\r\nok\r\nok\r\nok\r\nok\r\nok\r\n");

    ASSERT_TRUE(m.report("Idle"));
    m.client.probeZ(10, 100);
    EXPECT_EQ(m.client.getStateText(), "Run");
    // Only the first probe line is awaited here.
    EXPECT_EQ(m.receiveUntil("G21\n"), "G21\n");
}

}  // namespace
