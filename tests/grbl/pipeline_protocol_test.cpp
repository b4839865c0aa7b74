// The command pipeline against a scripted far end: character counting, answer matching, collected
// response lines, protocol warnings, the build-information request and endless text without a line end.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <algorithm>
#include <regex>

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"
#include "client_test_support.h"
#include "fake_device.h"

using testsupport::consoleHas;
using testsupport::consoleMessages;
using testsupport::waitUntil;

namespace {

const char* const kIdleReport = "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n";
const char* const kBuildInfo = "[VER:1.1h.20190825:]\r\n[OPT:VNMZL,15,128]\r\n";

class PipelineProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.connect(device.port(), 115200));
        ASSERT_TRUE(device.waitForInput("\n"));
        device.clearInput();
    }

    // Idle, with the build information already known, so nothing is sent without being asked.
    void becomeIdle() {
        device.send(kBuildInfo);
        device.send(kIdleReport);
        ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
    }

    void queueStream(const std::string& line) {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.streamQueue.push_back(line);
    }

    void queueExclusive(const std::string& line) {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.queueExclusive(line);
    }

    bool pipelineClear() {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        return client.pipelineClearUnlocked();
    }

    // Several worker cycles pass, so that a line that is not sent by now would have been sent.
    void letWorkerRun() { ASSERT_TRUE(device.waitForQueries(3)); }

    testsupport::FakeDevice device;
    CncController client{testsupport::fastTiming()};
};

TEST_F(PipelineProtocol, ALineWaitsUntilItFitsTheReceiveBuffer) {
    becomeIdle();
    const std::string thirty = std::string(29, 'G') + "\n";
    for (int i = 0; i < 4; ++i) queueStream(thirty);  // 120 bytes
    const std::string ten = "$J=G91 X1\n";
    ASSERT_EQ(ten.size(), 10u);
    queueStream(ten);
    ASSERT_TRUE(device.waitForInput(thirty + thirty + thirty + thirty));
    letWorkerRun();
    EXPECT_EQ(device.input(), thirty + thirty + thirty + thirty);
    EXPECT_EQ(client.getRxBytesInFlight(), 120);

    device.send("ok\r\n");
    ASSERT_TRUE(device.waitForInput(ten));
    EXPECT_TRUE(waitUntil([&] { return client.getRxBytesInFlight() == 100; }));
}

TEST_F(PipelineProtocol, ALineOf127BytesIsSentOnlyWhenNothingElseIsInFlight) {
    becomeIdle();
    const std::string small = "\n";  // with it in flight, 1 + 127 bytes would fill all 128
    const std::string full = std::string(126, 'x') + "\n";
    queueStream(small);
    queueStream(full);
    ASSERT_TRUE(device.waitForInput(small));
    letWorkerRun();
    EXPECT_EQ(device.input(), small);
    device.send("ok\r\n");
    ASSERT_TRUE(device.waitForInput(small + full));
    EXPECT_TRUE(waitUntil([&] { return client.getRxBytesInFlight() == 127; }));
}

// A far end that stops taking bytes leaves a write only partly done; the rest of the line would be lost
// and the byte count wrong from then on, so the connection ends instead of the line counting as sent.
// A line the port takes only in part ends the connection, and the reason says how much it took: software
// flow control on the port, then XOFF from the far end, so the port takes none of the line. No status
// query falls due meanwhile, so the line is the write that meets it.
TEST(PipelineProtocolWrites, ALineThePortCannotTakeWhollyEndsTheConnection) {
    testsupport::FakeDevice device;
    WorkerTiming timing = testsupport::fastTiming();
    timing.statusInterval = std::chrono::hours(1);
    timing.movingStatusInterval = std::chrono::hours(1);
    CncController client(timing);
    ASSERT_TRUE(client.connect(device.port(), 115200));
    ASSERT_TRUE(device.waitForInput("\n"));
    device.send(kBuildInfo);
    device.send(kIdleReport);
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
    termios settings{};
    ASSERT_EQ(tcgetattr(device.masterFd(), &settings), 0);
    settings.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(device.masterFd(), TCSANOW, &settings), 0);
    device.send("\x13");
    const std::string line = "G1 X1 Y2 Z3 F100";
    client.sendMdi(line);
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    const std::vector<std::string> messages = consoleMessages(client);
    const std::string lost = "<< " + formatMessage("log.serial_lost", tr("log.serial_write_unknown")) + " (";
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
        return m.rfind(lost, 0) == 0 && m.find(" of " + std::to_string(line.size() + 1) + " bytes written)") != std::string::npos;
    })) << "the reason says how much of the line the port took";
    EXPECT_FALSE(consoleHas(client, ">> " + line));
    EXPECT_EQ(client.getRxBytesInFlight(), 0);
}

