// Probing a corner and a hole or boss centre on the virtual controller's box and plate: each corner, the
// centre and the width between the walls within 0.01 mm, the work zero set only on confirmation, and a
// miss or an alarm leaving the tool safe with nothing set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/i18n.h"
#include "connected_machine.h"
#include "machine/centre_probe.h"
#include "machine/corner_probe.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::waitUntil;

// A 30 x 20 block on the table, 10 mm proud of the plate; a 3 mm tool.
const vgrbl::WorkBox kBox{-120, -100, 30, 20, -10};
constexpr double kTool = 3.0;
// The work zero the tests start under, so work and machine coordinates differ.
constexpr double kZeroX = -50, kZeroY = -40, kZeroZ = -5;

vgrbl::Options worldOptions(std::optional<vgrbl::RoundHole> hole = std::nullopt) {
    vgrbl::Options options = testsupport::machineOptions(100.0);
    options.box = kBox;
    options.plateHole = hole;
    options.toolDiameter = kTool;
    return options;
}

class CornerCentreProbeOnMachine : public ::testing::Test {
protected:
    void start(vgrbl::Options options = worldOptions()) {
        machine = std::make_unique<ConnectedMachine>(std::move(options));
        ASSERT_TRUE(machine->ready);
        machine->client.sendMdi("G0 X" + std::to_string(kZeroX) + " Y" + std::to_string(kZeroY) + " Z" +
                                std::to_string(kZeroZ));
        ASSERT_TRUE(machine->settle());
        machine->client.sendMdi("G10 L20 P1 X0 Y0 Z0");
        ASSERT_TRUE(waitUntil([&] { return std::abs(mm(machine->client.statusSnapshot().workOffset)[2] - kZeroZ) < 0.01; }));
        ASSERT_TRUE(machine->settle());
    }

    // A reported position in millimetres, whatever unit the controller reports in.
    std::array<float, 3> mm(const std::array<float, 3>& reported) const {
        const MotionSettings motion = machine->client.getMotionSettings();
        return {float(motion.reportedMm(reported[0])), float(motion.reportedMm(reported[1])),
                float(motion.reportedMm(reported[2]))};
    }

    // To machine X, Y, Z, whatever work offset is in force: to Z first, then across.
    void moveTo(double x, double y, double z) {
        const auto offset = mm(machine->client.statusSnapshot().workOffset);
        machine->client.sendMdi("G0 Z" + std::to_string(z - offset[2]));
        ASSERT_TRUE(machine->settle());
        machine->client.sendMdi("G0 X" + std::to_string(x - offset[0]) + " Y" + std::to_string(y - offset[1]));
        ASSERT_TRUE(machine->settle());
    }

