// Probing a height map on the virtual controller's tilted, twisted plate, and a job cut through it: the
// map reproduces the plate, every cut lands at the surface plus the programmed depth, and the map is
// refused where it does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/i18n.h"
#include "connected_machine.h"
#include "grbl/gcode_words.h"
#include "machine/height_map_probe.h"
#include "machine/height_map_stage.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::waitUntil;

// Given to the virtual plate and read back through heightAt, so the expected heights come from the
// same shape the controller simulates.
const vgrbl::PlateShape kShape{1.0, -0.5, 0.4};
// The work zero the tests set: machine X-80 Y-60 Z-18, 2 mm above the plate's nominal top (-20).
constexpr double kZeroX = -80, kZeroY = -60, kZeroZ = -18;

// Work Z of the plate top at work point (x, y): the plate's machine Z there less the work zero's
// Z, so the nominal -20 less -18 gives -2 before the shape's height is added.
double surfaceWorkZ(double x, double y) {
    return vgrbl::kDefaultPlateTopZ + kShape.heightAt(kZeroX + x, kZeroY + y) - kZeroZ;
}

vgrbl::Options plateOptions(std::optional<vgrbl::RoundHole> hole = std::nullopt) {
    vgrbl::Options options = testsupport::machineOptions(100.0);
    options.plateShape = kShape;
    options.plateHole = hole;
    return options;
}

// The feed moves among `lines` (absolute, mm, work coordinates) each end at the surface plus `depth`;
// returns how many there were and the deepest expected Z.
int expectCutsOnTheSurface(const std::vector<std::string>& lines, double depth, double* deepestOut = nullptr) {
    // Motion is tracked modally: a G0 or G1 word sets the mode, axis words update the absolute
    // position, and only lines that move under G1 count as cuts. No arc may appear, and lines that
    // do not parse are skipped.
    int cuts = 0;
    double deepest = 1e9;
    bool feed = false;
    double position[3] = {0, 0, 0};
    for (const std::string& line : lines) {
        std::vector<GcodeWord> words;
        if (!readGcodeWords(line, words)) continue;
        bool moved = false;
        for (const GcodeWord& word : words) {
            if (word.letter == 'G' && (word.value == 0 || word.value == 1)) feed = word.value == 1;
            EXPECT_FALSE(word.letter == 'G' && (word.value == 2 || word.value == 3)) << line;
            const int axis = word.letter == 'X' ? 0 : word.letter == 'Y' ? 1 : word.letter == 'Z' ? 2 : -1;
            if (axis >= 0) {
                position[axis] = word.value;
                moved = true;
            }
        }
        if (!moved || !feed) continue;
        cuts++;
        const double expected = surfaceWorkZ(position[0], position[1]) + depth;
        EXPECT_NEAR(position[2], expected, 0.01) << line;
        deepest = std::min(deepest, expected);
    }
    // deepest stays at 1e9 when no cut was found.
    if (deepestOut) *deepestOut = deepest;
    return cuts;
}

// The plate's own heights at the points of a grid, under the tests' work zero.
std::shared_ptr<HeightMap> exactMap(const HeightMapGrid& grid) {
    // Heights go in row by row with columns inner, so (column, row) sits at row * columns +
    // column; the offset is the one the tests set, matching the work zero in force.
    auto map = std::make_shared<HeightMap>();
    map->grid = grid;
    map->workOffset = {kZeroX, kZeroY, kZeroZ};
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) map->z.push_back(surfaceWorkZ(grid.x(column), grid.y(row)));
    }
    return map;
}

class HeightMapOnMachine : public ::testing::Test {
protected:
    void start(vgrbl::Options options = plateOptions()) {
        machine = std::make_unique<ConnectedMachine>(std::move(options));
        ASSERT_TRUE(machine->ready);
        machine->client.sendMdi("G0 X" + std::to_string(kZeroX) + " Y" + std::to_string(kZeroY) + " Z" +
                                std::to_string(kZeroZ));
        ASSERT_TRUE(machine->settle());
        machine->client.sendMdi("G10 L20 P1 X0 Y0 Z0");
        ASSERT_TRUE(waitUntil([&] { return machine->client.statusSnapshot().workOffset[2] == float(kZeroZ); }));
        ASSERT_TRUE(machine->settle());
    }

