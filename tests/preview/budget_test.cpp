// The preview's budget: sagitta chords, the segment cap with coarser chords, and the console line;
// and the viewer following the client's program.
#include "preview/preview_budget.h"
#include "preview/toolpath_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grbl/cnc_controller.h"

namespace {

using preview::PreviewBudget;
using preview::PreviewBuild;

std::vector<ProgramLine> programOf(const std::vector<std::string>& texts) {
    std::vector<ProgramLine> lines;
    for (const std::string& text : texts) {
        ProgramLine line;
        line.number = int32_t(lines.size()) + 1;
        line.text = text;
        lines.push_back(line);
    }
    return lines;
}

// Half circles of radius 2 to 20 mm between straight feeds: most segments are arc chords.
std::vector<ProgramLine> arcsProgram(int arcs) {
    std::vector<std::string> texts = {"G21 G90 G17", "G1 F800"};
    double x = 0;
    char text[96];
    for (int i = 0; i < arcs; ++i) {
        const double r = 2 + (i * 7) % 19;
        std::snprintf(text, sizeof text, "G2 X%.3f Y0 I%.3f J0", x + 2 * r, r);
        texts.push_back(text);
        x += 2 * r;
        std::snprintf(text, sizeof text, "G1 X%.3f Y-1", x);
        texts.push_back(text);
        std::snprintf(text, sizeof text, "G1 X%.3f Y0", x);
        texts.push_back(text);
    }
    return programOf(texts);
}

// Every arc still ends on its own target: the program's moves are all there, only their chords change.
void expectEveryMoveEndsWhereTheProgramSays(const Toolpath& coarse, const Toolpath& exact) {
    ASSERT_EQ(coarse.lineCommandCount, exact.lineCommandCount);
    std::vector<const ToolpathSegment*> lastOfCommand(size_t(exact.commandCount), nullptr);
    for (const ToolpathSegment& s : coarse.segments) lastOfCommand[size_t(s.commandIndex)] = &s;
    std::vector<const ToolpathSegment*> exactLast(size_t(exact.commandCount), nullptr);
    for (const ToolpathSegment& s : exact.segments) exactLast[size_t(s.commandIndex)] = &s;
    for (size_t c = 0; c < exactLast.size(); ++c) {
        if (!exactLast[c]) continue;
        ASSERT_NE(lastOfCommand[c], nullptr) << c;
        EXPECT_EQ(lastOfCommand[c]->end.x, exactLast[c]->end.x) << c;
        EXPECT_EQ(lastOfCommand[c]->end.y, exactLast[c]->end.y) << c;
    }
}

TEST(PreviewBudget, AProgramWithinTheCapIsBuiltOnceAtFullDetail) {
    const std::vector<ProgramLine> lines = arcsProgram(20);
    Toolpath toolpath;
    toolpath.build(programOf({"G1 X999"}), 0.1);  // whatever was there before goes
    const PreviewBuild build = preview::buildPreviewToolpath(toolpath, lines);
    EXPECT_FALSE(build.coarsened());
    EXPECT_EQ(build.coarseness, 1);
    EXPECT_EQ(build.count.segments, toolpath.segments.size());
    EXPECT_EQ(build.fullDetailSegments, build.count.segments);
    // Sagitta chords: far fewer than the 0.1 mm chords of the interpreter, as close to the arc.
    Toolpath tenth;
    tenth.build(lines, 0.1);
    EXPECT_LT(toolpath.segments.size() * 5, tenth.segments.size());
    EXPECT_EQ(toolpath.bounds.max.x, tenth.bounds.max.x);
    expectEveryMoveEndsWhereTheProgramSays(toolpath, tenth);
}

TEST(PreviewBudget, PastTheCapChordsGetCoarserUntilTheBuildFits) {
    const std::vector<ProgramLine> lines = arcsProgram(400);
    PreviewBudget budget;
    Toolpath full;
    const size_t fullSegments = full.build(lines, preview::previewDetail(budget, 1), SIZE_MAX).segments;
    ASSERT_GT(fullSegments, 10000u);
    budget.segmentCap = 5000;
    Toolpath toolpath;
    const PreviewBuild build = preview::buildPreviewToolpath(toolpath, lines, budget);
    EXPECT_TRUE(build.coarsened());
    EXPECT_GT(build.coarseness, 1);
    EXPECT_EQ(build.fullDetailSegments, fullSegments);
    EXPECT_LE(toolpath.segments.size(), budget.segmentCap);
    EXPECT_GT(toolpath.segments.size(), budget.segmentCap / 2);  // not needlessly coarse
    expectEveryMoveEndsWhereTheProgramSays(toolpath, full);
}

// More moves than the cap: nothing can be dropped, so every move keeps its segment.
TEST(PreviewBudget, MoreMovesThanTheCapKeepOneSegmentEach) {
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) texts.push_back("G1 X" + std::to_string(i % 7) + " Y" + std::to_string(i));
    PreviewBudget budget;
    budget.segmentCap = 100;
    Toolpath toolpath;
    const PreviewBuild build = preview::buildPreviewToolpath(toolpath, programOf(texts), budget);
    EXPECT_EQ(toolpath.segments.size(), 300u);
    EXPECT_FALSE(build.coarsened());  // nothing got coarser, so the operator is not told so

