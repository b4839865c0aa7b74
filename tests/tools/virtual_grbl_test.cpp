// The virtual controller behind its pseudo-terminal, talked to through our serial port like a board.
#include "serial_session.h"
#include "virtual_grbl/virtual_grbl.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The welcome line the controller prints on each reset; the tests wait for it before sending
// anything the controller should answer.
const std::string kWelcome = "Grbl 1.1h ['$' for help]\r\n";

// True only when the text is non-empty and every byte has its top bit set. For example "\x80\xff"
// gives true, "\x80A" gives false, and "" gives false, so an empty read never counts as noise.
bool onlyNoise(const std::string& bytes) {
    for (const char c : bytes) {
        if ((static_cast<unsigned char>(c) & 0x80) == 0) return false;
    }
    return !bytes.empty();
}

}  // namespace

// The client session lives in an inner scope so that its port closes before the reopen further
// down.
TEST(VirtualGrbl, GreetsWheneverThePortIsOpenedAndLosesWhatCameDuringBoot) {
    vgrbl::VirtualGrbl grbl;
    {
        SerialSession client(grbl.devicePath());
        client.send("\r\n\r\n");  // the wake-up a client sends at once arrives while the board boots
        ASSERT_TRUE(client.waitFor(kWelcome));
        client.send("?");
        ASSERT_TRUE(client.waitFor(">\r\n"));
        // The first kWelcome.size() + 3 bytes must be "\r\n", the welcome line, then '<'. Since no
        // "ok" sits between the welcome and the status report, the wake-up bytes sent during boot
        // were dropped.
        EXPECT_EQ(client.allReceived().substr(0, kWelcome.size() + 3), "\r\n" + kWelcome + "<")
            << "the status report follows the welcome line with no answer in between";
        // Realtime "?" is not counted as a line, so the list stays empty after the wake-up and the
        // query.
        EXPECT_TRUE(grbl.receivedLines().empty()) << "nothing sent before the welcome reached the controller";
        client.send("G0 X5\n");
        ASSERT_TRUE(client.waitFor("ok\r\n"));
        // "ok" for a motion line can come before the move ends, so the test waits for Idle before
        // closing.
        ASSERT_TRUE(testsupport::waitUntil([&] { return grbl.stateText() == "Idle"; }));
    }
    // The controller has to notice the hang-up before the port is reopened; otherwise the reopen
    // might not count as a new connection and reset.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !grbl.clientConnected(); }));
    SerialSession again(grbl.devicePath());
    ASSERT_TRUE(again.waitFor(kWelcome)) << "reopening resets the board again";
    again.send("?");
    // G0 X5 ran in the first session, so an all-zero position proves the reopen reset the board.
    EXPECT_TRUE(again.waitFor("<Idle|MPos:0.000,0.000,0.000|")) << "a board reset loses the position";
}

TEST(VirtualGrbl, ManualSessionGetsGrblFormattedAnswers) {
    vgrbl::VirtualGrbl grbl;
    SerialSession client(grbl.devicePath());
    ASSERT_TRUE(client.waitFor(kWelcome));
    client.send("$$\n");
    // waitFor only moves its consumed mark forward, so these two calls together check that
    // settings $0, $1 and $130 to $132 appear in that order in the $$ listing.
    ASSERT_TRUE(client.waitFor("$0=10\r\n$1=25\r\n"));
    ASSERT_TRUE(client.waitFor("$130=200.000\r\n$131=200.000\r\n$132=200.000\r\nok\r\n")) << "GRBL's defaults";
    client.send("?");
    EXPECT_TRUE(client.waitFor("<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n"));
    client.send("G1 X10 F600\n");
    ASSERT_TRUE(client.waitFor("ok\r\n"));
    client.send("?");
    // An F600 move of 10 units is still running when the next query arrives, so the state is Run
    // rather than Idle.
    EXPECT_TRUE(client.waitFor("<Run|MPos:"));
}

