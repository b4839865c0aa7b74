// Connecting, disconnecting, a device that vanishes, and a controller reset seen through its welcome line.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include "app/i18n.h"
#include "client_test_support.h"
#include "fake_device.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::consoleHas;
using testsupport::consoleMessages;
using testsupport::makeProgram;
using testsupport::waitUntil;

namespace {

std::vector<std::string> longMoves(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(i % 2 ? "G1 X0" : "G1 X10 F500");
    return texts;
}

// Runs `read` on the client while holding its stateMutex and hands back whatever `read` returns,
// so a test can inspect or set the client's fields without racing the worker.
template <typename Read>
auto locked(CncController& client, Read read) {
    std::lock_guard<std::mutex> lock(client.stateMutex);
    return read(client);
}

TEST(Connection, APortThatCannotBeOpenedLeavesTheClientAsItWas) {
    CncController client(testsupport::fastTiming());
    // The path names no device, so the open fails and the client must stay disconnected.
    EXPECT_FALSE(client.connect("/dev/brovane-no-such-port", 115200));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.getStateText(), "Disconnected");
    const std::vector<std::string> messages = consoleMessages(client);
    // Exactly one console entry: the failure line, which must carry a reason after the prefix (its
    // length exceeds the prefix's).
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("<< Connection failed: ", 0), 0u) << messages[0];
    EXPECT_GT(messages[0].size(), std::string("<< Connection failed: ").size());
}

TEST(Connection, ConnectWakesTheControllerAndWaitsForItsFirstReport) {
    testsupport::FakeDevice device;
    CncController client(testsupport::fastTiming());
    // FakeDevice answers the first line end with "ok", standing in for a board that does not reset
    // on open.
    ASSERT_TRUE(client.connect(device.port(), 115200));
    ASSERT_TRUE(device.waitForInput("\n"));
    // Two more status queries mean several worker cycles have run, so any further byte the client
    // meant to send would already be in the input.
    ASSERT_TRUE(device.waitForQueries(2));
    EXPECT_EQ(device.input(), "\n");  // nothing else, no reset
    // The wake-up's "ok" is not enough; the state stays Connecting until a status report arrives.
    EXPECT_EQ(client.getStateText(), "Connecting");
    EXPECT_TRUE(client.isPortOpen());
    EXPECT_FALSE(client.isReadyIdle());
    device.send("<Idle|MPos:1.000,2.000,3.000|FS:0,0|WCO:1.000,0.000,0.000>\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Idle"; }));
    const StatusReport status = client.statusSnapshot();
    // The work position is MPos minus WCO: X is 1 − 1 = 0 and Y is 2 − 0 = 2.
    EXPECT_FLOAT_EQ(status.workPos[0], 0.0f);
    EXPECT_FLOAT_EQ(status.workPos[1], 2.0f);
    // Status reports never reach the console.
    for (const std::string& message : consoleMessages(client)) EXPECT_EQ(message.find("<Idle"), std::string::npos);
}

TEST(Connection, DisconnectAbandonsEverythingInProgress) {
    vgrbl::VirtualGrbl machine;
    CncController client(testsupport::fastTiming());
    ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
    ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
    // Job, probe and frame state are planted directly under the lock so that disconnect has
    // something in progress to abandon; the lambdas' return value is unused.
    locked(client, [](CncController& c) {
        c.programLines = makeProgram(longMoves(100));
        c.probeState = kOperationRunning;
        c.probeNotice = true;
        c.frameState = kOperationCompleted;
        return 0;
    });
    client.startJob();
    // More than three lines sent means the job is mid-stream when the link is dropped.
    ASSERT_TRUE(waitUntil([&] { return client.getLinesSent() > 3; }));
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.isPortOpen());
    EXPECT_EQ(client.getStateText(), "Disconnected");
    locked(client, [](CncController& c) {
        EXPECT_FALSE(c.jobRunning || c.jobPaused || c.jobHalted || c.allLinesAcked || c.programEndSent);
        EXPECT_TRUE(c.pipelineClearUnlocked());
        // A probe that was running ends as failed with the disconnect message and its notice
        // cleared, while the completed frame drops back to idle.
        EXPECT_EQ(c.probeState, kOperationFailed);
        EXPECT_EQ(c.probeMessage, tr("log.probe_disconnected"));
        EXPECT_FALSE(c.probeNotice);
        EXPECT_EQ(c.frameState, kOperationIdle);
        // The firmware version is forgotten on disconnect, shown as major version −1.
        EXPECT_EQ(c.firmwareInfo.versionMajor, -1);
        return 0;
    });
    EXPECT_TRUE(client.canLoadProgram());
    EXPECT_FALSE(client.isMotionActive());
}

