// How the client ends a running Z probe and frame on each event that interrupts them.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/i18n.h"
#include "client_test_support.h"
#include "fake_device.h"
#include "support/wait_until.h"

using testsupport::waitUntil;

namespace {

// One interrupting event, the text the failed probe's message must start with, and the frame state
// expected after the event.
struct Ending {
    const char* name;
    std::function<void(CncController&, testsupport::FakeDevice&)> event;
    std::string probeMessagePrefix;
    int frameState;
};

// Connected, build information known and Idle reported, so nothing is sent unasked.
void connectIdle(testsupport::FakeDevice& device, CncController& client) {
    ASSERT_TRUE(client.connect(device.port(), 115200));
    ASSERT_TRUE(device.waitForInput("\n"));  // the wake-up, answered
    // The version, the options and an Idle report are what the client waits for before it counts
    // as ready and idle.
    device.send("[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
}

class OperationEndings : public ::testing::TestWithParam<Ending> {};

// Starts a probe and a frame by hand under stateMutex, then checks that each event ends the probe
// the same way, while the frame follows its own rule.
TEST_P(OperationEndings, LeaveTheProbeFailedWithItsReason) {
    const Ending& ending = GetParam();
    testsupport::FakeDevice device;
    CncController client(testsupport::fastTiming());
    ASSERT_NO_FATAL_FAILURE(connectIdle(device, client));
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.probeState = kOperationRunning;
        client.probeAcksLeft = 8;
        client.frameState = kOperationRunning;
        client.frameAcksLeft = 6;
        // Two lines are queued; only the first is awaited on the wire before the event, and the
        // second must be dropped.
        client.queueExclusive("G38.2 Z-100.000 F100\n");
        client.queueExclusive("G0 Z1\n");
        client.stateText = "Run";
    }
    // The event fires only after the probe move has actually been sent.
    ASSERT_TRUE(device.waitForInput("G38.2 Z-100.000 F100\n"));
    ending.event(client, device);
    ASSERT_TRUE(waitUntil([&] { return client.probeSnapshot().state == kOperationFailed; })) << ending.name;
    const ProbeSnapshot probe = client.probeSnapshot();
    // rfind at position 0 tests that the message starts with the prefix, so messages that add
    // detail still match. The vanished-device prefix is formatted with an empty argument for this
    // reason.
    EXPECT_EQ(probe.message.rfind(ending.probeMessagePrefix, 0), 0u) << ending.name << ": " << probe.message;
    std::lock_guard<std::mutex> lock(client.stateMutex);
    // Afterwards no answers are awaited, and no completion or notice is pending.
    EXPECT_EQ(client.probeAcksLeft, 0) << ending.name;
    EXPECT_FALSE(client.probeAcksDone || client.probeNotice) << ending.name;
    EXPECT_EQ(client.frameState, ending.frameState) << ending.name;
    EXPECT_TRUE(client.exclusiveQueue.empty()) << ending.name;  // the rest of the probe is abandoned
}

// Every event fails the probe, but the frame differs: a rejected line leaves it running, a
// disconnect returns it to idle, and the others fail it.
const Ending kEndings[] = {
    {"stop", [](CncController& c, testsupport::FakeDevice&) { c.stopJob(); }, tr("log.probe_cancelled"),
     kOperationFailed},
    {"soft reset", [](CncController& c, testsupport::FakeDevice&) { c.softReset(); },
     tr("log.probe_cancelled_reset"), kOperationFailed},
    {"welcome line", [](CncController&, testsupport::FakeDevice& d) { d.send("Grbl 1.1h ['$' for help]\r\n"); },
     tr("log.probe_controller_reset"), kOperationFailed},
    {"alarm", [](CncController&, testsupport::FakeDevice& d) { d.send("ALARM:4\r\n"); },
     formatMessage("log.probe_stopped", "ALARM:4"), kOperationFailed},
    {"rejected line", [](CncController&, testsupport::FakeDevice& d) { d.send("error:5\r\n"); },
     formatMessage("log.probe_rejected", "error:5"), kOperationRunning},
    {"disconnect", [](CncController& c, testsupport::FakeDevice&) { c.disconnect(); },
     tr("log.probe_disconnected"), kOperationIdle},
    {"vanished device", [](CncController&, testsupport::FakeDevice& d) { d.hangUp(); },
     formatMessage("log.probe_serial_lost", ""), kOperationFailed},
};

// gtest test names cannot contain spaces, so "soft reset" becomes soft_reset.
INSTANTIATE_TEST_SUITE_P(Events, OperationEndings, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (c == ' ') c = '_';
                             }
                             return name;
                         });

