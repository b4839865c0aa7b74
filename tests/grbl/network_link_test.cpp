// The client over a network connection: a whole job to the virtual controller on a TCP port, the peer
// closing mid-job, and the peers that are not a controller (refused, silent, HTTP, endless text).
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"
#include "client_test_support.h"
#include "grbl/controller_line.h"
#include "grbl/grbl_protocol.h"
#include "loopback_server.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::consoleHas;
using testsupport::consoleMessages;
using testsupport::waitUntil;

namespace {

// The virtual controller from virtualMachine, reached over TCP, with the given firmware and time
// scale.
vgrbl::Options networkBoard(vgrbl::Firmware firmware, double timeScale) {
    vgrbl::Options options = testsupport::virtualMachine(timeScale);
    options.tcpPort = 0;
    options.firmware = firmware;
    return options;
}

// A raster as CAM writes it: words glued together, `.5`-style numbers, a comment now and then.
std::vector<std::string> raster(int count) {
    // These three setup lines count toward `count`, so the result has exactly `count` lines.
    std::vector<std::string> texts = {"G21G90", "G0X0Y0", "M3S1000"};
    char text[64];
    // Cells run 100 to a row in a serpentine. Even rows go left to right and odd rows come back: i
    // = 150 gives row 1, column 99 − 50 = 49, so X12.25. The first cell of each row instead steps
    // Y by 0.5 with a comment. S cycles through 200 to 999.
    for (int i = 0; static_cast<int>(texts.size()) < count; ++i) {
        const int row = i / 100;
        const int column = row % 2 == 0 ? i % 100 : 99 - i % 100;
        if (i % 100 == 0) std::snprintf(text, sizeof text, "G1Y%.1f F3000 (row %d)", row * 0.5, row);
        else std::snprintf(text, sizeof text, "G1X%.2fS%d", column * 0.25, 200 + (i * 37) % 800);
        texts.push_back(text);
    }
    return texts;
}

class NetworkLink : public testsupport::ClientOnVirtualGrbl {
protected:
    // On failure the console is printed, skipping the flood test's runs of A and cutting each
    // message to 160 characters.
    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& message : consoleMessages(client)) {
                if (message.find("AAAA") == std::string::npos) std::cout << "  console: " << message.substr(0, 160) << "\n";
            }
        }
    }

    // Both the shown state and the connection flag must agree, so the state text alone does not
    // pass.
    bool disconnected() { return client.getStateText() == "Disconnected" && !client.isConnected(); }

    bool consoleContains(const std::string& part) {
        for (const std::string& message : consoleMessages(client)) {
            if (message.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(NetworkLink, AFiftyThousandLineJobArrivesWholeThroughTheReportedWindow) {
    vgrbl::VirtualGrbl machine(networkBoard(vgrbl::Firmware::GrblHal, 1e6));
    ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
    ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
    const FirmwareInfo firmware = client.getFirmwareInfo();
    EXPECT_EQ(firmware.family, FirmwareFamily::GrblHal);
    // The client streams into the 1024 bytes this board reports.
    EXPECT_EQ(firmware.receiveBufferBytes, 1024);
    EXPECT_TRUE(consoleContains("grblHAL 1.1"));
    // A board that does not reset answered the wake-up; no answer went unmatched.
    EXPECT_FALSE(consoleContains(formatMessage("log.response_without_command", "ok")));
    // Clearing the record leaves only the job's lines for the comparison below.
    machine.clearRecord();

    const std::vector<std::string> program = raster(50000);
    load(program);
    client.startJob();
    double seconds = 0;
    ASSERT_TRUE(waitUntil([&] { return client.consumeJobCompletion(seconds); }, 120s));
    std::vector<std::string> sent;  // the comments are dropped before sending
    // The expected lines go through the same line preparation the client uses, so a change there
    // moves both sides of the comparison.
    for (const std::string& line : program) sent.push_back(lineForController(line, ControllerLineRoom()));
    EXPECT_EQ(machine.receivedLines(), sent);
    const vgrbl::ReceiveCounters counters = machine.counters();
    EXPECT_EQ(counters.rxOverflows, 0u);
    // A fill between 128 and 1024 shows the client went past a small window but never beyond the
    // reported one. No overflows confirms nothing was lost.
    EXPECT_GT(counters.rxMaxFill, 128u);  // more than a 128-byte window could have put there
    EXPECT_LT(counters.rxMaxFill, 1024u);
}

TEST_F(NetworkLink, ThePeerClosingMidJobHaltsItAndNamesTheLine) {
    vgrbl::VirtualGrbl machine(networkBoard(vgrbl::Firmware::FluidNC, 20.0));
    connectIdle(machine);
    EXPECT_EQ(client.getFirmwareInfo().family, FirmwareFamily::FluidNC);
    load(raster(5000));
    client.startJob();
    // Waiting for more than 20 answers puts the hang-up in the middle of the job, not before
    // streaming starts.
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20; }));

    const auto closed = std::chrono::steady_clock::now();
    machine.hangUp();
    ASSERT_TRUE(waitUntil([&] { return disconnected(); }, 2s));
    // The delay is printed, not asserted; the 2 s bound above is the only limit.
    const auto noticed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed);
    std::cout << "[ MEASURED ] peer close noticed after " << noticed.count() << " ms\n";
    EXPECT_TRUE(halted());
    EXPECT_TRUE(consoleContains("closed the connection"));
    // The count is read after the link is down, so it is final, and the log line must name exactly
    // that line.
    const int lastLine = client.getLinesAcked();
    EXPECT_TRUE(logged(formatMessage("log.link_lost_last_line", std::to_string(lastLine))));
    // Nothing tries again by itself.
    EXPECT_FALSE(waitUntil([&] { return client.isConnected(); }, 300ms));
}