TEST(Connection, AVanishingDeviceEndsTheJobTruthfullyAtOnce) {
    vgrbl::Options options;
    options.timeScale = 20.0;
    options.bootDelay = 10ms;
    vgrbl::VirtualGrbl machine(options);
    // The default worker timing is used because the test measures how quickly a dead link is
    // noticed at the pace the application runs.
    CncController client;  // the real worker pace
    ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
    ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
    locked(client, [](CncController& c) {
        c.programLines = makeProgram(longMoves(1000));
        return 0;
    });
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 3; }));

    const auto hungUp = std::chrono::steady_clock::now();
    machine.hangUp();
    std::chrono::nanoseconds slowestCall{0};
    // Every poll is timed on its own, and slowestCall keeps the longest, so any interface call
    // that blocked on the dead link would push it past the bound below.
    const bool lost = waitUntil([&] {
        const auto before = std::chrono::steady_clock::now();
        const bool disconnected = !client.isPortOpen() && client.getStateText() == "Disconnected";
        slowestCall = std::max(slowestCall, std::chrono::steady_clock::now() - before);
        return disconnected;
    });
    // Measured from just before hangUp, so it covers both noticing the loss and the state change
    // becoming visible.
    const auto noticed = std::chrono::steady_clock::now() - hungUp;
    ASSERT_TRUE(lost);
    // Noticed at once and no interface call ever waits on the dead link; the bounds leave room for a
    // busy machine, and are still far below a read or write that waits on the link.
    EXPECT_LT(noticed, 1000ms);
    EXPECT_LT(slowestCall, 500ms);

    EXPECT_FALSE(client.isConnected());
    const std::vector<std::string> messages = consoleMessages(client);
    const std::string prefix = "<< " + formatMessage("log.serial_lost", "");
    ASSERT_GE(messages.size(), 2u);
    // The second-to-last entry must start with the serial-lost text formatted with an empty
    // argument; whatever reason follows is not checked.
    EXPECT_EQ(messages[messages.size() - 2].rfind(prefix, 0), 0u) << messages[messages.size() - 2];
    // The line it stopped after is named.
    const int lastLine = client.getLinesAcked();
    EXPECT_EQ(messages.back(), "<< " + formatMessage("log.link_lost_last_line", std::to_string(lastLine)));
    locked(client, [](CncController& c) {
        EXPECT_TRUE(c.jobHalted);
        EXPECT_FALSE(c.jobRunning || c.jobPaused || c.allLinesAcked);
        EXPECT_TRUE(c.pipelineClearUnlocked());
        return 0;
    });
    // With the link gone, start and stop are each refused with their own console message; pause is
    // called only to show it does not throw or hang.
    client.startJob();
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.start_not_connected")));
    client.pauseJob();
    client.stopJob();
    EXPECT_TRUE(consoleHas(client, std::string("<< ") + tr("log.stop_no_job")));
}

TEST(Connection, AWelcomeLineDuringAJobEndsItAndForgetsThePipeline) {
    testsupport::FakeDevice device;
    CncController client(testsupport::fastTiming());
    ASSERT_TRUE(client.connect(device.port(), 115200));
    ASSERT_TRUE(device.waitForInput("\n"));  // the wake-up, answered
    // Version, options and an idle report are what readiness needs; no greeting is sent because
    // this fake board does not reset.
    device.send("[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
    locked(client, [](CncController& c) {
        c.programLines = makeProgram(longMoves(50));
        c.laserOn = true;
        return 0;
    });
    // The client is told the laser is on, so the job must switch it off before the program's first
    // line.
    client.startJob();  // the laser is on: "M5" first
    ASSERT_TRUE(device.waitForInput("M5\n"));
    device.send("ok\r\n");
    ASSERT_TRUE(device.waitForInput("G1 X10 F500\nG1 X0\n"));
    device.send("ok\r\nok\r\n");
    // Three "ok"s were sent but only two lines count as acknowledged: the leading M5 is not a
    // program line.
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() == 2; }));
    // A welcome line mid-job means the controller restarted on its own; the job flags, the laser
    // flag and the pipeline must all be dropped.
    device.send("Grbl 1.1h ['$' for help]\r\n");
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< Grbl 1.1h ['$' for help]"); }));
    locked(client, [](CncController& c) {
        EXPECT_FALSE(c.jobRunning || c.jobPaused || c.jobHalted || c.allLinesAcked || c.programEndSent ||
                     c.jobCompleted || c.laserOn);
        EXPECT_TRUE(c.pipelineClearUnlocked());
        return 0;
    });
    device.clearInput();
    // Input was cleared and queries are not stored, so after three more queries the input must
    // stay empty: no further program line goes out.
    ASSERT_TRUE(device.waitForQueries(3));
    EXPECT_EQ(device.input(), "");  // nothing more of the program is sent
}

}  // namespace