TEST(VirtualGrbl, ClientAtTheWrongSpeedHearsOnlyNoiseUntilItMatches) {
    vgrbl::VirtualGrbl grbl;
    // The client opens at 9600 while the controller, as the later switch to 115200 shows, talks at
    // 115200.
    SerialSession client(grbl.devicePath(), 9600);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        client.pump();
        // Wrong-speed bytes do not match the welcome text, so the test waits for a byte count
        // instead.
        return client.unconsumed().size() >= kWelcome.size();
    }));
    EXPECT_TRUE(onlyNoise(client.unconsumed())) << "the welcome line at the wrong speed";
    // The noise is marked consumed so the later waitFor for the status report cannot match inside
    // it.
    client.consumeAll();
    client.send("G0 X5\n");
    // Expected to time out: 300 ms pass and the controller still records no line.
    EXPECT_FALSE(testsupport::waitUntil([&] { return !grbl.receivedLines().empty(); }, 300ms))
        << "what is sent at the wrong speed never arrives";
    // The speed changes on the open port, so no new connection and no reset takes place.
    client.port().setBaudrate(115200);
    client.send("?");
    EXPECT_TRUE(client.waitFor("<Idle|"));
}

TEST(VirtualGrbl, RecordsLinesAndRealtimeBytesAsTheyArrive) {
    vgrbl::VirtualGrbl grbl;
    SerialSession client(grbl.devicePath());
    ASSERT_TRUE(client.waitFor(kWelcome));
    client.send("G1 X50 F600\n");
    ASSERT_TRUE(client.waitFor("ok\r\n"));
    client.send("!");
    // "!" is a feed hold; the run started by G1 now reports Hold:0.
    ASSERT_TRUE(testsupport::waitUntil([&] { return grbl.stateText() == "Hold:0"; }));
    client.send("~");
    client.send("$J=G91 X1 F100\n");
    // "~" resumes the cycle, so the jog comes while motion runs and gets error:8.
    ASSERT_TRUE(client.waitFor("error:8\r\n")) << "no jog while a cycle runs";
    const std::vector<vgrbl::ReceivedItem> items = grbl.received();
    // Four items in arrival order: the two lines without their newline, and the two realtime bytes
    // between them.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "G1 X50 F600");
    EXPECT_EQ(items[1].text, "!");
    EXPECT_EQ(items[2].text, "~");
    EXPECT_EQ(items[3].text, "$J=G91 X1 F100");
    EXPECT_EQ(grbl.receivedRealtime(), "!~");
    const vgrbl::ReceiveCounters counters = grbl.counters();
    // Only the G1 and $J lines count as lines; "!" and "~" count only as realtime bytes.
    EXPECT_EQ(counters.linesReceived, 2);
    EXPECT_EQ(counters.rxOverflows, 0);
    // "G1 X50 F600\n" is 12 bytes, so the receive buffer held at least that many at once.
    EXPECT_GE(counters.rxMaxFill, 12u);
    grbl.clearRecord();
    EXPECT_TRUE(grbl.received().empty());
}

TEST(VirtualGrbl, InjectedErrorAndAlarmReachTheClient) {
    vgrbl::VirtualGrbl grbl;
    SerialSession client(grbl.devicePath());
    ASSERT_TRUE(client.waitFor(kWelcome));
    // Sets the controller to answer the second line with error:20. The first line still gets "ok",
    // as the expected text shows.
    grbl.failLine(2, 20);
    // Both lines go out in a single write, and the answers come back in line order.
    client.send("G0 X1\nG0 X2\n");
    ASSERT_TRUE(client.waitFor("ok\r\nerror:20\r\n"));
    grbl.raiseAlarm(2);
    ASSERT_TRUE(client.waitFor("ALARM:2\r\n[MSG:Reset to continue]\r\n"));
    // 0x18 (Ctrl-X) is GRBL's soft reset. After an alarm, the welcome is followed by the unlock
    // hint.
    client.send("\x18");
    EXPECT_TRUE(client.waitFor(kWelcome + "[MSG:'$H'|'$X' to unlock]\r\n"));
}

