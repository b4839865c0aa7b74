// Real-time overrides: support from the build information, the bytes in order, and the values and
// speeds the controller reports back.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/i18n.h"
#include "client_on_virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// The real-time bytes the controller received, status queries left out.
std::string overrideBytes(const vgrbl::VirtualGrbl& machine) {
    // Status queries arrive as '?' among the real-time bytes; dropping them leaves only the
    // overrides.
    std::string bytes = machine.receivedRealtime();
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '?'), bytes.end());
    return bytes;
}

// The controller has received exactly these override bytes, in this order.
bool receivedOverrides(const vgrbl::VirtualGrbl& machine, const std::string& bytes) {
    // The sequence must match exactly; extra, missing or reordered bytes keep this false until the
    // wait gives up.
    return waitUntil([&] { return overrideBytes(machine) == bytes; });
}

class Overrides : public testsupport::ClientOnVirtualGrbl {
protected:
    // A pointer to a StatusReport member lets one helper wait on any reported integer field.
    bool reports(int StatusReport::*field, int value) {
        return waitUntil([&] { return client.statusSnapshot().*field == value; });
    }
};

}  // namespace

TEST(OverrideSupport, DecidedFromVersionAndBuildOptions) {
    // Support needs both the version and the options line. Before options arrive it stays
    // Detecting, and below 1.1 it is Unsupported. At 1.1 or later without variable spindle, only
    // the spindle override is ruled out.
    const struct {
        FirmwareInfo info;
        OverrideSupport support;
    } cases[] = {
        {{-1, -1, false, false}, OverrideSupport::Detecting},
        {{1, 1, false, false}, OverrideSupport::Detecting},  // version known, options not yet
        {{0, 9, true, true}, OverrideSupport::Unsupported},
        {{1, 0, false, false}, OverrideSupport::Unsupported},
        {{1, 1, true, false}, OverrideSupport::SpindleUnsupported},
        {{1, 1, true, true}, OverrideSupport::Supported},
        {{2, 0, true, true}, OverrideSupport::Supported},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overrideSupportOf(c.info), c.support) << c.info.versionMajor << "." << c.info.versionMinor;
    }
    // Under SpindleUnsupported the rapid and feed commands still pass; under Detecting none do.
    EXPECT_TRUE(overrideAllowed(OverrideSupport::SpindleUnsupported, OverrideCommand::RapidQuarter));
    EXPECT_FALSE(overrideAllowed(OverrideSupport::SpindleUnsupported, OverrideCommand::SpindleMinus1));
    EXPECT_FALSE(overrideAllowed(OverrideSupport::Detecting, OverrideCommand::FeedReset));
    EXPECT_STREQ(overrideSupportTextKey(OverrideSupport::SpindleUnsupported), "override.spindle_pwm_unsupported");
    EXPECT_EQ(overrideSupportTextKey(OverrideSupport::Supported), nullptr);

    // Variable spindle is read from a V in the first field only. "V" and "VL" count; an empty
    // field or "ZL" does not, and a V in a later field is ignored.
    const std::pair<const char*, bool> options[] = {
        {"[OPT:V,15,128]", true}, {"[OPT:VL,15,128]", true}, {"[OPT:,15,128]", false},
        {"[OPT:ZL,15,128]", false}, {"[OPT:V]", true},      {"[OPT:L,15,V]", false},
    };
    for (const auto& [line, variableSpindle] : options) {
        FirmwareInfo info;
        updateFirmwareInfo(line, info);
        EXPECT_TRUE(info.optionsSeen) << line;
        EXPECT_EQ(info.variableSpindle, variableSpindle) << line;
    }
}