// A line in the stream queue that can never fit the receive buffer is not sent (its tail would be lost)
// and does not hold up what follows it.
TEST_F(PipelineProtocol, AStreamLineLargerThanTheReceiveBufferIsNotSent) {
    becomeIdle();
    queueStream(std::string(4 * 1024 * 1024, 'x') + "\n");
    queueStream("$J=G91 X1 F100\n");
    ASSERT_TRUE(device.waitForInput("$J=G91 X1 F100\n"));
    EXPECT_EQ(device.input().find("xxxx"), std::string::npos);
    EXPECT_TRUE(client.isConnected());
}

// The same for a real-time byte: a status query the port does not take is no status query sent.
TEST_F(PipelineProtocol, ARealTimeByteThePortCannotTakeEndsTheConnection) {
    becomeIdle();
    // Software flow control on the port, then XOFF from the far end: the port takes no more bytes.
    termios settings{};
    ASSERT_EQ(tcgetattr(device.masterFd(), &settings), 0);
    settings.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(device.masterFd(), TCSANOW, &settings), 0);
    device.send("\x13");
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    EXPECT_TRUE(consoleHas(client, "<< " + formatMessage("log.serial_lost", shortWriteReason(0, 1))));
}

TEST_F(PipelineProtocol, TwoAnswersInOneReadAnswerTheTwoOldestLinesInOrder) {
    becomeIdle();
    queueStream("$J=G91 X1 F100\n");
    queueStream("$J=G91 Y1 F100\n");
    ASSERT_TRUE(device.waitForInput("$J=G91 X1 F100\n$J=G91 Y1 F100\n"));
    device.send("ok\r\nerror:20\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipelineClear(); }));
    const std::vector<std::string> messages = consoleMessages(client);
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[messages.size() - 4], ">> $J=G91 X1 F100");
    EXPECT_EQ(messages[messages.size() - 3], ">> $J=G91 Y1 F100");
    EXPECT_EQ(messages[messages.size() - 2], "<< ok");
    EXPECT_EQ(messages[messages.size() - 1], "<< error:20");
    // A jog error is only logged: no job state, no feed hold.
    std::lock_guard<std::mutex> lock(client.stateMutex);
    EXPECT_FALSE(client.jobHalted);
    EXPECT_EQ(device.input().find('!'), std::string::npos);
}

TEST_F(PipelineProtocol, AnAnswerWithNothingInFlightIsAProtocolWarning) {
    becomeIdle();
    device.send("ok\r\n");
    const std::string warning = std::string("<< ") + formatMessage("log.response_without_command", "ok");
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, warning); }));
    const std::vector<std::string> messages = consoleMessages(client);
    const auto at = std::find(messages.begin(), messages.end(), warning);
    ASSERT_NE(at, messages.begin());
    EXPECT_EQ(*(at - 1), "<< ok");
    EXPECT_EQ(warning, "<< Protocol warning: response without pending command: ok");
}

TEST_F(PipelineProtocol, ResponseLinesReachTheConsoleWithTheirAnswer) {
    becomeIdle();
    queueExclusive("$$\n");
    ASSERT_TRUE(device.waitForInput("$$\n"));
    device.send("$0=10\r\n$1=25\r\n[MSG:Reset to continue]\r\n$2=0\r\nok\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipelineClear(); }));
    const std::vector<std::string> messages = consoleMessages(client);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3], ">> $$");
    // An urgent controller message is shown at once, not held back with the command.
    EXPECT_EQ(messages[messages.size() - 2], "<< [MSG:Reset to continue]");
    EXPECT_EQ(messages.back(), "<< $0=10\n$1=25\n$2=0\nok");
}

