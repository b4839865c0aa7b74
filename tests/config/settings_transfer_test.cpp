// Settings read and write through the client, end to end against the virtual controller, and every
// event that ends a running transfer.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/i18n.h"
#include "grbl/client_test_support.h"
#include "grbl/fake_device.h"
#include "support/wait_until.h"
#include "virtual_grbl/grbl_codes.h"
#include "virtual_grbl/virtual_grbl.h"

using testsupport::consoleHas;
using testsupport::waitUntil;

namespace {

// The exact console line logged when a start is refused; the tests count it.
const char* const kSkipped = "<< Configuration export skipped: machine is busy or disconnected.";

// The router profile with a short boot delay, so connecting does not wait long for the greeting.
vgrbl::Options quickOptions() {
    vgrbl::Options options;
    options.profile = vgrbl::Profile::Router;
    options.bootDelay = std::chrono::milliseconds(5);
    return options;
}

// Runs read while holding client.stateMutex and returns what read returns. This lets the tests
// inspect or set fields that the client's own threads also change.
template <typename Read>
auto locked(CncController& client, Read read) {
    std::lock_guard<std::mutex> lock(client.stateMutex);
    return read(client);
}

// Running is the only state in which a transfer is still under way.
bool transferEnded(const CncController& client) {
    return client.configSnapshot().status != ConfigOpStatus::Running;
}

// A client connected to a virtual controller that has greeted, reported Idle and answered "$I".
class SettingsTransfer : public ::testing::Test {
protected:
    // The virtual controller's record is cleared after the connection is ready, so later checks of
    // received lines exclude connecting traffic.
    void SetUp() override {
        ASSERT_TRUE(client.connect(grbl.devicePath(), 115200));
        ASSERT_TRUE(waitUntil([&] { return testsupport::readyAfterConnecting(client); }));
        grbl.clearRecord();
    }

    // Both the virtual controller and the client must report idle before a test goes on.
    bool settle() {
        return waitUntil([&] { return grbl.stateText() == "Idle" && client.isReadyIdle(); });
    }

    // Whether the oldest line in flight is `line` (with its "\n"): the transfer is waiting on it.
    bool waitingOn(const std::string& line) {
        // Lines in flight carry their newline, so callers pass "$$\n" and not "$$".
        return locked(client, [&](CncController& c) { return !c.inFlight.empty() && c.inFlight.front().text == line; });
    }

    // "$I" lines are removed so that only lines sent for a transfer are compared.
    std::vector<std::string> settingLinesReceived() const {
        std::vector<std::string> lines = grbl.receivedLines();
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l == "$I"; }),
                    lines.end());
        return lines;
    }

    // grbl is declared before client, so it is built first and, as members are destroyed in
    // reverse order, destroyed after the client.
    vgrbl::VirtualGrbl grbl{quickOptions()};
    CncController client{testsupport::fastTiming()};
};

