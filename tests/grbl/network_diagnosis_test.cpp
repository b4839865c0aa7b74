// The diagnosis of a network address against loopback peers: a network board that answers, a closed
// port, a web server, a peer that says nothing, and a typed text that is no address.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"
#include "client_test_support.h"
#include "loopback_server.h"
#include "serial/network_findings.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

using namespace std::chrono_literals;
using Status = DiagStepStatus;
using testsupport::waitUntil;

namespace {

// One case's peer: a virtual board or a loopback server, plus the text given to the diagnosis. It
// is destroyed at the end of each loop pass, which stops that peer before the next case starts.
struct Peer {
    std::unique_ptr<vgrbl::VirtualGrbl> board;
    std::unique_ptr<testsupport::LoopbackServer> server;
    std::string address;
};

// Reads the client's first bytes for up to a second, answers with an HTTP error, then closes
// gracefully so the client reads the reply rather than a reset.
void answerLikeAWebServer(int socket, const std::atomic<bool>& stopping) {
    testsupport::receiveSome(socket, 1000);
    testsupport::sendAll(socket, "HTTP/1.1 400 Bad Request\r\nServer: esp-httpd\r\n\r\n");
    testsupport::closeGracefully(socket, stopping);
}

// Holds the accepted connection open and silent until the server shuts down.
void sayNothing(int, const std::atomic<bool>& stopping) {
    while (!stopping) std::this_thread::sleep_for(5ms);
}

// Dereferences the parse result without checking it, so it is only called with addresses that
// parse.
serial::NetworkAddress addressOf(const std::string& text) { return *serial::parseNetworkAddress(text); }

TEST(NetworkDiagnosis, EndsEachSituationWithItsStepsAndAdvice) {
    setLanguage(1);
    // Each case lists the four step statuses in order. Pending marks steps never reached after an
    // earlier one failed: the closed port fails the second step, and a text without a port fails
    // the first.
    const struct {
        const char* name;
        std::function<void(Peer&)> arrange;
        std::array<Status, 4> steps;
        bool success;
        std::function<std::string(const Peer&)> summary;
        std::string identity;  // the last step's detail on success
    } cases[] = {
        {"grblHAL board",
         [](Peer& p) {
             vgrbl::Options options = testsupport::virtualMachine(50.0);
             options.tcpPort = 0;
             options.firmware = vgrbl::Firmware::GrblHal;
             p.board = std::make_unique<vgrbl::VirtualGrbl>(options);
             p.address = p.board->devicePath();
         },
         {Status::Done, Status::Done, Status::Done, Status::Done}, true,
         [](const Peer&) { return std::string(tr("diag.summary_success")); }, "grblHAL 1.1"},
        {"closed port", [](Peer& p) { p.address = testsupport::LoopbackServer::closedAddress(); },
         {Status::Done, Status::Failed, Status::Pending, Status::Pending}, false,
         [](const Peer& p) {
             // The expected summary comes from the same verdict function the client uses, so the
             // test follows its wording instead of copying it.
             return connectVerdict(serial::ConnectFailure::Refused, addressOf(p.address), "").summary;
         }, ""},
        {"web server",
         [](Peer& p) {
             p.server = std::make_unique<testsupport::LoopbackServer>(answerLikeAWebServer);
             p.address = p.server->address();
         },
         {Status::Done, Status::Done, Status::Done, Status::Failed}, false,
         [](const Peer& p) { return notAControllerVerdict(addressOf(p.address), "HTTP").summary; }, ""},
        {"silent peer",
         [](Peer& p) {
             p.server = std::make_unique<testsupport::LoopbackServer>(sayNothing);
             p.address = p.server->address();
         },
         {Status::Done, Status::Done, Status::Failed, Status::Failed}, false,
         [](const Peer& p) { return notAControllerVerdict(addressOf(p.address), "").summary; }, ""},
        {"no port typed", [](Peer& p) { p.address = "tcp://127.0.0.1"; },
         {Status::Failed, Status::Pending, Status::Pending, Status::Pending}, false,
         [](const Peer&) { return std::string(tr("diag.summary_net_bad_address")); }, ""},
    };
    // One client serves every case; only its diagnosis is started again for each peer.
    CncController client(testsupport::fastTiming());
    DiagnosisSetup setup;
    setup.timing.stepStartPause = 1ms;
    setup.timing.stepDonePause = 1ms;
    // A 500 ms answer window lets the silent peer fail its steps well within the 8 s wait below.
    setup.timing.answerWindow = 500ms;
    setup.timing.pollTick = 10ms;
    client.setDiagnosisSetup(setup);
    for (const auto& c : cases) {
        Peer peer;
        c.arrange(peer);
        client.startDiagnosis(peer.address);
        ASSERT_TRUE(waitUntil([&] { return client.diagnosisSnapshot().finished; }, 8s)) << c.name;
        const DiagnosisSnapshot result = client.diagnosisSnapshot();
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(result.steps[i].status, c.steps[i]) << c.name << " step " << i + 1;
        EXPECT_EQ(result.success, c.success) << c.name;
        EXPECT_EQ(result.summary, c.summary(peer)) << c.name;
        EXPECT_EQ(result.target, peer.address) << c.name;
        EXPECT_EQ(result.steps[0].title, tr("diag.step_look_up")) << c.name;
        // Only a successful run puts the board's identity into the fourth step's detail and sets
        // the port to the address.
        if (c.success) {
            EXPECT_EQ(result.steps[3].detail, c.identity) << c.name;
            EXPECT_EQ(result.port, peer.address) << c.name;
        }
    }
}

TEST(NetworkDiagnosis, ANonGrblAnswerIsQuotedPrintably) {
    EXPECT_EQ(receivedExcerpt("HTTP/1.1 400 Bad Request\r\nServer: x\r\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(receivedExcerpt(std::string("\x80\x81\x01") + "abc"), "abc");
    EXPECT_EQ(receivedExcerpt(std::string(100, 'x')).size(), 40u);
}

}  // namespace
