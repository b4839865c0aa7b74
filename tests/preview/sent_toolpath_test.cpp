// The toolpath as a job sends it through a height map: the pieces end on the map's surface plus the
// programmed depth, and every piece belongs to its program line, so progress counted in program lines
// colours the pieces of each line together.
#include "preview/sent_toolpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "grbl/client_test_support.h"
#include "machine/height_map_stage.h"
#include "machine/send_stages_setup.h"
#include "preview/gcode_drawer.h"
#include "preview/progress_walk.h"
#include "preview/toolpath_scene.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

namespace {

// A plate tilted 0.3 mm per 10 mm along X and -0.2 along Y, with a twist: steep enough that every
// piece's Z differs from its neighbours'.
double plate(double x, double y) { return 0.03 * x - 0.02 * y + 0.0005 * x * y; }

std::shared_ptr<HeightMap> tiltedMap() {
    auto map = std::make_shared<HeightMap>();
    map->grid = *makeHeightMapGrid(0, 0, 40, 30, 0, 5, 4);  // 10 mm spacing: pieces of at most 5 mm
    for (int row = 0; row < map->grid.rows; ++row) {
        for (int column = 0; column < map->grid.columns; ++column)
            map->z.push_back(plate(map->grid.x(column), map->grid.y(row)));
    }
    return map;
}

std::vector<ProgramLine> programOf(const std::vector<std::string>& texts) {
    std::vector<ProgramLine> lines;
    for (const std::string& text : texts) {
        lines.emplace_back();
        lines.back().text = text;
    }
    return lines;
}

// CAM-style: words glued, lowercase, a leading-dot depth, an arc by centre and one by radius, a
// comment line and a move in inches.
const std::vector<std::string> kCut = {
    "%", "(isolation pass)", "G21G90G17", "g0z2.", "G0 X1 Y1", "g1z-.1f300", "G1 X39 Y1",
    "G1 X39 Y29 F400", "G2 X19 Y29 I-10 J0", "g3x5y15r14", "G20", "G1 X0.2 Y0.2", "G21", "G0 Z2", "M5", "M30"};

Toolpath levelled(const std::vector<ProgramLine>& lines, double pieceLength = 0) {
    Toolpath toolpath;
    const std::unique_ptr<LineRewriter> rewriter = levelledLines(tiltedMap(), pieceLength);
    preview::buildSentToolpath(toolpath, lines, *rewriter);
    return toolpath;
}

TEST(SentToolpath, FeedPiecesEndOnTheMapPlusTheProgrammedDepth) {
    const Toolpath toolpath = levelled(programOf(kCut));
    int cuts = 0;
    for (const ToolpathSegment& segment : toolpath.segments) {
        EXPECT_FALSE(segment.flags & SegmentArc) << "arcs are sent as lines";
        if (segment.flags & SegmentRapid) continue;
        const double dx = segment.end.x - segment.start.x, dy = segment.end.y - segment.start.y;
        EXPECT_LE(std::hypot(dx, dy), 5.0 + 1e-3) << "line " << segment.lineIndex;
        if (segment.end.z > 0) continue;  // the plunge's start is in the air
        ++cuts;
        EXPECT_NEAR(segment.end.z, plate(segment.end.x, segment.end.y) - 0.1, 2e-4)
            << "X" << segment.end.x << " Y" << segment.end.y << " (line " << segment.lineIndex << ")";
    }
    EXPECT_GT(cuts, 40);
    // The rapid to the start is moved by the map where it ends, as the stage sends it.
    EXPECT_NEAR(toolpath.segments[1].end.z, 2 + plate(1, 1), 2e-4);
}

TEST(SentToolpath, PiecesBelongToTheirProgramLineForProgress) {
    const std::vector<ProgramLine> lines = programOf(kCut);
    Toolpath toolpath = levelled(lines);
    ASSERT_EQ(toolpath.lineCommandCount.size(), lines.size());
    // The 38 mm cut along X (line 7) is 8 pieces; all are its own, and its last piece ends its commands.
    constexpr int kLongCut = 6;
    int pieces = 0;
    for (const ToolpathSegment& segment : toolpath.segments) {
        if (segment.lineIndex != kLongCut) continue;
        ++pieces;
        EXPECT_GT(segment.commandIndex, toolpath.lineCommandCount[kLongCut - 1] - 1);
        EXPECT_LT(segment.commandIndex, toolpath.lineCommandCount[kLongCut]);
    }
    EXPECT_EQ(pieces, 8);

    // Progress after the long cut was answered, the tool on the next line's first piece: every piece
    // of the long cut and before is passed, none after.
    preview::ProgressWalk walk;
    walk.update(toolpath, 1, kLongCut + 1, {39, 3.5f, float(plate(39, 3.5) - 0.1)});
    for (const ToolpathSegment& segment : toolpath.segments) {
        EXPECT_EQ(bool(segment.flags & preview::kSegmentPassed), segment.lineIndex <= kLongCut)
            << "line " << segment.lineIndex << " command " << segment.commandIndex;
    }
}

// Past the builder's batch of pieces the mapping goes on: a long program of lines cut into several
// pieces each keeps every segment with its line and the command counts rising line by line.
TEST(SentToolpath, ProgramLinesStayMappedAcrossBatches) {
    std::vector<std::string> texts = {"G21 G90", "G0 Z1", "G0 X1 Y1", "G1 Z-0.2 F500"};
    for (int i = 0; i < 9000; ++i) texts.push_back(i % 2 ? "G1 X1 Y1" : "G1 X39 Y29");  // ten pieces each way
    const std::vector<ProgramLine> lines = programOf(texts);
    const Toolpath toolpath = levelled(lines, 0);
    ASSERT_EQ(toolpath.lineCommandCount.size(), lines.size());
    EXPECT_GT(toolpath.segments.size(), 40000u);
    for (size_t line = 1; line < lines.size(); ++line)
        ASSERT_GE(toolpath.lineCommandCount[line], toolpath.lineCommandCount[line - 1]);
    int32_t previousLine = 0;
    for (const ToolpathSegment& segment : toolpath.segments) {
        ASSERT_GE(segment.lineIndex, previousLine);
        ASSERT_LT(segment.commandIndex, toolpath.lineCommandCount[size_t(segment.lineIndex)]);
        if (segment.lineIndex > 0) {
            ASSERT_GE(segment.commandIndex, toolpath.lineCommandCount[size_t(segment.lineIndex) - 1]);
        }
        previousLine = segment.lineIndex;
    }
    EXPECT_EQ(toolpath.segments.back().lineIndex, int32_t(lines.size() - 1));
}

// The build on its own thread reads the client's program: its result is the toolpath built in place,
// and a result for a program replaced meanwhile, or called off, is not complete.
TEST(SentToolpathWork, BuildsTheClientsProgramAndDropsAStaleOne) {
    testsupport::TempDir temp;
    CncController client{testsupport::fastTiming()};
    std::string text;
    for (const std::string& line : kCut) text += line + "\r\n";
    std::ofstream(temp.file("cut.nc"), std::ios::binary) << text;
    ASSERT_TRUE(client.loadProgram(temp.file("cut.nc")));
    const Toolpath expected = levelled(client.copyProgramLines());

    preview::SentToolpathWork work;
    work.start(client, client.getProgramGeneration(), levelledLines(tiltedMap(), 0), preview::PreviewBudget(), 300);
    ASSERT_TRUE(testsupport::waitUntil([&] { return work.finished(); }));
    preview::SentToolpathWork::Result result = work.take();
    EXPECT_TRUE(result.complete);
    EXPECT_FALSE(work.busy());
    ASSERT_EQ(result.toolpath.segments.size(), expected.segments.size());
    EXPECT_EQ(result.toolpath.lineCommandCount, expected.lineCommandCount);
    EXPECT_EQ(result.toolpath.segments.back().end.z, expected.segments.back().end.z);

    // Without a rewriter: the file's toolpath, arcs as the preview cuts them.
    work.start(client, client.getProgramGeneration(), nullptr, preview::PreviewBudget(), 300);
    ASSERT_TRUE(testsupport::waitUntil([&] { return work.finished(); }));
    result = work.take();
    Toolpath file;
    preview::buildPreviewToolpath(file, client.copyProgramLines());
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.toolpath.segments.size(), file.segments.size());