    // Probes the grid and waits until the run is over; the probe's last progress.
    HeightMapProgress probe(const HeightMapGrid& grid, std::shared_ptr<HeightMapProbe>* run = nullptr) {
        HeightMapProbeSettings settings;
        settings.depth = 5;
        settings.fastFeed = 400;
        settings.slowFeed = 40;
        auto routine = std::make_shared<HeightMapProbe>(grid, settings);
        // The routine is handed back when asked for, so a test can still reach it after the run.
        if (run) *run = routine;
        EXPECT_TRUE(machine->client.startRoutine(routine));
        // Waits first for the probe to leave Running, then for the client to let the routine go,
        // before reading its map and progress.
        EXPECT_TRUE(waitUntil([&] { return routine->progress().state != HeightMapProbeState::Running; },
                              std::chrono::seconds(60)));
        EXPECT_TRUE(waitUntil([&] { return !machine->client.routineActive(); }));
        map = routine->map();
        return routine->progress();
    }

    // Starts the loaded program with the map and waits for its end; false when it did not complete.
    bool runJob() {
        double seconds = 0;
        machine->client.startJob();
        // The elapsed seconds that consumeJobCompletion fills are not used.
        return waitUntil([&] { return machine->client.consumeJobCompletion(seconds); }, std::chrono::seconds(60));
    }

    std::unique_ptr<ConnectedMachine> machine;
    HeightMap map;
    // One stage per fixture; each test gives it a map before registering it as the only send
    // stage.
    std::shared_ptr<HeightMapStage> stage = std::make_shared<HeightMapStage>();
};

TEST_F(HeightMapOnMachine, ProbedMapReproducesThePlateAndAJobCutsAtItsDepthAboveIt) {
    start();
    // 5 by 5 points over 0 to 40 in X and Y, 10 mm apart: 25 points, all of them with contact.
    const HeightMapProgress progress = probe(*makeHeightMapGrid(0, 0, 40, 40, 0, 5, 5));
    ASSERT_EQ(progress.state, HeightMapProbeState::Done) << progress.message;
    EXPECT_EQ(progress.pointsDone, 25);
    EXPECT_EQ(progress.pointsMissing, 0);
    EXPECT_EQ(map.workOffset[0], kZeroX);
    EXPECT_EQ(map.workOffset[2], kZeroZ);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            EXPECT_NEAR(map.at(column, row), surfaceWorkZ(map.grid.x(column), map.grid.y(row)), 0.002)
                << column << ", " << row;
        }
    }
    EXPECT_NEAR(machine->grbl.machinePosition()[2] - kZeroZ, 2.0, 0.002) << "left at the clearance";

    // A PCB-style outline with an arc, as CAM writes it, cut 0.2 mm into the surface.
    ASSERT_TRUE(machine->load("%\r\nG21 G90 G17\r\n(outline)\r\nG0 Z3.\r\nG0 X2 Y3\r\nM3 S10000\r\n"
                              "G1 Z-.2 F200\r\nG1 X38. Y5 F800\r\nG2 X38 Y35 I0 J15\r\ng1x2y35\r\nG1 X2 Y3\r\n"
                              "G0 Z3\r\nM5\r\nM30\r\n%\r\n"));
    // The stage gets a copy of the probed map, and the record is cleared so only the job's lines
    // are checked.
    stage->setMap(std::make_shared<HeightMap>(map));
    machine->client.setSendStages({stage});
    machine->grbl.clearRecord();
    ASSERT_TRUE(runJob());
    double deepest = 1e9;
    const int cuts = expectCutsOnTheSurface(machine->lines(), -0.2, &deepest);
    // 36 + 30 + 36 + 32 mm of straight cut and a 47 mm half circle, in pieces of at most 5 mm.
    EXPECT_GE(cuts, 8 + 6 + 8 + 7 + 10) << "the moves were not cut into pieces";
    // The lowest tip Z the controller recorded, taken into work coordinates, must match the
    // deepest expected cut end.
    EXPECT_NEAR(*machine->grbl.lowestTipZ(0) - kZeroZ, deepest, 0.01) << "the cut went no deeper than the map says";
}

