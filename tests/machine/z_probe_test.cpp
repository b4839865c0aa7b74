// The Z probe end to end: eight lines one at a time, completion, failure without contact, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "connected_machine.h"
#include "machine/probe_settings.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::machineOptions;
using testsupport::waitUntil;

const std::vector<std::string> kProbeLines = {"G21",          "G91", "G38.2 Z-100.000 F100", "G0 Z1", "G38.2 Z-2 F10",
                                              "G10 P0 L20 Z10.000", "G0 Z5", "G90"};

TEST(ZProbe, SendsEightLinesOneAtATimeAndCompletes) {
    ConnectedMachine m(machineOptions(200));  // the plate's top is 20 mm below the start
    ASSERT_TRUE(m.ready);
    m.client.probeZ(10, 100);
    const ProbeSnapshot started = m.client.probeSnapshot();
    EXPECT_EQ(started.state, kOperationRunning);
    EXPECT_EQ(started.plateThickness, 10.0f);
    EXPECT_EQ(started.maxTravel, 100.0f);

    ASSERT_TRUE(waitUntil([&] { return m.client.probeSnapshot().state != kOperationRunning; }));
    const ProbeSnapshot done = m.client.probeSnapshot();
    EXPECT_EQ(done.state, kOperationCompleted);
    EXPECT_EQ(done.message, "Z probing completed.");
    EXPECT_TRUE(m.client.getProbeNotice());
    EXPECT_EQ(m.client.getStateText(), "Idle");
    EXPECT_EQ(m.lines(), kProbeLines);
    // A line waited in the controller's receive buffer only alone: each was sent after the answer
    // to the one before (the seek alone runs for seconds of machine time).
    EXPECT_LE(m.grbl.counters().rxMaxFill, std::string("G38.2 Z-100.000 F100\n").size());
    // The plate top (machine Z -20) is now work Z 10; the tool ended 5 mm above it.
    EXPECT_NEAR(m.grbl.workOffset()[2], -30, 1e-3);
    EXPECT_NEAR(m.grbl.machinePosition()[2], -15, 1e-3);

    // Zeroing X keeps the calibration; zeroing Z by hand replaces it.
    m.client.setWorkZero("X");
    EXPECT_TRUE(m.client.getProbeNotice());
    ASSERT_TRUE(m.settle());
    m.client.setWorkZero("Z");
    EXPECT_FALSE(m.client.getProbeNotice());
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.client.probeSnapshot().state, kOperationCompleted);

    m.client.resetProbeStatus();
    const ProbeSnapshot reset = m.client.probeSnapshot();
    EXPECT_EQ(reset.state, kOperationIdle);
    EXPECT_EQ(reset.message, "");
    EXPECT_EQ(reset.plateThickness, 0.0f);
}

TEST(ZProbe, NoContactEndsFailedWithTheAlarm) {
    vgrbl::Options options = machineOptions(200);
    options.plateTopZ.reset();
    ConnectedMachine m(options);
    ASSERT_TRUE(m.ready);
    m.client.probeZ(10, 10);
    m.client.resetProbeStatus();  // a running probe is left alone
    ASSERT_TRUE(waitUntil([&] { return m.client.probeSnapshot().state != kOperationRunning; }));
    const ProbeSnapshot failed = m.client.probeSnapshot();
    EXPECT_EQ(failed.state, kOperationFailed);
    EXPECT_EQ(failed.message, "Z probing stopped with ALARM:5");
    EXPECT_FALSE(m.client.getProbeNotice());
    EXPECT_EQ(m.client.getStateText(), "Alarm");
    EXPECT_EQ(m.client.getRxBytesInFlight(), 0);
    // The lines after the failed seek were dropped, not sent.
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"G21", "G91", "G38.2 Z-10.000 F100"}));
    {
        std::lock_guard<std::mutex> lock(m.client.stateMutex);
        EXPECT_TRUE(m.client.exclusiveQueue.empty());
        EXPECT_EQ(m.client.probeAcksLeft, 0);
    }
}

TEST(ZProbe, StartButtonUsesTheSanitisedSettingsAndSavesThem) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv appData("APPDATA", dir.path().string());
    ConnectedMachine m(machineOptions(200));
    ASSERT_TRUE(m.ready);
    m.client.probeZ(-1, 100);  // a failed result that the start clears
    probeSettings().plateThickness = 80;
    probeSettings().maxTravel = 5;
    startZProbe(m.client);
    ASSERT_TRUE(waitUntil([&] { return m.client.probeSnapshot().state == kOperationCompleted; }));
    EXPECT_TRUE(m.received("G38.2 Z-100.000 F100"));
    EXPECT_TRUE(m.received("G10 P0 L20 Z50.000"));
    std::ifstream file(dir.file("Talvik/probe_settings.ini"));
    std::string content;
    std::getline(file, content);
    EXPECT_EQ(content, "plate_thickness=50");
}

TEST(ZProbe, RefusedUnlessIdleAndRejectsInvalidSettings) {
    ConnectedMachine m;
    ASSERT_TRUE(m.ready);
    m.client.probeZ(10, 0);
    ProbeSnapshot snapshot = m.client.probeSnapshot();
    EXPECT_EQ(snapshot.state, kOperationFailed);
    EXPECT_EQ(snapshot.message, "Invalid probe plate thickness or maximum travel.");
    EXPECT_TRUE(m.logged("<< Invalid probe plate thickness or maximum travel."));
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        m.client.resetProbeStatus();
        m.client.probeZ(bad, 100);
        EXPECT_EQ(m.client.probeSnapshot().state, kOperationFailed) << bad;
    }

    m.grbl.raiseAlarm(4);
    ASSERT_TRUE(m.waitState("Alarm"));
    m.client.probeZ(10, 100);
    EXPECT_TRUE(m.logged("<< Z-Probe skipped: machine must be idle and command buffers must be clear."));
    snapshot = m.client.probeSnapshot();
    EXPECT_EQ(snapshot.state, kOperationFailed);  // as it was
    EXPECT_EQ(m.client.getStateText(), "Alarm");
    EXPECT_TRUE(m.lines().empty());
}

}  // namespace