// Both operations need all their answers, but neither completes until an Idle report comes after
// the last one.
TEST(OperationAnswers, ProbeAndFrameCompleteOnTheIdleReportAfterTheirLastAnswer) {
    testsupport::FakeDevice device;
    CncController client(testsupport::fastTiming());
    ASSERT_NO_FATAL_FAILURE(connectIdle(device, client));
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.frameState = kOperationRunning;
        client.frameAcksLeft = 2;
        client.streamQueue.push_back("G0 X1 Y1\n");
        client.streamQueue.push_back("G0 X0 Y0\n");
        client.stateText = "Run";
    }
    ASSERT_TRUE(device.waitForInput("G0 X1 Y1\nG0 X0 Y0\n"));
    // One ok for each streamed line; the Run reports around them keep the machine shown as moving.
    device.send("<Run|MPos:0.500,0.500,0.000|FS:0,0>\r\nok\r\n");
    device.send("ok\r\n<Run|MPos:1.000,1.000,0.000|FS:0,0>\r\n");
    // Every byte is answered while the state is still Run, which must not count as finished.
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Run" && client.getRxBytesInFlight() == 0; }));
    EXPECT_EQ(client.getFrameState(), kOperationRunning);  // answered, but not yet seen at rest
    device.send("<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.getFrameState() == kOperationCompleted; }));

    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.probeState = kOperationRunning;
        client.probeAcksLeft = 2;
        client.queueExclusive("G38.2 Z-2 F10\n");
        client.queueExclusive("G10 P0 L20 Z10.000\n");
    }
    // The G10 line is awaited only after the probe line's ok has been sent.
    ASSERT_TRUE(device.waitForInput("G38.2 Z-2 F10\n"));
    device.send("[PRB:0.000,0.000,-1.000:1]\r\nok\r\n");
    ASSERT_TRUE(device.waitForInput("G10 P0 L20 Z10.000\n"));
    // The last ok followed by Idle completes the probe, sets its message and raises a notice.
    device.send("ok\r\n<Idle|MPos:0.000,0.000,-1.000|FS:0,0>\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.probeSnapshot().state == kOperationCompleted; }));
    EXPECT_EQ(client.probeSnapshot().message, tr("log.probe_completed"));
    EXPECT_TRUE(client.getProbeNotice());
}

TEST(OperationAnswers, AnErrorOnAFrameLineEndsTheFrameAndDropsItsOtherLines) {
    testsupport::FakeDevice device;
    CncController client(testsupport::fastTiming());
    ASSERT_NO_FATAL_FAILURE(connectIdle(device, client));
    // 4 + 120 + 1 = 125 bytes, which with the 4 bytes of G90 make 129, more than a 128-byte
    // window.
    const std::string longLine = "G0 X" + std::string(120, '1') + "\n";
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.frameState = kOperationRunning;
        client.frameAcksLeft = 3;
        client.streamQueue.push_back("G90\n");
        client.streamQueue.push_back(longLine);  // waits: it does not fit beside the first
        client.streamQueue.push_back("G0 X0\n");
    }
    ASSERT_TRUE(device.waitForInput("G90\n"));
    // Rejecting the first frame line ends the frame before the long line ever gets room.
    device.send("error:20\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.getFrameState() == kOperationFailed; }));
    // Waiting for three status queries gives the client time to send anything else it would, so
    // the input check below means something.
    ASSERT_TRUE(device.waitForQueries(3));
    EXPECT_EQ(device.input(), "\nG90\n");  // the wake-up, then nothing after the failed line
    std::lock_guard<std::mutex> lock(client.stateMutex);
    // The lines not yet sent are removed, and no more answers are counted on.
    EXPECT_TRUE(client.streamQueue.empty());
    EXPECT_EQ(client.frameAcksLeft, 0);
    EXPECT_FALSE(client.frameAcksDone);
}

}  // namespace