TEST_F(HeightMapOnMachine, DryRunChecksAndResumeSendsTheLinesAsCut) {
    start();
    ASSERT_TRUE(machine->load("G21 G90\nG0 Z3\nG0 X2 Y3\nG1 Z-0.3 F200\nG1 X38 Y5 F800\nG1 X38 Y35\nG1 X2 Y35\nG0 Z3\n"));
    // A map built from the plate's own heights, so no probing is needed before the dry run.
    stage->setMap(exactMap(*makeHeightMapGrid(0, 0, 40, 40, 0, 5, 5)));
    machine->client.setSendStages({stage});
    ASSERT_TRUE(machine->client.startDryRun());
    ASSERT_TRUE(waitUntil([&] { return machine->client.dryRunSnapshot().status != DryRunStatus::Running; },
                          std::chrono::seconds(20)));
    const DryRunRecord check = machine->client.dryRunSnapshot();
    EXPECT_EQ(check.status, DryRunStatus::Completed) << check.failure;
    // Eight program lines counted, yet over twenty G1 lines recorded, so the stage's pieces reach
    // the controller during the check.
    EXPECT_EQ(check.linesChecked, 8) << "pieces are checked without counting as lines";
    EXPECT_TRUE(check.errors.empty());
    const std::vector<std::string> checked = machine->lines();
    EXPECT_GT(std::count_if(checked.begin(), checked.end(), [](const std::string& l) { return l.rfind("G1", 0) == 0; }), 20)
        << "the dry run checks the pieces";
    // The resume is only started once the client reports itself idle again.
    ASSERT_TRUE(waitUntil([&] { return machine->client.isReadyIdle(); }, std::chrono::seconds(10)));

    // From the second cut on: the approach and the cuts all at their depth above the surface.
    machine->grbl.clearRecord();
    ASSERT_TRUE(machine->client.resumeFromLine(5, ResumeOptions{}));
    double seconds = 0;
    ASSERT_TRUE(waitUntil([&] { return machine->client.consumeJobCompletion(seconds); }, std::chrono::seconds(60)));
    EXPECT_GE(expectCutsOnTheSurface(machine->lines(), -0.3), 14);
}

TEST_F(HeightMapOnMachine, APointInAHoleIsTriedBesideThenMarkedAndTheMapIsRefused) {
    // A small hole under the point at work (20, 20): the plate beside it is found and used there.
    start(plateOptions(vgrbl::RoundHole{kZeroX + 20, kZeroY + 20, 0.6}));
    const HeightMapProgress progress = probe(*makeHeightMapGrid(0, 0, 40, 40, 0, 3, 3));
    ASSERT_EQ(progress.state, HeightMapProbeState::Done) << progress.message;
    EXPECT_EQ(progress.pointsMissing, 0);
    // One retry, and the height stored for point (1, 1) is the plate's at work (21, 20), 1 mm over
    // in X.
    EXPECT_EQ(progress.pointsRetried, 1);
    EXPECT_NEAR(map.at(1, 1), surfaceWorkZ(21, 20), 0.002);
    // A larger one: no contact at it nor beside it.
    machine.reset();
    start(plateOptions(vgrbl::RoundHole{kZeroX + 20, kZeroY + 20, 3.0}));
    const HeightMapProgress missing = probe(*makeHeightMapGrid(0, 0, 40, 40, 0, 3, 3));
    ASSERT_EQ(missing.state, HeightMapProbeState::Done) << missing.message;
    EXPECT_EQ(missing.pointsMissing, 1);
    // With the larger hole the middle point stays NaN while (2, 2), at work (40, 40), is measured
    // as usual.
    EXPECT_TRUE(std::isnan(map.at(1, 1))) << "no contact is never stored as a height";
    EXPECT_NEAR(map.at(2, 2), surfaceWorkZ(40, 40), 0.002);
    const std::vector<std::string> sent = machine->lines();
    // The retry moves are written with three decimals.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "G0 X21.000 Y20.000"), sent.end()) << "tried beside in X";
    EXPECT_NE(std::find(sent.begin(), sent.end(), "G0 X20.000 Y21.000"), sent.end()) << "tried beside in Y";

    ASSERT_TRUE(machine->load("G0 X5 Y5 Z1\nG1 Z-0.1 F100\nG1 X35\n"));
    stage->setMap(std::make_shared<HeightMap>(map));
    machine->client.setSendStages({stage});
    machine->grbl.clearRecord();
    machine->client.startJob();
    // A map with a missing point refuses the job with a logged message and nothing sent.
    EXPECT_TRUE(machine->logged(std::string("<< ") + tr("height_map.incomplete")));
    EXPECT_TRUE(machine->lines().empty());
}