    // Runs the routine to its end; what it found.
    TouchFinding run(const std::shared_ptr<TouchRoutine>& routine) {
        EXPECT_TRUE(machine->client.startRoutine(routine));
        EXPECT_TRUE(waitUntil([&] { return !machine->client.routineActive(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(machine->settle());
        return routine->finding();
    }

    // Confirms the finding and waits until the work offset is the found corner or centre.
    void confirm(const TouchFinding& finding) {
        machine->client.sendMdi(workZeroLine(finding, mm(machine->client.statusSnapshot().machinePos)));
        EXPECT_TRUE(waitUntil([&] {
            const auto offset = mm(machine->client.statusSnapshot().workOffset);
            return std::abs(offset[0] - finding.machine[0]) < 0.01 && std::abs(offset[1] - finding.machine[1]) < 0.01 &&
                   std::abs(offset[2] - (finding.hasZ ? finding.machine[2] : kZeroZ)) < 0.01;
        }));
    }

    bool anyWorkZeroSent() const {
        for (const std::string& line : machine->lines()) {
            if (line.rfind("G10", 0) == 0) return true;
        }
        return false;
    }

    std::unique_ptr<ConnectedMachine> machine;
};

TEST_F(CornerCentreProbeOnMachine, EachCornerOfTheBoxIsFoundAndSetOnlyOnConfirmation) {
    start();
    struct Case {
        StockCorner corner;
        double edgeX, edgeY;  // machine X, Y of the box's corner
        double plate, offsetX, offsetY;
    } cases[] = {
        {StockCorner::FrontLeft, kBox.x, kBox.y, 0, 0, 0},
        {StockCorner::FrontRight, kBox.x + kBox.sizeX, kBox.y, 0, 0, 0},
        {StockCorner::BackLeft, kBox.x, kBox.y + kBox.sizeY, 0, 0, 0},
        // A plate 1.5 thick whose walls stand 0.5 and 0.25 proud of the stock: the corner lies that far inside.
        {StockCorner::BackRight, kBox.x + kBox.sizeX, kBox.y + kBox.sizeY, 1.5, 0.5, 0.25},
    };
    for (const Case& c : cases) {
        const double sx = c.edgeX == kBox.x ? 1 : -1, sy = c.edgeY == kBox.y ? 1 : -1;
        moveTo(c.edgeX + sx * 6, c.edgeY + sy * 4, kBox.topZ + 3);
        machine->grbl.clearRecord();
        CornerProbeSettings settings;
        settings.corner = c.corner;
        settings.toolDiameter = kTool;
        settings.plateThickness = c.plate;
        settings.wallOffsetX = c.offsetX;
        settings.wallOffsetY = c.offsetY;
        settings.travelOut = 10;
        const TouchFinding found = run(std::make_shared<CornerProbe>(settings));
        ASSERT_EQ(found.state, TouchRunState::Done) << found.message;
        EXPECT_TRUE(found.hasZ);
        EXPECT_NEAR(found.machine[0], c.edgeX + sx * c.offsetX, 0.01) << int(c.corner);
        EXPECT_NEAR(found.machine[1], c.edgeY + sy * c.offsetY, 0.01) << int(c.corner);
        EXPECT_NEAR(found.machine[2], kBox.topZ - c.plate, 0.01) << int(c.corner);
        EXPECT_NEAR(machine->grbl.machinePosition()[2], kBox.topZ + settings.lift, 0.01) << "lifted at the end";
        EXPECT_FALSE(anyWorkZeroSent()) << "nothing is set before the operator confirms";
        confirm(found);
    }
}

TEST_F(CornerCentreProbeOnMachine, AControllerReportingInInchesGivesTheSameCorner) {
    vgrbl::Options options = worldOptions();
    options.settings.push_back({13, 1});
    start(options);
    ASSERT_TRUE(waitUntil([&] { return machine->client.getMotionSettings().reportsInches; }));
    moveTo(kBox.x + 6, kBox.y + 4, kBox.topZ + 3);
    CornerProbeSettings settings;
    settings.toolDiameter = kTool;
    settings.travelOut = 10;
    const TouchFinding found = run(std::make_shared<CornerProbe>(settings));
    ASSERT_EQ(found.state, TouchRunState::Done) << found.message;
    EXPECT_NEAR(found.machine[0], kBox.x, 0.01);
    EXPECT_NEAR(found.machine[1], kBox.y, 0.01);
    EXPECT_NEAR(found.machine[2], kBox.topZ, 0.01);
    confirm(found);
}

TEST_F(CornerCentreProbeOnMachine, HoleAndBossCentresAndDiametersAreFoundFromOffCentre) {
    const vgrbl::RoundHole hole{-60, -50, 6};
    start(worldOptions(hole));
    struct Case {
        bool boss;
        double startX, startY, startZ;  // machine, off the centre
        double roughDiameter, clearance;
        double centreX, centreY, diameter;  // the diameter across Y
    } cases[] = {
        {false, hole.x + 1.2, hole.y - 0.7, vgrbl::kDefaultPlateTopZ + 2, 10, 4, hole.x, hole.y, 12},
        {true, kBox.x + 16, kBox.y + 8.5, kBox.topZ + 3, 25, 5, kBox.x + 15, kBox.y + 10, kBox.sizeY},
    };
    for (const Case& c : cases) {
        moveTo(c.startX, c.startY, c.startZ);
        machine->grbl.clearRecord();
        CentreProbeSettings settings;
        settings.boss = c.boss;
        settings.diameter = c.roughDiameter;
        settings.clearance = c.clearance;
        settings.depth = 4;
        settings.toolDiameter = kTool;
        const TouchFinding found = run(std::make_shared<CentreProbe>(settings));
        ASSERT_EQ(found.state, TouchRunState::Done) << found.message;
        EXPECT_FALSE(found.hasZ);
        EXPECT_NEAR(found.machine[0], c.centreX, 0.01) << c.boss;
        EXPECT_NEAR(found.machine[1], c.centreY, 0.01) << c.boss;
        EXPECT_NEAR(found.diameter, c.diameter, 0.01) << c.boss;
        const auto at = machine->grbl.machinePosition();
        EXPECT_NEAR(at[0], c.centreX, 0.01) << "left over the centre";
        EXPECT_NEAR(at[1], c.centreY, 0.01);
        EXPECT_NEAR(at[2], c.startZ, 0.01) << "at the start's height";
        EXPECT_FALSE(anyWorkZeroSent());
        confirm(found);
    }
}

TEST_F(CornerCentreProbeOnMachine, AMissOrAnAlarmLeavesTheToolSafeAndSetsNothing) {
    const vgrbl::RoundHole hole{-60, -50, 6};
    start(worldOptions(hole));
    // The hole is wider than the rough diameter and the clearance reach: no wall in X+.
    moveTo(hole.x, hole.y, vgrbl::kDefaultPlateTopZ + 2);
    machine->grbl.clearRecord();
    CentreProbeSettings narrow;
    narrow.diameter = 6;
    narrow.clearance = 1;
    narrow.toolDiameter = kTool;
    const TouchFinding missed = run(std::make_shared<CentreProbe>(narrow));
    EXPECT_EQ(missed.state, TouchRunState::Failed);
    EXPECT_EQ(missed.message, formatMessage("centre_probe.no_contact_hole", "X+"));
    EXPECT_TRUE(machine->logged("<< " + missed.message));
    const auto at = machine->grbl.machinePosition();
    EXPECT_NEAR(at[0], hole.x, 0.01) << "taken back along its way";
    EXPECT_NEAR(at[2], vgrbl::kDefaultPlateTopZ + 2, 0.01) << "and lifted";

    // Started too far inside the box for the travel out: going down beside the X wall lands on the box.
    moveTo(kBox.x + 12, kBox.y + 5, kBox.topZ + 3);
    machine->grbl.clearRecord();
    CornerProbeSettings tooShort;
    tooShort.toolDiameter = kTool;
    tooShort.travelOut = 8;
    const TouchFinding landed = run(std::make_shared<CornerProbe>(tooShort));
    EXPECT_EQ(landed.state, TouchRunState::Failed);
    EXPECT_EQ(landed.message, formatMessage("corner_probe.blocked", "X+"));
    EXPECT_NEAR(machine->grbl.machinePosition()[2], kBox.topZ + tooShort.lift, 0.01) << "lifted";
    for (const std::string& line : machine->lines()) EXPECT_NE(line.rfind("G38.3 X", 0), 0u) << "no search after landing";
    EXPECT_FALSE(anyWorkZeroSent());

    // No plate under the tool and no box: the corner's Z touch finds nothing within its search.
    vgrbl::Options bare = worldOptions();
    bare.plateTopZ.reset();
    machine.reset();
    start(bare);
    moveTo(kBox.x - 30, kBox.y - 30, kBox.topZ + 3);
    machine->grbl.clearRecord();
    CornerProbeSettings corner;
    corner.toolDiameter = kTool;
    corner.travelOut = 10;
    corner.search = 20;
    const TouchFinding offTheBox = run(std::make_shared<CornerProbe>(corner));
    EXPECT_EQ(offTheBox.state, TouchRunState::Failed);
    EXPECT_EQ(offTheBox.message, formatMessage("corner_probe.no_contact", "Z"));
    EXPECT_NEAR(machine->grbl.machinePosition()[2], kBox.topZ + 3, 0.01) << "back at the start's height";

    // An alarm while probing ends the run with its message.
    moveTo(kBox.x + 5, kBox.y + 5, kBox.topZ + 3);
    machine->grbl.clearRecord();
    auto alarmed = std::make_shared<CornerProbe>(corner);
    ASSERT_TRUE(machine->client.startRoutine(alarmed));
    machine->grbl.raiseAlarm(5);
    ASSERT_TRUE(waitUntil([&] { return !machine->client.routineActive(); }));
    EXPECT_EQ(alarmed->finding().state, TouchRunState::Failed);
    EXPECT_NE(alarmed->finding().message.find("ALARM:5"), std::string::npos) << alarmed->finding().message;
    EXPECT_FALSE(anyWorkZeroSent());
}

}  // namespace