// A read sends only "$$" and yields the 34 settings of the virtual router profile, sorted by id.
// The text starts with the header, whose time field is checked by shape alone because it comes
// from the wall clock.
TEST_F(SettingsTransfer, ReadGivesTheControllersSettingsAndTheConfigurationText) {
    client.startConfigRead();
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    const ConfigOperation read = client.configSnapshot();
    EXPECT_EQ(read.status, ConfigOpStatus::Succeeded) << read.error;
    EXPECT_EQ(read.kind, ConfigOpKind::Read);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.completed, 1);
    EXPECT_EQ(read.total, 1);
    EXPECT_EQ(settingLinesReceived(), std::vector<std::string>{"$$"});

    ASSERT_EQ(read.settings.size(), 34u);
    EXPECT_TRUE(std::is_sorted(read.settings.begin(), read.settings.end(),
                               [](const SettingValue& a, const SettingValue& b) { return a.id < b.id; }));
    EXPECT_EQ(read.settings.front(), (SettingValue{0, "10"}));
    // Index 8 is id 11: ids 0-6 take indices 0-6, id 10 takes 7, and id 11 takes 8.
    EXPECT_EQ(read.settings[8], (SettingValue{11, "0.010"}));
    EXPECT_EQ(read.settings.back(), (SettingValue{132, "45.000"}));

    // Header, an empty line, then the dump's lines in the controller's order.
    const std::string header = "# Brovane Control GRBL machine configuration\n# Exported: ";
    ASSERT_EQ(read.configText.compare(0, header.size(), header), 0) << read.configText;
    const std::size_t stamp = header.size();
    // The time has the 19-character form "YYYY-MM-DD HH:MM:SS"; only its separators are checked.
    const std::string date = read.configText.substr(stamp, 19);
    EXPECT_EQ(date.size(), 19u);
    EXPECT_TRUE(date[4] == '-' && date[7] == '-' && date[10] == ' ' && date[13] == ':' && date[16] == ':') << date;
    const std::string rest = read.configText.substr(stamp + 19);
    const std::string connection = "\n# Port: " + grbl.devicePath() + "\n# Baudrate: 115200\n\n$0=10\n$1=25\n";
    EXPECT_EQ(rest.compare(0, connection.size(), connection), 0) << rest;
    // Exactly 34 "$" signs follow the header, one per setting line. The last 12 characters are
    // "$132=45.000\n": 11 characters plus the newline.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '$'), 34);
    EXPECT_EQ(rest.substr(rest.size() - 12), "$132=45.000\n");

    // The dump reached the console with its "ok", as one entry; the client is free again.
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<std::string> console = testsupport::consoleMessages(client);
        return std::any_of(console.begin(), console.end(), [](const std::string& m) {
            // The whole dump is logged as one console entry: "<< " and the setting lines joined
            // with "\n", ending with "\nok".
            return m.rfind("<< $0=10\n$1=25\n", 0) == 0 && m.size() > 3 && m.compare(m.size() - 3, 3, "\nok") == 0;
        });
    }));
    EXPECT_TRUE(client.isReadyIdle());
    EXPECT_FALSE(locked(client, [](CncController& c) { return c.awaitingSettingsDump; }));

    client.clearConfigOperation();
    const ConfigOperation cleared = client.configSnapshot();
    EXPECT_EQ(cleared.status, ConfigOpStatus::None);
    EXPECT_EQ(cleared.kind, ConfigOpKind::None);
    EXPECT_TRUE(cleared.configText.empty());
    EXPECT_TRUE(cleared.settings.empty());
}

// Although the second line is rejected with error 6, all three lines reach the controller. $1 and
// $100 take effect, $0 keeps 10, and completed counts the rejected answer too, giving 3.
TEST_F(SettingsTransfer, WriteWithTheSecondSettingRejectedSendsAllThreeAndFails) {
    // The controller refuses a step pulse below 3 us.
    client.startConfigWrite({{1, "30"}, {0, "2"}, {100, "400.5"}});
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    const ConfigOperation write = client.configSnapshot();
    EXPECT_EQ(write.status, ConfigOpStatus::Failed);
    EXPECT_EQ(write.kind, ConfigOpKind::Write);
    EXPECT_EQ(write.completed, 3);
    EXPECT_EQ(write.total, 3);
    EXPECT_EQ(write.error, "$0=2: error:6");
    EXPECT_EQ(settingLinesReceived(), (std::vector<std::string>{"$1=30", "$0=2", "$100=400.5"}));
    EXPECT_EQ(grbl.setting(1), 30);
    EXPECT_EQ(grbl.setting(0), 10);
    EXPECT_EQ(grbl.setting(100), 400.5);
    // A rejected setting does not abandon the rest as a failed blocking command would.
    EXPECT_FALSE(consoleHas(client, "<< Blocking command failed: error:6"));
    EXPECT_TRUE(settle());
}