TEST(VirtualGrbl, NoiseSplitWritesAndDelayedAnswers) {
    vgrbl::VirtualGrbl grbl;
    SerialSession client(grbl.devicePath());
    ASSERT_TRUE(client.waitFor(kWelcome));

    // The controller sends 64 top-bit bytes, and the test waits until at least that many have
    // arrived before checking them.
    grbl.sendNoise(64);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        client.pump();
        return client.unconsumed().size() >= 64;
    }));
    EXPECT_TRUE(onlyNoise(client.unconsumed()));
    client.consumeAll();

    // One byte per write, 2 ms apart: the 44 bytes of the answer cannot arrive in less than 86 ms.
    grbl.setSplitWrites(1);
    auto start = std::chrono::steady_clock::now();
    client.send("$I\n");
    ASSERT_TRUE(client.waitFor("[VER:1.1h.20190830:]\r\n[OPT:V,15,128]\r\nok\r\n"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 86ms);
    // Split writes are turned off again so the delay measured below comes only from the answer
    // delay.
    grbl.setSplitWrites(0);

    // The delay is checked only from below; sending and polling can only add time.
    grbl.setAnswerDelay(300ms);
    start = std::chrono::steady_clock::now();
    client.send("?");
    ASSERT_TRUE(client.waitFor("<Idle|"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

TEST(VirtualGrbl, UnresponsiveControllerAnswersNothingUntilItRecovers) {
    vgrbl::VirtualGrbl grbl;
    SerialSession client(grbl.devicePath());
    ASSERT_TRUE(client.waitFor(kWelcome));
    grbl.setUnresponsive(true);
    client.send("?");
    // No "<" arrives within 300 ms while the controller is unresponsive.
    EXPECT_FALSE(client.waitFor("<", 300ms));
    grbl.setUnresponsive(false);
    // No second "?" is sent, so the status report expected here answers the query sent while the
    // controller was unresponsive.
    EXPECT_TRUE(client.waitFor("<Idle|"));
}

TEST(VirtualGrbl, HangUpMakesTheDeviceVanishUnderTheClient) {
    vgrbl::VirtualGrbl grbl;
    SerialSession client(grbl.devicePath());
    ASSERT_TRUE(client.waitFor(kWelcome));
    client.send("G1 X100 F100\n");
    ASSERT_TRUE(client.waitFor("ok\r\n"));
    grbl.hangUp();  // (the device number may be handed to another pseudo-terminal at once, so no path check)
    // Any of the three calls may be the first to fail on the vanished device; the test only needs
    // one of them to throw.
    EXPECT_THROW(
        {
            client.pump();
            client.send("?");
            client.pump();
        },
        serial::IOException);
}

TEST(VirtualGrbl, OptionsReachTheController) {
    vgrbl::Options options;
    // Settings passed in Options replace the defaults; here $22=1 and $110=1234.5.
    options.settings = {{22, 1}, {110, 1234.5}};
    options.plateTopZ = std::nullopt;
    vgrbl::VirtualGrbl grbl(options);
    // The state is Alarm right after construction, before any client has opened the port.
    EXPECT_EQ(grbl.stateText(), "Alarm") << "homing enabled locks at power-up";
    EXPECT_DOUBLE_EQ(grbl.setting(110), 1234.5);

    options.settings = {{0, 1}};
    // Construction checks the options and throws for this $0 value and, below, for a baud rate of
    // 12345.
    EXPECT_THROW(vgrbl::VirtualGrbl{options}, std::invalid_argument);
    options.settings.clear();
    options.baudRate = 12345;
    EXPECT_THROW(vgrbl::VirtualGrbl{options}, std::invalid_argument);
}