TEST_F(Overrides, FeedRapidAndSpindleStepsGoOutInOrderAndTheReportedValuesAndSpeedsFollow) {
    vgrbl::Options options = testsupport::virtualMachine(5.0);
    options.profile = vgrbl::Profile::Router;  // quick acceleration: the feed is reached at once
    vgrbl::VirtualGrbl machine(options);
    connectIdle(machine);
    ASSERT_EQ(client.overrideSupport(), OverrideSupport::Supported);
    // Relative moves: 100 mm at feed 600, then a 400 mm rapid, with the spindle at 500.
    load({"G21 G91 M3 S500", "G1 X100 F600", "G0 X400"});
    client.startJob();
    // Waiting for feed 600 puts the feed overrides inside the G1 move.
    ASSERT_TRUE(waitUntil([&] { return client.statusSnapshot().feedRate == 600; }));

    for (OverrideCommand command : {OverrideCommand::FeedPlus10, OverrideCommand::FeedPlus10,
                                    OverrideCommand::FeedPlus10, OverrideCommand::FeedMinus1}) {
        EXPECT_TRUE(client.sendOverride(command));
    }
    EXPECT_TRUE(receivedOverrides(machine, "\x91\x91\x91\x94"));
    // 100 + 3 × 10 − 1 = 129 %.
    EXPECT_TRUE(reports(&StatusReport::feedOverride, 129));
    EXPECT_TRUE(reports(&StatusReport::feedRate, 774)) << "600 mm/min at 129 %";
    client.sendOverride(OverrideCommand::FeedReset);
    EXPECT_TRUE(reports(&StatusReport::feedOverride, 100));
    EXPECT_TRUE(reports(&StatusReport::feedRate, 600));

    client.sendOverride(OverrideCommand::SpindlePlus10);
    EXPECT_TRUE(reports(&StatusReport::spindleOverride, 110));
    // 500 × 110 % = 550.
    EXPECT_TRUE(reports(&StatusReport::spindleSpeed, 550));
    client.sendOverride(OverrideCommand::SpindleMinus1);
    // 110 − 1 = 109 %, and 500 × 109 % = 545.
    EXPECT_TRUE(reports(&StatusReport::spindleSpeed, 545));
    client.sendOverride(OverrideCommand::SpindleReset);
    EXPECT_TRUE(reports(&StatusReport::spindleOverride, 100));

    client.sendOverride(OverrideCommand::RapidHalf);
    EXPECT_TRUE(reports(&StatusReport::rapidOverride, 50));
    // This shows only once the G1 move is done and the rapid runs, which can take longer than the
    // default wait.
    EXPECT_TRUE(waitUntil([&] { return client.statusSnapshot().feedRate == 1000; }, 10s)) << "rapids at half of 2000";
    client.sendOverride(OverrideCommand::RapidQuarter);
    // A quarter of the 2000 rapid rate is 500.
    EXPECT_TRUE(reports(&StatusReport::feedRate, 500));
    client.sendOverride(OverrideCommand::RapidFull);
    EXPECT_TRUE(reports(&StatusReport::rapidOverride, 100));
    // Eleven bytes for the eleven commands, in the order they were sent.
    EXPECT_TRUE(receivedOverrides(machine, "\x91\x91\x91\x94\x90\x9A\x9D\x99\x96\x97\x95"));
    client.stopJob();
}

TEST_F(Overrides, WithoutVariableSpindleOnlyTheSpindleOverrideIsRefused) {
    vgrbl::Options options = testsupport::virtualMachine(50.0);
    options.variableSpindle = false;
    vgrbl::VirtualGrbl machine(options);
    connectIdle(machine);
    EXPECT_EQ(client.overrideSupport(), OverrideSupport::SpindleUnsupported);
    EXPECT_FALSE(client.sendOverride(OverrideCommand::SpindlePlus10));
    EXPECT_TRUE(logged(tr("log.override_unsupported")));
    // The refusal is per command: a feed override still goes out.
    EXPECT_TRUE(client.sendOverride(OverrideCommand::FeedMinus10)) << "overrides work while idle, for the next job";
    EXPECT_TRUE(reports(&StatusReport::feedOverride, 90));
    EXPECT_TRUE(receivedOverrides(machine, "\x92"));
}

TEST_F(Overrides, NothingIsSentWhileSupportIsUnknown) {
    // No connection has been made yet, so the options are unknown and support stays Detecting.
    EXPECT_EQ(client.overrideSupport(), OverrideSupport::Detecting);
    EXPECT_FALSE(client.sendOverride(OverrideCommand::FeedPlus1));
    EXPECT_TRUE(logged(tr("log.override_unsupported")));
}