// The controller stores 1500 and reports "1500.000" on the next read, so the read-back value is
// compared in that form.
TEST_F(SettingsTransfer, WriteThenReadBackShowsTheNewValues) {
    client.startConfigWrite({{110, "1500"}, {32, "1"}});
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    const ConfigOperation write = client.configSnapshot();
    EXPECT_EQ(write.status, ConfigOpStatus::Succeeded) << write.error;
    EXPECT_EQ(write.completed, 2);
    EXPECT_EQ(write.error, "");
    EXPECT_TRUE(write.settings.empty());
    // The write must end and both sides be idle before the record is cleared and a read can start.
    ASSERT_TRUE(settle());

    client.clearConfigOperation();
    client.startConfigRead();
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    const std::vector<SettingValue> settings = client.configSnapshot().settings;
    auto valueOf = [&](int id) {
        for (const SettingValue& s : settings)
            if (s.id == id) return s.value;
        return std::string("missing");
    };
    EXPECT_EQ(valueOf(110), "1500.000");
    EXPECT_EQ(valueOf(32), "1");
}

// Validation fails inside startConfigWrite itself. The snapshot taken at once is already Failed,
// and no line reaches the controller.
TEST_F(SettingsTransfer, WriteWithAnInvalidValueFailsBeforeSendingAnything) {
    client.startConfigWrite({{100, "80"}, {4, "2"}, {101, "80"}});
    const ConfigOperation write = client.configSnapshot();
    EXPECT_EQ(write.status, ConfigOpStatus::Failed);
    EXPECT_EQ(write.kind, ConfigOpKind::Write);
    EXPECT_EQ(write.error, "$4: Boolean settings accept only 0 or 1");
    EXPECT_TRUE(client.isReadyIdle());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(settingLinesReceived().empty());
}

// While a job runs, both starts are refused. Each logs the skipped message once, giving 2, and the
// record from the earlier read stays as it was. After the job stops, only that earlier "$$" has
// reached the controller, and no "$1=30". A start after disconnecting is refused the same way.
TEST_F(SettingsTransfer, StartsAreRefusedUnlessReadyAndLeaveTheRecordAlone) {
    client.startConfigRead();
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    const ConfigOperation before = client.configSnapshot();
    ASSERT_EQ(before.status, ConfigOpStatus::Succeeded);
    ASSERT_TRUE(settle());

    // A job on its way: long moves keep it running for a while.
    locked(client, [](CncController& c) {
        c.programLines = testsupport::makeProgram({"G1 X200 F100", "G1 X0"});
        return 0;
    });
    client.startJob();
    // Waiting until a line has been sent makes sure the job is truly under way when the starts are
    // tried.
    ASSERT_TRUE(waitUntil([&] { return client.getLinesSent() > 0; }));
    client.startConfigWrite({{1, "30"}});
    client.startConfigRead();
    const ConfigOperation after = client.configSnapshot();
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_EQ(after.settings, before.settings);
    EXPECT_EQ(after.configText, before.configText);
    const std::vector<std::string> console = testsupport::consoleMessages(client);
    EXPECT_EQ(std::count(console.begin(), console.end(), kSkipped), 2);
    client.stopJob();
    ASSERT_TRUE(waitUntil([&] { return !client.isMotionActive(); }));

    const std::vector<std::string> received = settingLinesReceived();
    EXPECT_EQ(std::count(received.begin(), received.end(), "$$"), 1);
    EXPECT_EQ(std::count(received.begin(), received.end(), "$1=30"), 0);

    client.disconnect();
    client.startConfigRead();
    const std::vector<std::string> disconnected = testsupport::consoleMessages(client);
    EXPECT_EQ(disconnected.back(), kSkipped);
    EXPECT_EQ(client.configSnapshot().status, before.status);
}

