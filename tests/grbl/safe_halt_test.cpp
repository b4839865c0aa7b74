// Halts that must leave the machine safe and say only what is known, against the virtual controller
// behind the link relay: an error answer mid-job, link freezes of 3 s and 10 s, a controller frozen in
// Run, a silent controller and a mute network peer. Each case holds what the controller received and
// when against what the console said and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"
#include "loopback_server.h"
#include "virtual_grbl/link_relay.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::waitUntil;

namespace {

// A cut under a running spindle and flood coolant: down at the plunge feed, then 1 mm moves at the
// cutting feed (about half a second each at time scale 1).
std::vector<std::string> cuttingJob(int moves) {
    std::vector<std::string> texts = {"G21 G90", "G0 Z5", "G0 X0 Y0", "M3 S10000", "M8", "G1 Z-0.5 F150", "G1 F600"};
    char text[64];
    for (int i = 0; i < moves; ++i) {
        std::snprintf(text, sizeof text, "G1 X%d Y%.1f", (i % 2) * 1, i * 0.01);
        texts.push_back(text);
    }
    texts.push_back("M30");
    return texts;
}

class SafeHalts : public testsupport::ClientOnVirtualGrbl {
protected:
    void start(vgrbl::Options options) {
        machine = std::make_unique<vgrbl::VirtualGrbl>(options);
        relay = std::make_unique<vgrbl::LinkRelay>(machine->devicePath());
        ASSERT_TRUE(client.connect(relay->devicePath(), 115200));
        ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
        machine->clearRecord();
        client.clearConsole();  // each case's steps are looked for afresh
    }

    void TearDown() override {
        watching = false;
        if (watcher.joinable()) watcher.join();
        if (HasFailure()) testsupport::printConsoleTail(client, 40);
    }

    // Notes when each console entry first appears, from now on, to print a timeline with the controller's
    // record beside it.
    void watchConsole() {
        watching = true;
        watcher = std::thread([this] {
            std::size_t seen = testsupport::consoleMessages(client).size();
            while (watching) {
                const std::vector<std::string> messages = testsupport::consoleMessages(client);
                if (messages.size() < seen) seen = 0;
                for (; seen < messages.size(); ++seen) {
                    std::lock_guard<std::mutex> lock(seenMutex);
                    seenAt.emplace_back(Clock::now(), messages[seen]);
                }
                std::this_thread::sleep_for(2ms);
            }
        });
    }

    // What the controller received (real-time bytes and the soft reset) and what the console said, in
    // time order from `origin`, in milliseconds.
    void printTimeline(Clock::time_point origin) {
        std::this_thread::sleep_for(20ms);  // the watcher's last look
        watching = false;
        if (watcher.joinable()) watcher.join();
        std::vector<std::pair<Clock::time_point, std::string>> events;
        {
            std::lock_guard<std::mutex> lock(seenMutex);
            events = std::move(seenAt);
            seenAt.clear();
        }
        for (const vgrbl::ReceivedItem& item : machine->received()) {
            if (!item.realtime || item.text[0] == '?') continue;
            char text[32];
            std::snprintf(text, sizeof text, "controller received 0x%02X", static_cast<unsigned>(item.text[0]) & 0xFF);
            events.emplace_back(item.at, text);
        }
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, what] : events) {
            if (what.rfind(">> G", 0) == 0 || what.rfind("<< ok", 0) == 0) continue;
            std::printf("  %7lld ms  %s\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(at - origin).count()),
                        what.substr(0, 140).c_str());
        }
    }

    // Where the console holds this translated step (its "<< " entry), or -1.
    int consoleIndex(const char* key) const {
        const std::vector<std::string> messages = testsupport::consoleMessages(client);
        const auto at = std::find(messages.begin(), messages.end(), std::string("<< ") + tr(key));
        return at == messages.end() ? -1 : static_cast<int>(at - messages.begin());
    }

    // Waits for the step and gives the moment it was seen (no earlier than when it was written).
    Clock::time_point awaitStep(const char* key, std::chrono::milliseconds limit = 8000ms) {
        EXPECT_TRUE(waitUntil([&] { return consoleIndex(key) >= 0; }, limit)) << key;
        return Clock::now();
    }

    // When the controller received the real-time byte (each one at most once), or nothing.
    std::optional<Clock::time_point> received(char byte) const {
        std::optional<Clock::time_point> at;
        int count = 0;
        for (const vgrbl::ReceivedItem& item : machine->received()) {
            if (!item.realtime || item.text[0] != byte) continue;
            if (count++ == 0) at = item.at;
        }
        EXPECT_LE(count, 1) << "byte 0x" << std::hex << (static_cast<unsigned>(byte) & 0xFF) << " sent more than once";
        return at;
    }

    // The steps of a halt that ends safe, in the console's order.
    void expectSafeStepsInOrder(int after) {
        const int held = consoleIndex("halt.hold_sent");
        const int confirmed = consoleIndex("halt.hold_confirmed");
        const int coolant = consoleIndex("halt.coolant_stop_sent");
        const int safe = consoleIndex("halt.safe_confirmed");
        EXPECT_LT(after, held);
        EXPECT_LT(held, confirmed);
        EXPECT_LT(confirmed, coolant);
        EXPECT_LT(coolant, safe);
    }

    std::unique_ptr<vgrbl::VirtualGrbl> machine;
    std::unique_ptr<vgrbl::LinkRelay> relay;
    std::thread watcher;
    std::atomic<bool> watching{false};
    std::mutex seenMutex;
    std::vector<std::pair<Clock::time_point, std::string>> seenAt;
};

}  // namespace