// A device that talks on and on without answering must not make the waiting command's lines grow
// without end: past the limit they are shown one by one.
TEST_F(PipelineProtocol, LinesHeldForAWaitingCommandAreBounded) {
    becomeIdle();
    queueExclusive("$#\n");
    ASSERT_TRUE(device.waitForInput("$#\n"));
    std::string chatter;
    for (std::size_t i = 0; i < kMaxResponseLines + 5; ++i) chatter += "[GC:" + std::to_string(i) + "]\r\n";
    device.send(chatter);
    const std::string last = "<< [GC:" + std::to_string(kMaxResponseLines + 4) + "]";
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, last); }));
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        ASSERT_EQ(client.inFlight.size(), 1u);
        EXPECT_EQ(client.inFlight.front().responseLines.size(), kMaxResponseLines);
    }
    device.send("ok\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipelineClear(); }));
    const std::string answer = consoleMessages(client).back();
    EXPECT_EQ(answer.rfind("<< [GC:0]\n[GC:1]\n", 0), 0u);
    EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), static_cast<long>(kMaxResponseLines));
}

TEST_F(PipelineProtocol, AFailedExclusiveLineDropsTheRestOfItsQueue) {
    becomeIdle();
    queueExclusive("G21\n");
    queueExclusive("G91\n");
    queueExclusive("G0 Z1\n");
    ASSERT_TRUE(device.waitForInput("G21\n"));
    letWorkerRun();
    EXPECT_EQ(device.input(), "G21\n");  // one exclusive line at a time
    device.send("error:20\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipelineClear(); }));
    EXPECT_TRUE(consoleHas(client, "<< " + formatMessage("log.blocking_command_failed", "error:20")));
    letWorkerRun();
    EXPECT_EQ(device.input(), "G21\n");
}

TEST_F(PipelineProtocol, BuildInformationIsAskedOncePerConnection) {
    device.send(kIdleReport);
    ASSERT_TRUE(device.waitForInput("$I\n"));
    device.send("[VER:1.1h.20190825:]\r\n[OPT:VNMZL,15,128]\r\nok\r\n");
    ASSERT_TRUE(device.waitForInput("$$\n"));  // the motion settings for the estimate, asked at once
    device.send("ok\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipelineClear(); }));
    letWorkerRun();
    EXPECT_EQ(device.input(), "$I\n$$\n");
    const FirmwareInfo firmware = client.getFirmwareInfo();
    EXPECT_EQ(firmware.versionMajor, 1);
    EXPECT_EQ(firmware.versionMinor, 1);
    EXPECT_TRUE(firmware.optionsSeen);

    // A new connection forgets what the controller said and asks again, once.
    device.expectWakeUp();
    ASSERT_TRUE(client.connect(device.port(), 115200));
    ASSERT_TRUE(device.waitForInput("\n"));
    device.clearInput();
    device.send(kIdleReport);
    ASSERT_TRUE(device.waitForInput("$I\n"));
    device.send("error:9\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipelineClear(); }));
    letWorkerRun();
    EXPECT_EQ(device.input(), "$I\n");
}

// After the build information the client reads the settings for itself: nothing of it reaches the
// console, the motion settings follow, and the client is ready once it is answered.
TEST_F(PipelineProtocol, MotionSettingsAreReadQuietlyAfterTheBuildInformation) {
    device.send(kIdleReport);
    ASSERT_TRUE(device.waitForInput("$I\n"));
    device.send(kBuildInfo + std::string("ok\r\n"));
    ASSERT_TRUE(device.waitForInput("$I\n$$\n"));
    EXPECT_FALSE(client.isReadyIdle()) << "the read is under way";
    device.send("$1=255\r\n$11=0.020\r\n$110=3000.000\r\n$122=50.000 (z accel)\r\n$130=200.000\r\nok\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
    const MotionSettings settings = client.getMotionSettings();
    EXPECT_EQ(settings.stepIdleDelayMs, 255);
    EXPECT_EQ(settings.junctionDeviation, 0.020);
    EXPECT_EQ(settings.maxRate[0], 3000);
    EXPECT_EQ(settings.acceleration[2], 50);
    EXPECT_EQ(settings.maxRate[1], 500) << "what the dump does not name stays at GRBL's default";
    const std::vector<std::string> console = consoleMessages(client);
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[console.size() - 2], "<< [VER:1.1h.20190825:]\n[OPT:VNMZL,15,128]\nok");
    EXPECT_EQ(console.back().rfind("<< " + formatMessage("log.controller_environment", "GRBL 1.1").substr(0, 20), 0), 0u)
        << "the last console line says what the controller is: " << console.back();
    for (const std::string& line : console) {
        EXPECT_EQ(line.find("$$"), std::string::npos) << line;
        EXPECT_EQ(line.find("$110"), std::string::npos) << line;
    }

    // A settings write updates them; a new connection starts again from GRBL's defaults.
    queueExclusive("$110=1500\n");
    ASSERT_TRUE(device.waitForInput("$110=1500\n"));
    device.send("ok\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.getMotionSettings().maxRate[0] == 1500; }));
    queueExclusive("$111=abc\n");
    ASSERT_TRUE(device.waitForInput("$111=abc\n"));
    device.send("ok\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipelineClear(); }));
    EXPECT_EQ(client.getMotionSettings().maxRate[1], 500);
    client.disconnect();
    EXPECT_EQ(client.getMotionSettings(), MotionSettings());
}

TEST_F(PipelineProtocol, BuildInformationIsNotAskedWhenVersionAndOptionsWereSeen) {
    device.send(std::string("Grbl 1.1h ['$' for help]\r\n[OPT:V,15,128]\r\n") + kIdleReport);
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
    letWorkerRun();
    EXPECT_TRUE(client.isReadyIdle());
    EXPECT_EQ(device.input(), "");
}

TEST_F(PipelineProtocol, EndlessTextWithoutALineEndStaysBounded) {
    becomeIdle();
    const std::string noise(64 * 1024, 'x');
    device.send(noise);
    device.send("\r\nok\r\n");
    const std::string warning = "<< " + formatMessage("log.response_without_command", "ok");
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, warning); }));
    std::size_t noiseShown = 0;
    for (const std::string& message : consoleMessages(client)) {
        EXPECT_LE(message.size(), kMaxReceivedLineLength + 3);
        if (message.rfind("<< xxxx", 0) == 0) noiseShown += message.size() - 3;
    }
    EXPECT_EQ(noiseShown, noise.size());  // nothing lost, only cut
    EXPECT_TRUE(client.isReadyIdle());
}

TEST_F(PipelineProtocol, ConsoleKeepsTheLast1000Entries) {
    becomeIdle();
    std::string messages;
    for (int i = 0; i < 1205; ++i) messages += "[MSG:note " + std::to_string(i) + "]\r\n";
    device.send(messages);
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< [MSG:note 1204]"); }));
    const std::vector<std::string> console = consoleMessages(client);
    ASSERT_EQ(console.size(), kConsoleMaxEntries);
    EXPECT_EQ(console.front(), "<< [MSG:note 205]");
    const std::regex stamped(R"(\[\d\d:\d\d:\d\d\] (<<|>>) [\s\S]*)");
    for (const std::string& entry : client.copyConsole()) EXPECT_TRUE(std::regex_match(entry, stamped)) << entry;
    client.clearConsole();
    EXPECT_TRUE(client.copyConsole().empty());
}

// Between status queries an idle worker sleeps, but not through what needs it: bytes from the
// controller and queued commands are handled at once, long before the next query is due.
TEST(IdleWorker, WakesForReceivedBytesAndQueuedCommands) {
    testsupport::FakeDevice device;
    // The first status query goes out at once, the next only after 30 s.
    CncController client{WorkerTiming{std::chrono::milliseconds(5), std::chrono::seconds(30), std::chrono::milliseconds(5)}};
    ASSERT_TRUE(client.connect(device.port(), 115200));
    ASSERT_TRUE(device.waitForInput("\n"));
    device.clearInput();
    device.send(kBuildInfo);
    device.send(kIdleReport);
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }, std::chrono::seconds(3)));

    device.send("[MSG:Caution: Unlocked]\r\n");
    EXPECT_TRUE(waitUntil([&] { return consoleHas(client, "<< [MSG:Caution: Unlocked]"); }, std::chrono::seconds(3)));

    client.sendMdi("G4 P0");
    ASSERT_TRUE(device.waitForInput("G4 P0\n"));
    device.send("ok\r\n");
    EXPECT_TRUE(waitUntil([&] { return client.getRxBytesInFlight() == 0; }, std::chrono::seconds(3)));

    // Closing the port is not held up by the worker waiting on it: the same port opens again at once.
    client.disconnect();
    EXPECT_TRUE(client.connect(device.port(), 115200));
}

}  // namespace