TEST_F(HeightMapOnMachine, AJobIsRefusedOutsideTheMapOrUnderAnotherWorkOffset) {
    start();
    // A 2 by 2 map over 0 to 20.
    ASSERT_EQ(probe(*makeHeightMapGrid(0, 0, 20, 20, 0, 2, 2)).state, HeightMapProbeState::Done);
    stage->setMap(std::make_shared<HeightMap>(map));
    machine->client.setSendStages({stage});
    struct Case {
        const char* program;
        std::string mdi;  // sent first
        std::string refusal;
    };
    const Case cases[] = {
        {"G0 X5 Y5 Z1\nG1 Z-0.1 F100\nG1 X25\n", "", formatMessage("height_map.outside", "3: X25.000 Y5.000")},
        {"G0 X5 Y5 Z1\nG1 Z-0.1 F100\nG1 X15\n", "G10 L20 P1 Z1", tr("height_map.other_offset")},
    };
    for (const Case& c : cases) {
        if (!c.mdi.empty()) {
            machine->client.sendMdi(c.mdi);
            // Waits until the new offset is reported, so the job starts under it.
            ASSERT_TRUE(waitUntil([&] { return machine->client.statusSnapshot().workOffset[2] != float(kZeroZ); }));
            ASSERT_TRUE(machine->settle());
        }
        ASSERT_TRUE(machine->load(c.program));
        machine->grbl.clearRecord();
        machine->client.startJob();
        EXPECT_TRUE(machine->logged("<< " + c.refusal)) << c.refusal;
        EXPECT_TRUE(machine->lines().empty()) << c.program;
    }
}

TEST_F(HeightMapOnMachine, PauseHoldsAtClearanceCancelEndsThereAndAnAlarmEndsTheRunWithAMessage) {
    start();
    std::shared_ptr<HeightMapProbe> run;
    HeightMapProbeSettings settings;
    settings.depth = 5;
    run = std::make_shared<HeightMapProbe>(*makeHeightMapGrid(0, 0, 40, 40, 0, 5, 5), settings);
    ASSERT_TRUE(machine->client.startRoutine(run));
    EXPECT_FALSE(machine->client.isReadyIdle()) << "jogging and MDI wait while it probes";
    ASSERT_TRUE(waitUntil([&] { return run->progress().pointsDone >= 2; }, std::chrono::seconds(30)));
    run->pause();
    // The pause takes effect only later, so the test waits for Paused, then finds the tool at the
    // 2 mm clearance with time still left in the estimate.
    ASSERT_TRUE(waitUntil([&] { return run->progress().state == HeightMapProbeState::Paused; }, std::chrono::seconds(30)));
    const int done = run->progress().pointsDone;
    EXPECT_GT(run->progress().secondsLeft, 0);
    EXPECT_NEAR(machine->grbl.machinePosition()[2] - kZeroZ, 2.0, 0.002);
    // For 300 ms no further point completes while paused.
    EXPECT_FALSE(waitUntil([&] { return run->progress().pointsDone != done; }, std::chrono::milliseconds(300)));
    run->resume();
    ASSERT_TRUE(waitUntil([&] { return run->progress().pointsDone > done; }, std::chrono::seconds(30)));
    // Cancelled after at least one more point; the run ends Cancelled with the tool still at the
    // clearance.
    run->cancel();
    ASSERT_TRUE(waitUntil([&] { return !machine->client.routineActive(); }, std::chrono::seconds(30)));
    EXPECT_EQ(run->progress().state, HeightMapProbeState::Cancelled);
    EXPECT_NEAR(machine->grbl.machinePosition()[2] - kZeroZ, 2.0, 0.002) << "cancelled at the clearance";
    ASSERT_TRUE(machine->settle());

    auto alarmed = std::make_shared<HeightMapProbe>(*makeHeightMapGrid(0, 0, 40, 40, 0, 5, 5), settings);
    ASSERT_TRUE(machine->client.startRoutine(alarmed));
    ASSERT_TRUE(waitUntil([&] { return alarmed->progress().pointsDone >= 1; }, std::chrono::seconds(30)));
    // An alarm after the first point ends the run Failed with the alarm in its message, and the
    // controller stays in Alarm, not ready.
    machine->grbl.raiseAlarm(5);
    ASSERT_TRUE(waitUntil([&] { return !machine->client.routineActive(); }));
    EXPECT_EQ(alarmed->progress().state, HeightMapProbeState::Failed);
    EXPECT_NE(alarmed->progress().message.find("ALARM:5"), std::string::npos) << alarmed->progress().message;
    EXPECT_TRUE(waitUntil([&] { return machine->grbl.stateText() == "Alarm"; }));
    EXPECT_FALSE(machine->client.isReadyIdle());
}

}  // namespace