// With the controller silent, "$$" stays in flight and clearing a Running read is refused. Once
// answers resume, the same read finishes Succeeded.
TEST_F(SettingsTransfer, ClearLeavesARunningTransferAlone) {
    grbl.setUnresponsive(true);
    client.startConfigRead();
    ASSERT_TRUE(waitUntil([&] { return waitingOn("$$\n"); }));
    client.clearConfigOperation();
    EXPECT_EQ(client.configSnapshot().status, ConfigOpStatus::Running);
    grbl.setUnresponsive(false);
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    EXPECT_EQ(client.configSnapshot().status, ConfigOpStatus::Succeeded);
}

// Connecting again while a read is in flight resets the record to None and clears the dump flag.
TEST_F(SettingsTransfer, ConnectingResetsTheRecord) {
    grbl.setUnresponsive(true);
    client.startConfigRead();
    ASSERT_TRUE(waitUntil([&] { return waitingOn("$$\n"); }));
    ASSERT_TRUE(client.connect(grbl.devicePath(), 115200));
    const ConfigOperation record = client.configSnapshot();
    EXPECT_EQ(record.status, ConfigOpStatus::None);
    EXPECT_EQ(record.kind, ConfigOpKind::None);
    EXPECT_EQ(record.total, 0);
    EXPECT_FALSE(locked(client, [](CncController& c) { return c.awaitingSettingsDump; }));
    grbl.setUnresponsive(false);
}

// Events that end a running transfer, with the error each leaves.
enum class Interruption { Alarm, Disconnect, SerialLoss, Stop, SoftReset };

// name becomes the suffix of each generated test name.
struct InterruptionCase {
    const char* name;
    Interruption event;
    bool write;  // a write of three settings, else a read
};

class SettingsTransferInterruption : public SettingsTransfer,
                                     public ::testing::WithParamInterface<InterruptionCase> {};