TEST_F(NetworkLink, PeersThatAreNotAControllerEndWithAClearMessage) {
    const std::string refused = testsupport::LoopbackServer::closedAddress();
    // Stays silent until the client sends something, then answers like a web server. It closes
    // gracefully so the text arrives before the close.
    testsupport::LoopbackServer http([](int socket, const std::atomic<bool>& stopping) {
        while (!stopping && testsupport::receiveSome(socket, 20).empty()) {
        }
        testsupport::sendAll(socket, "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\n\r\n<html>Bad Request</html>\r\n");
        testsupport::closeGracefully(socket, stopping);
    });
    const struct {
        const char* name;
        std::string address;
        std::string expected;
    } cases[] = {
        {"refused", refused, "Connection refused"},
        {"http", http.address(), "HTTP/1.1 400 Bad Request"},
    };
    // The same client tries each peer in turn. Each attempt must end disconnected, with the port
    // closed and the refusal or the peer's own words in the console.
    for (const auto& c : cases) {
        client.connect(c.address, 115200);
        ASSERT_TRUE(waitUntil([&] { return disconnected(); }, 7s)) << c.name;
        EXPECT_TRUE(consoleContains(c.expected)) << c.name;
        EXPECT_FALSE(client.isPortOpen()) << c.name;
    }
}

// A full accept queue makes the kernel drop the handshake: the connect waits its 5 s and gives up.
TEST_F(NetworkLink, AHostThatNeverAnswersTheConnectTimesOutOnTheWorker) {
    // With backlog 0 and no behaviour the server never accepts, so the four connects below can
    // fill its queue.
    testsupport::LoopbackServer full(nullptr, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so each connect returns at once and the kernel carries on the handshake.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(full.address().substr(10))));
        (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    const auto before = std::chrono::steady_clock::now();
    // connect returns true at once. The timeout shows up later, as the state going back to
    // Disconnected and a console message.
    ASSERT_TRUE(client.connect(full.address(), 115200));
    // The caller never waits on the network (the connect's wait is 5 s).
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
    EXPECT_EQ(client.getStateText(), "Connecting");
    ASSERT_TRUE(waitUntil([&] { return disconnected(); }, 8s));
    EXPECT_TRUE(consoleContains("did not answer within 5 s"));
    for (const int filler : fillers) ::close(filler);
}

// Shown not responding within 3 s, and disconnected with a message naming it once 5 s have passed
// without a greeting or a status report.
TEST_F(NetworkLink, AHostThatAcceptsAndNeverAnswersIsShownNotRespondingThenDisconnected) {
    // Accepts and never writes, so the client has a connection but no greeting and no status
    // report.
    testsupport::LoopbackServer silent([](int, const std::atomic<bool>& stopping) {
        while (!stopping) std::this_thread::sleep_for(5ms);
    });
    ASSERT_TRUE(client.connect(silent.address(), 115200));
    // notRespondingSince gets set while the state still reads Connecting, before the 5 s limit
    // disconnects.
    ASSERT_TRUE(waitUntil([&] { return client.notRespondingSince().has_value(); }, 3s));
    EXPECT_EQ(client.getStateText(), "Connecting");
    EXPECT_FALSE(client.isReadyIdle());
    ASSERT_TRUE(waitUntil([&] { return disconnected(); }, 8s));
    // Dropping the translated text's first two characters means the expected console text is the
    // address followed directly by the rest of it.
    const std::string saying = std::string(tr("halt.no_greeting")).substr(2);  // after the link's name
    EXPECT_TRUE(consoleContains(silent.address() + saying));
}

TEST_F(NetworkLink, AMegabyteWithoutALineEndIsCutAndSaidOnce) {
    testsupport::LoopbackServer flood([](int socket, const std::atomic<bool>& stopping) {
        // One mebibyte of A with no line end, then a line end and a greeting the client must still
        // recognise.
        testsupport::sendAll(socket, std::string(1 << 20, 'A'));
        testsupport::sendAll(socket, "\r\nGrbl 1.1h ['$' for help]\r\n");
        while (!stopping) testsupport::receiveSome(socket, 10);
    });
    ASSERT_TRUE(client.connect(flood.address(), 115200));
    ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< Grbl 1.1h ['$' for help]"); }, 10s));
    const std::vector<std::string> messages = consoleMessages(client);
    int notes = 0;
    for (const std::string& message : messages) {
        // Every console entry, cut lines included, stays within the line limit plus the three
        // characters of the "<< " prefix seen on the greeting.
        EXPECT_LE(message.size(), kMaxReceivedLineLength + 3) << message.substr(0, 20) << "..." << message.substr(message.size() - 60);
        // Entries mentioning 4096 are counted as notes about the cut; the flood must produce
        // exactly one.
        if (message.find("4096") != std::string::npos) notes++;
    }
    EXPECT_EQ(notes, 1);
    // The console never holds more than its maximum number of entries, however much text arrives.
    EXPECT_LE(messages.size(), kConsoleMaxEntries);
    // Cutting an over-long line does not end the connection.
    EXPECT_TRUE(client.isConnected());
}

}  // namespace