    // Started for an older program, or called off: not to be shown.
    const uint64_t old = client.getProgramGeneration();
    ASSERT_TRUE(client.loadProgram(temp.file("cut.nc")));
    work.start(client, old, levelledLines(tiltedMap(), 0), preview::PreviewBudget(), 300);
    ASSERT_TRUE(testsupport::waitUntil([&] { return work.finished(); }));
    EXPECT_FALSE(work.take().complete);
    work.start(client, client.getProgramGeneration(), levelledLines(tiltedMap(), 0), preview::PreviewBudget(), 300);
    work.cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return work.finished(); }));
    EXPECT_FALSE(work.take().complete);
}

// A program whose pieces through the map would pass the preview's budget is drawn in longer pieces
// that fit it: the cuts still end on the map, every line keeps its commands, and the console says so.
TEST(SentToolpathWork, PastThePreviewsBudgetTheViewDrawsLongerPiecesAndSaysSo) {
    std::vector<std::string> texts = {"G21 G90", "G0 Z1", "G0 X1 Y1", "G1 Z-0.1 F500"};
    for (int i = 0; i < 3000; ++i) texts.push_back(i % 2 ? "G1 X1 Y1" : "G1 X39 Y29");  // ten pieces each way
    const std::vector<ProgramLine> lines = programOf(texts);
    const size_t exactSegments = levelled(lines).segments.size();
    ASSERT_GT(exactSegments, 30000u);

    CncController client;
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.programLines = lines;
        ++client.programGeneration;
    }
    heightMapStage().setMap(tiltedMap(), 0);
    preview::ToolpathScene scene;
    scene.program.budget.segmentCap = 10000;
    const bool drawn = testsupport::waitUntil(
        [&] {
            preview::followClient(scene, client);
            return scene.levelling.drawn != nullptr;
        },
        std::chrono::seconds(20));
    heightMapStage().setMap(nullptr, 0);
    ASSERT_TRUE(drawn);

    const Toolpath& toolpath = scene.toolpath;
    EXPECT_LE(toolpath.segments.size(), 10000u);
    EXPECT_GE(toolpath.segments.size(), 3000u) << "every move is there";
    ASSERT_EQ(toolpath.lineCommandCount.size(), lines.size());
    for (const ToolpathSegment& segment : toolpath.segments) {
        if (segment.flags & SegmentRapid || segment.end.z > 0) continue;
        ASSERT_NEAR(segment.end.z, plate(segment.end.x, segment.end.y) - 0.1, 2e-4)
            << "X" << segment.end.x << " Y" << segment.end.y << " (line " << segment.lineIndex << ")";
    }
    const std::vector<std::string> console = testsupport::consoleMessages(client);
    ASSERT_EQ(console.size(), 1u);
    const std::string told = console[0];
    const std::string start = "<< Toolpath preview simplified: about ";
    ASSERT_EQ(told.rfind(start, 0), 0u) << told;
    const double about = std::stod(told.substr(start.size()));
    EXPECT_NEAR(about, double(exactSegments), 0.05 * double(exactSegments)) << told;
}

}  // namespace