// An error answer mid-job: the hold, then once a report shows it complete the spindle stop and the
// coolant stop, each once; a plain resume is refused; resuming from the failed line empties the
// controller with a soft reset at rest and sends the preamble, which plunges at the program's plunge
// feed after the spin-up wait, then the program from there.
TEST_F(SafeHalts, ErrorHaltStopsSpindleAndCoolantOnceHeldAndResumesOnlyFromALine) {
    start(testsupport::virtualMachine(5.0));
    const std::vector<std::string> program = cuttingJob(60);
    load(program);
    machine->failLine(20, 20);
    watchConsole();
    const Clock::time_point started = Clock::now();
    client.startJob();
    const int failed = 19;  // 0-based: the 20th line the controller received
    ASSERT_TRUE(waitUntil([&] { return consoleIndex("halt.safe_confirmed") >= 0; }, 10000ms));
    const std::vector<std::string> messages = testsupport::consoleMessages(client);
    const auto error = std::find(messages.begin(), messages.end(),
                                 "<< Stream stopped on GRBL error at file line 20: error:20");
    ASSERT_NE(error, messages.end());
    expectSafeStepsInOrder(static_cast<int>(error - messages.begin()));
    const auto hold = received('!');
    const auto spindleStop = received('\x9E');
    const auto floodStop = received('\xA0');
    ASSERT_TRUE(hold && spindleStop && floodStop);
    EXPECT_LT(*hold, *spindleStop) << "the spindle stop only once the hold is complete";
    EXPECT_LT(*spindleStop, *floodStop);
    EXPECT_EQ(machine->stateText(), "Hold:0");
    EXPECT_FALSE(client.canResume());
    printTimeline(started);

    client.resumeJob();
    EXPECT_GE(consoleIndex("halt.resume_refused"), 0);
    EXPECT_FALSE(waitUntil([&] { return machine->receivedRealtime().find('~') != std::string::npos; }, 300ms))
        << "no cycle start: it would run the lines after the rejected one";

    ASSERT_EQ(client.proposedResumeLine(), failed);
    ASSERT_TRUE(client.canResumeFromLine()) << "from the confirmed hold, without pressing Stop first";
    ResumeOptions options;
    const ResumePlan plan = client.planResumeFrom(failed, options);
    const std::vector<std::string> approach(plan.preamble.begin() + 6, plan.preamble.begin() + 10);
    EXPECT_EQ(approach, (std::vector<std::string>{"M3 S10000", "M8", "G4 P4", "G1 Z-0.5 F150"}))
        << "spin-up wait, then down at the program's plunge feed, not the cutting feed";
    machine->clearRecord();
    ASSERT_TRUE(client.resumeFromLine(failed, options));
    double seconds = 0;
    ASSERT_TRUE(waitUntil([&] { return client.consumeJobCompletion(seconds); }, 30000ms));
    const std::vector<vgrbl::ReceivedItem> items = machine->received();
    const auto first = std::find_if(items.begin(), items.end(), [](const vgrbl::ReceivedItem& item) {
        return !item.realtime || item.text != "?";
    });
    ASSERT_NE(first, items.end());
    EXPECT_TRUE(first->realtime && first->text == "\x18") << "a soft reset empties the controller first";
    std::vector<std::string> expected = plan.preamble;
    expected.insert(expected.end(), program.begin() + failed, program.end());
    EXPECT_EQ(machine->receivedLines(), expected);
}

