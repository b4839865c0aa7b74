// The client's time estimate while a height map is applied: it is the estimate of the lines as they
// will be sent (each feed move in pieces, Z following the map), made again when the map is applied or
// removed and when a program is loaded under it, and each program line is answered with its last piece.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gcode/time_estimate.h"
#include "grbl/client_test_support.h"
#include "machine/height_map_stage.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

namespace {

using testsupport::waitUntil;

// Neighbouring columns 4 mm apart on a 20 mm grid: every 10 mm piece of a cut along X climbs or falls
// 2 mm.
std::shared_ptr<HeightMap> steepMap() {
    auto map = std::make_shared<HeightMap>();
    map->grid = *makeHeightMapGrid(0, 0, 200, 100, 0, 11, 6);
    for (int row = 0; row < map->grid.rows; ++row) {
        for (int column = 0; column < map->grid.columns; ++column)
            map->z.push_back(4.0 * (column % 2) + 0.01 * map->grid.y(row));
    }
    return map;
}

// Long cuts across the plate, as untidy CAM writes them.
const char* kProgram =
    "%\r\n(long traces)\r\nG21G90\r\nM3 S12000\r\nG0Z3.\r\nG0 X5 Y5\r\ng1z-.2f600\r\nG1 X195 Y5\r\n"
    "G1 Y95 F900\r\nG2 X105 Y95 R45\r\nG1 X5\r\nG1X5Y5\r\nG0 Z3\r\nM5\r\nM30\r\n";

// What the stage sends for each program line in a job, estimated as lines of their own.
struct SentEstimate {
    double total = 0;
    std::vector<double> programLineSeconds;  // when each program line's last piece is answered
};

SentEstimate estimateAsSent(const std::vector<ProgramLine>& lines, std::shared_ptr<HeightMap> map) {
    HeightMapStage stage;
    stage.setMap(std::move(map));
    stage.noteWorkOffset({0, 0, 0});
    EXPECT_EQ(stage.prepare(lines, {}, 0), "");
    std::vector<ProgramLine> sent;
    std::vector<size_t> lastPiece;
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::string text = stage.atLine(lines, i, lines[i].text).text;
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            sent.emplace_back().text = text.substr(start, end - start);
            start = end + 1;
        }
        sent.emplace_back().text = text.substr(start);
        lastPiece.push_back(sent.size() - 1);
    }
    EXPECT_GT(sent.size(), lines.size() + 60) << "the long moves are cut into pieces";
    SentEstimate estimate;
    estimate.total = estimateProgramTime(sent);
    for (size_t piece : lastPiece) estimate.programLineSeconds.push_back(sent[piece].cumulativeSeconds);
    return estimate;
}

class LevelledEstimate : public ::testing::Test {
protected:
    LevelledEstimate() { client.setSendStages({stage}); }

    bool load() {
        const std::string path = temp.file("traces.nc");
        std::ofstream(path, std::ios::binary) << kProgram;
        return client.loadProgram(path);
    }
    std::vector<ProgramLine> lines() {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        return client.programLines;
    }
    bool estimateIs(const SentEstimate& expected) {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        if (client.estimatedTotalSeconds != expected.total) return false;
        for (size_t i = 0; i < client.programLines.size(); ++i) {
            if (client.programLines[i].cumulativeSeconds != expected.programLineSeconds[i]) return false;
        }
        return true;
    }

    testsupport::TempDir temp;
    std::shared_ptr<HeightMapStage> stage = std::make_shared<HeightMapStage>();
    CncController client{testsupport::fastTiming()};
};

TEST_F(LevelledEstimate, IsTheEstimateOfTheLinesAsSentWhileTheMapIsApplied) {
    ASSERT_TRUE(load());
    std::vector<ProgramLine> flat = lines();
    const double flatTotal = estimateProgramTime(flat);
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), flatTotal);

    const SentEstimate levelled = estimateAsSent(lines(), steepMap());
    EXPECT_GT(levelled.total, flatTotal + 1.0) << "climbing and falling on Z every piece takes longer";
    stage->setMap(steepMap());
    client.sendStagesChanged();
    EXPECT_TRUE(waitUntil([&] { return estimateIs(levelled); })) << client.remainingSeconds() << " vs " << levelled.total;

    // Removed: the file's lines again.
    stage->setMap(nullptr);
    client.sendStagesChanged();
    EXPECT_TRUE(waitUntil([&] { return client.remainingSeconds() == flatTotal; }));

    // A program loaded while a map is applied is estimated through it.
    stage->setMap(steepMap());
    ASSERT_TRUE(load());
    EXPECT_TRUE(waitUntil([&] { return estimateIs(levelled); })) << client.remainingSeconds() << " vs " << levelled.total;
}

}  // namespace
