// The tool change settings file: written and read back, defaults for what is missing or unreadable,
// and the setting a strategy still needs.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/tool_change_settings.h"
#include "support/scoped_env.h"

namespace {

TEST(ToolChangeSettingsFile, RoundTripsAndKeepsDefaultsForBadValues) {
    testsupport::TempDir dir;
    const std::string path = dir.file("tool_change_settings.ini");
    ToolChangeSettings written;
    written.strategy = ToolChangeStrategy::FixedSensor;
    written.sensorPosition = MachineXY{-12.5, -300};
    written.safeZ = -2;
    written.probeFeed = 150;
    ASSERT_TRUE(writeToolChangeSettingsFile(path, written));
    ToolChangeSettings read;
    readToolChangeSettingsFile(path, read);
    EXPECT_EQ(read.strategy, ToolChangeStrategy::FixedSensor);
    ASSERT_TRUE(read.sensorPosition);
    EXPECT_DOUBLE_EQ(read.sensorPosition->y, -300);
    EXPECT_FALSE(read.platePosition);
    EXPECT_FALSE(read.changePosition);
    EXPECT_DOUBLE_EQ(read.safeZ, -2);
    EXPECT_DOUBLE_EQ(read.probeFeed, 150);

    std::ofstream(path) << "strategy=teleport\nsafe_z=12\nprobe_feed=abc\nprobe_depth=1e9\nplate_x=3\n";
    ToolChangeSettings odd;
    readToolChangeSettingsFile(path, odd);
    EXPECT_EQ(odd.strategy, ToolChangeStrategy::Manual);
    EXPECT_DOUBLE_EQ(odd.safeZ, 0);  // never above machine zero
    EXPECT_DOUBLE_EQ(odd.probeFeed, 100);
    EXPECT_DOUBLE_EQ(odd.probeDepth, 300);
    EXPECT_FALSE(odd.platePosition) << "half a position is none";
}

TEST(ToolChangeSettingsFile, NamesWhatAStrategyStillNeeds) {
    ToolChangeSettings settings;
    for (ToolChangeStrategy strategy : {ToolChangeStrategy::Ignore, ToolChangeStrategy::Manual}) {
        settings.strategy = strategy;
        EXPECT_EQ(missingToolChangeSetting(settings), "");
    }
    settings.strategy = ToolChangeStrategy::FixedSensor;
    EXPECT_NE(missingToolChangeSetting(settings).find("tool sensor position"), std::string::npos);
    settings.sensorPosition = MachineXY{};
    EXPECT_EQ(missingToolChangeSetting(settings), "");
    settings.strategy = ToolChangeStrategy::ManualRezero;
    EXPECT_NE(missingToolChangeSetting(settings).find("touch plate position"), std::string::npos);
}

}  // namespace