// Link freezes and a controller frozen in Run. The hold is announced as sent and unconfirmed at once;
// "confirmed" only once the controller has it, and the spindle and coolant stops go out after that.
// A 10 s freeze delivers the hold long after it was sent: the console says it is unconfirmed in the
// meantime and the screen shows the controller not responding. A controller frozen in Run never
// confirms: no spindle stop is sent, the operator is told, and it is shown not responding.
TEST_F(SafeHalts, StallHaltsSayWhatWasSentAndWhatTheControllerConfirmedInTheOrderItHappened) {
    for (const auto freeze : {3000ms, 10000ms}) {
        SCOPED_TRACE(freeze.count());
        start(testsupport::virtualMachine(5.0));
        load(cuttingJob(80));
        client.startJob();
        ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20; }));
        watchConsole();
        relay->freeze(freeze);
        const Clock::time_point frozenAt = Clock::now();
        const Clock::time_point holdSent = awaitStep("halt.hold_sent", 6000ms);
        EXPECT_TRUE(client.notRespondingSince().has_value());
        if (freeze == 10000ms) {
            awaitStep("halt.hold_unconfirmed", 6000ms);
            EXPECT_FALSE(client.safeHaltSnapshot().holdConfirmed());
            EXPECT_FALSE(received('!')) << "the hold is still on the frozen link";
        }
        awaitStep("halt.safe_confirmed", freeze + 8000ms);
        const auto hold = received('!');
        const auto spindleStop = received('\x9E');
        ASSERT_TRUE(hold && spindleStop);
        EXPECT_GE(*hold - frozenAt, freeze - 100ms) << "the hold reached the controller when the link came back";
        if (freeze == 10000ms) {
            EXPECT_GE(*hold - holdSent, 5000ms) << "announced as sent long before it arrived";
        }
        EXPECT_LT(*hold, *spindleStop);
        EXPECT_TRUE(received('\xA0'));
        expectSafeStepsInOrder(-1);
        EXPECT_FALSE(client.notRespondingSince().has_value());
        std::printf("Link frozen for %lld ms (times from the freeze):\n", static_cast<long long>(freeze.count()));
        printTimeline(frozenAt);
        client.disconnect();
    }

    start(testsupport::virtualMachine(1.0));
    load(cuttingJob(200));
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() > 20 && machine->stateText() == "Run"; }));
    watchConsole();
    machine->setFrozenInRun(true);
    const Clock::time_point frozenAt = Clock::now();
    awaitStep("halt.hold_sent", 8000ms);
    ASSERT_TRUE(waitUntil([&] { return client.notRespondingSince().has_value(); }, 1000ms))
        << "reports still come, but they show a frozen controller";
    awaitStep("halt.hold_unconfirmed", 5000ms);
    EXPECT_EQ(client.getStateText(), "Run");
    EXPECT_FALSE(client.safeHaltSnapshot().spindleStopSent()) << "a spindle stop is taken only in a completed hold";
    EXPECT_EQ(consoleIndex("halt.hold_confirmed"), -1);
    machine->setFrozenInRun(false);
    awaitStep("halt.hold_confirmed");
    EXPECT_TRUE(waitUntil([&] { return !client.notRespondingSince().has_value(); }));
    std::printf("Controller frozen in Run, then thawed (times from the freeze):\n");
    printTimeline(frozenAt);
    stopAndAwaitGreeting();
}

// A connected, idle controller that falls silent and a network peer that greets and then says nothing:
// shown not responding within 3 s, connection kept. (A peer that never greets: NetworkLink.)
TEST_F(SafeHalts, SilentControllersAreShownNotRespondingWithinThreeSeconds) {
    start(testsupport::virtualMachine(50.0));
    machine->setUnresponsive(true);
    EXPECT_TRUE(waitUntil([&] { return client.notRespondingSince().has_value(); }, 3000ms));
    const std::time_t since = *client.notRespondingSince();
    EXPECT_FALSE(client.isReadyIdle()) << "its last Idle is not known to hold";
    EXPECT_LE(std::time(nullptr) - since, 4) << "since the last word, not since the question";
    machine->setUnresponsive(false);
    EXPECT_TRUE(waitUntil([&] { return !client.notRespondingSince().has_value(); }));
    client.disconnect();

    testsupport::LoopbackServer greetsOnce([](int socket, const std::atomic<bool>& stopping) {
        testsupport::sendAll(socket, "Grbl 1.1h ['$' for help]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
        while (!stopping) std::this_thread::sleep_for(5ms);
    });
    ASSERT_TRUE(client.connect(greetsOnce.address(), 115200));
    ASSERT_TRUE(waitUntil([&] { return client.getStateText() == "Idle"; }));
    EXPECT_TRUE(waitUntil([&] { return client.notRespondingSince().has_value(); }, 3000ms));
    EXPECT_FALSE(waitUntil([&] { return !client.isConnected(); }, 3000ms)) << "it greeted: the connection stays";
    client.disconnect();
}