    texts.push_back("G2 X0 Y0 I50");  // one arc among them is cut as coarsely as possible
    const PreviewBuild withArc = preview::buildPreviewToolpath(toolpath, programOf(texts), budget);
    EXPECT_TRUE(withArc.coarsened());
    EXPECT_EQ(toolpath.segments.size(), 304u);  // the arc in quarter turns
}

std::string writeProgram(const std::string& name, const std::vector<std::string>& texts) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path);
    for (const std::string& text : texts) out << text << "\n";
    return path;
}

// The viewer notices a load on the client and rebuilds once; the client's own lines and estimate are
// those of the file whatever the preview's budget.
TEST(ToolpathScene, FollowsTheClientsProgramToolAndProgress) {
    const std::string path = writeProgram("brovane-preview-scene.nc",
                                          {"G0 X10 Y10", "G1 X50 Y10 F600", "X50 Y30", "X10 Y30", "X10 Y10"});
    CncController client;
    preview::ToolpathScene scene;
    preview::followClient(scene, client);
    EXPECT_TRUE(scene.toolpath.segments.empty());
    ASSERT_TRUE(client.loadProgram(path));
    scene.gcodeDrawer.needsUpload = false;
    preview::followClient(scene, client);
    EXPECT_EQ(scene.toolpath.segments.size(), 5u);
    EXPECT_TRUE(scene.gcodeDrawer.needsUpload);
    EXPECT_FLOAT_EQ(scene.view.camera.lookAt.x, 30);
    EXPECT_EQ(scene.program.generation(), client.getProgramGeneration());
    scene.gcodeDrawer.updateData();
    scene.gcodeDrawer.needsUpload = false;
    scene.toolDrawer.needsUpload = false;
    preview::followClient(scene, client);
    EXPECT_FALSE(scene.gcodeDrawer.needsUpload);  // same program, nothing answered: nothing to do
    EXPECT_FALSE(scene.toolDrawer.needsUpload);

    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.linesAcked = 3;
        client.workPos = {50, 20, 0};
        EXPECT_EQ(client.programLines.size(), 5u);
    }
    preview::followClient(scene, client);
    EXPECT_TRUE(scene.toolDrawer.needsUpload);
    EXPECT_EQ(scene.toolDrawer.position.y, 20);
    EXPECT_TRUE(scene.gcodeDrawer.needsUpload);
    EXPECT_TRUE(scene.toolpath.segments[1].flags & preview::kSegmentPassed);
    EXPECT_FALSE(scene.toolpath.segments[2].flags & preview::kSegmentPassed);

    // A controller reporting in inches ($13=1): the tool stands where the millimetre toolpath has it.
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.motionSettings.reportsInches = true;
        client.workPos = {2, 1, 0};
    }
    preview::followClient(scene, client);
    EXPECT_FLOAT_EQ(scene.toolDrawer.position.x, 50.8f);
    EXPECT_FLOAT_EQ(scene.toolDrawer.position.y, 25.4f);
    std::filesystem::remove(path);
}