// The controller stops answering, so the transfer stays Running with its first line in flight, and
// a read is not yet awaiting its dump. Each event must end it Failed with its own error. An alarm
// keeps the controller's text, while the others use translated messages, and stop and soft reset
// share one. Afterwards the settings and text are empty, completed is 0, and no queued or
// in-flight line remains.
TEST_P(SettingsTransferInterruption, EndsTheRunningTransferFailed) {
    const InterruptionCase& c = GetParam();
    grbl.setUnresponsive(true);  // nothing is answered: the transfer stays running
    if (c.write) client.startConfigWrite({{1, "30"}, {24, "200"}, {25, "800"}});
    else client.startConfigRead();
    ASSERT_TRUE(waitUntil([&] { return waitingOn(c.write ? "$1=30\n" : "$$\n"); }));
    ASSERT_EQ(client.configSnapshot().status, ConfigOpStatus::Running);
    if (!c.write) {
        ASSERT_FALSE(locked(client, [](CncController& k) { return k.awaitingSettingsDump; }));
    }

    std::string expected;
    switch (c.event) {
    case Interruption::Alarm:
        // Raised before the controller reads the pending line, so the alarm arrives first.
        grbl.raiseAlarm(vgrbl::alarm::kAbortCycle);
        grbl.setUnresponsive(false);
        expected = "ALARM:3";
        break;
    case Interruption::Disconnect:
        client.disconnect();
        expected = tr("log.config_export_disconnected");
        break;
    case Interruption::SerialLoss:
        // hangUp drops the far end of the port, which the client sees as a lost serial line.
        grbl.hangUp();
        expected = tr("log.config_export_serial_lost");
        break;
    case Interruption::Stop:
        client.stopJob();
        expected = tr("log.config_export_reset");
        break;
    case Interruption::SoftReset:
        client.softReset();
        expected = tr("log.config_export_reset");
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    const ConfigOperation record = client.configSnapshot();
    EXPECT_EQ(record.status, ConfigOpStatus::Failed);
    EXPECT_EQ(record.kind, c.write ? ConfigOpKind::Write : ConfigOpKind::Read);
    EXPECT_EQ(record.error, expected);
    EXPECT_TRUE(record.configText.empty());
    EXPECT_TRUE(record.settings.empty());
    EXPECT_EQ(record.completed, 0);
    locked(client, [](CncController& k) {
        EXPECT_FALSE(k.awaitingSettingsDump);
        EXPECT_TRUE(k.exclusiveQueue.empty()) << "the rest of the write is abandoned";
        EXPECT_TRUE(k.inFlight.empty());
        return 0;
    });
    if (c.event == Interruption::Alarm) {
        // The answers the controller still gives belong to nothing and change nothing.
        ASSERT_TRUE(waitUntil([&] { return consoleHas(client, "<< Protocol warning: response without pending command: ok"); }));
        EXPECT_EQ(client.configSnapshot().status, ConfigOpStatus::Failed);
        EXPECT_EQ(client.configSnapshot().error, "ALARM:3");
    }
}

// Each case's name turns into the test name suffix, such as
// Events/SettingsTransferInterruption.AlarmDuringRead.
INSTANTIATE_TEST_SUITE_P(
    Events, SettingsTransferInterruption,
    ::testing::Values(InterruptionCase{"AlarmDuringRead", Interruption::Alarm, false},
                      InterruptionCase{"AlarmDuringWrite", Interruption::Alarm, true},
                      InterruptionCase{"DisconnectDuringRead", Interruption::Disconnect, false},
                      InterruptionCase{"DisconnectDuringWrite", Interruption::Disconnect, true},
                      InterruptionCase{"SerialLossDuringRead", Interruption::SerialLoss, false},
                      InterruptionCase{"SerialLossDuringWrite", Interruption::SerialLoss, true},
                      InterruptionCase{"StopDuringRead", Interruption::Stop, false},
                      InterruptionCase{"StopDuringWrite", Interruption::Stop, true},
                      InterruptionCase{"SoftResetDuringRead", Interruption::SoftReset, false},
                      InterruptionCase{"SoftResetDuringWrite", Interruption::SoftReset, true}),
    [](const ::testing::TestParamInfo<InterruptionCase>& info) { return std::string(info.param.name); });

// A controller that restarts by itself (power dip, watchdog) greets again in the middle of the dump. The
// virtual controller only restarts when its port is opened, so a scripted far end plays this one.
TEST(SettingsTransferBanner, AControllerRestartEndsARunningRead) {
    // A scripted device whose every byte is sent by the test, so a banner can be placed in the
    // middle of a dump.
    testsupport::FakeDevice device;
    CncController client(testsupport::fastTiming());
    ASSERT_TRUE(client.connect(device.port(), 115200));
    ASSERT_TRUE(device.waitForInput("\n"));  // the wake-up, answered
    // Version, option and Idle status lines are enough for the client to become ready after its
    // wake-up line.
    device.send("[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle(); }));
    client.startConfigRead();
    ASSERT_TRUE(device.waitForInput("$$\n"));
    // Two dump lines arrive with no closing "ok", so the read is still Running when the banner
    // comes.
    device.send("$0=10\r\n$1=25\r\n");
    ASSERT_TRUE(device.waitForQueries(2));
    ASSERT_EQ(client.configSnapshot().status, ConfigOpStatus::Running);

    // A restart banner in the middle of the dump ends the read Failed with its own message. The
    // settings and text received so far are dropped, and nothing stays in flight.
    device.send("\r\nGrbl 1.1h ['$' for help]\r\n");
    ASSERT_TRUE(waitUntil([&] { return transferEnded(client); }));
    const ConfigOperation record = client.configSnapshot();
    EXPECT_EQ(record.status, ConfigOpStatus::Failed);
    EXPECT_EQ(record.error, "Configuration read was interrupted by controller reset.");
    EXPECT_TRUE(record.configText.empty());
    EXPECT_TRUE(record.settings.empty());
    locked(client, [](CncController& k) {
        EXPECT_FALSE(k.awaitingSettingsDump);
        EXPECT_TRUE(k.inFlight.empty());
        return 0;
    });
}

}  // namespace