TEST(ToolpathScene, ACoarsenedPreviewSaysSoInTheConsole) {
    const std::vector<ProgramLine> lines = arcsProgram(100);
    CncController client;
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.programLines = lines;
        ++client.programGeneration;
    }
    preview::ToolpathScene scene;
    scene.program.budget.segmentCap = 1000;
    preview::followClient(scene, client);
    ASSERT_TRUE(scene.program.lastBuild().coarsened());
    const std::vector<std::string> console = client.copyConsole();
    ASSERT_EQ(console.size(), 1u);
    const std::string expected =
        "<< Toolpath preview simplified: " + std::to_string(scene.program.lastBuild().fullDetailSegments) +
        " segments exceed the preview's budget; arcs are drawn with coarser chords.";
    EXPECT_EQ(console[0].substr(11), expected);
    preview::followClient(scene, client);
    EXPECT_EQ(client.copyConsole().size(), 1u);  // built once per load
}

// The file card's load: the viewer's toolpath and vertices are built while the client estimates the
// program's time; the next frame only fits the view and tells the console, and a failed load after it
// leaves no stale picture.
TEST(ToolpathScene, TheLoadBuildsThePreviewDuringTheEstimate) {
    std::vector<std::string> texts;
    for (const ProgramLine& line : arcsProgram(100)) texts.push_back(line.text);
    const std::string path = writeProgram("brovane-preview-ahead.nc", texts);
    CncController plain;
    ASSERT_TRUE(plain.loadProgram(path));

    CncController client;
    preview::ToolpathScene scene;
    scene.program.budget.segmentCap = 1000;
    size_t handedLines = 0;
    const auto handOver = [&](const std::vector<ProgramLine>& lines, uint64_t generation) {
        handedLines = lines.size();
        preview::buildAhead(scene, lines, generation);
    };
    ASSERT_TRUE(client.loadProgram(path, handOver));
    EXPECT_EQ(handedLines, texts.size());
    EXPECT_EQ(client.estimatedTotalSeconds, plain.estimatedTotalSeconds);
    EXPECT_GT(client.estimatedTotalSeconds, 0);
    EXPECT_EQ(scene.program.generation(), client.getProgramGeneration());
    ASSERT_TRUE(scene.gcodeDrawer.rebuiltAhead());
    const preview::Vertex* built = scene.gcodeDrawer.lines.data();
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(client.copyConsole().empty());  // told on the next frame, outside the load's lock

    preview::followClient(scene, client);
    EXPECT_GT(scene.view.camera.lookAt.x, 0);  // fitted to the program
    ASSERT_EQ(client.copyConsole().size(), 1u);
    EXPECT_TRUE(scene.gcodeDrawer.updateData());  // the whole upload of what the load built
    EXPECT_EQ(scene.gcodeDrawer.lines.data(), built);
    EXPECT_FALSE(scene.gcodeDrawer.rebuiltAhead());
    preview::followClient(scene, client);
    EXPECT_EQ(client.copyConsole().size(), 1u);

    // Loaded again and built ahead, then a failed load before any upload: the next frame rebuilds the
    // drawer from the now empty program instead of uploading what the earlier load built.
    ASSERT_TRUE(client.loadProgram(path, handOver));
    bool handed = false;
    EXPECT_FALSE(client.loadProgram(path + ".missing", [&](const std::vector<ProgramLine>&, uint64_t) { handed = true; }));
    EXPECT_FALSE(handed);
    preview::followClient(scene, client);
    EXPECT_TRUE(scene.toolpath.segments.empty());
    scene.gcodeDrawer.updateData();
    EXPECT_TRUE(scene.gcodeDrawer.lines.empty());
    std::filesystem::remove(path);
}

}  // namespace
