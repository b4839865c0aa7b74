#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "app/i18n.h"
#include "gcode/time_estimate.h"
#include "grbl/cnc_controller.h"
#include "grbl/program_document.h"
#include "support/scoped_env.h"

using testsupport::TempDir;

namespace {

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool consoleEndsWith(const CncController& client, const std::string& text) {
    const auto lines = client.copyConsole();
    return !lines.empty() && lines.back().size() >= text.size() &&
           lines.back().compare(lines.back().size() - text.size(), text.size(), text) == 0;
}

}  // namespace

TEST(ProgramLoad, ReplacesTheProgramWithLinesBoundsAndEstimate) {
    TempDir temp;
    const std::string path = temp.file("job.nc");
    writeFile(path, "  G0 X10 (move)\r\n; comment\n(only a comment) G1 X99\n\ng1 x5 y5 f600\nG0 X0 Y0\n");
    CncController client;
    ASSERT_TRUE(client.loadProgram(path));
    const auto lines = client.copyProgramLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "G0 X10 (move)");
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[1].text, "g1 x5 y5 f600");
    EXPECT_EQ(lines[1].number, 2);
    const ProgramBounds bounds = client.getProgramBounds();
    EXPECT_TRUE(bounds.valid);
    EXPECT_FLOAT_EQ(bounds.minX, 0.0f);
    EXPECT_FLOAT_EQ(bounds.maxX, 10.0f);
    EXPECT_FLOAT_EQ(bounds.maxY, 5.0f);
    // Estimated with GRBL's default settings while no controller has told its own.
    std::vector<ProgramLine> estimated = lines;
    const double expected = estimateProgramTime(estimated, MotionSettings());
    EXPECT_GT(expected, 0);
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), expected);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].cumulativeSeconds, estimated[i].cumulativeSeconds);
}

TEST(ProgramLoad, AFileThatCannotBeOpenedLeavesAnEmptyProgram) {
    TempDir temp;
    const std::string path = temp.file("job.nc");
    writeFile(path, "G0 X1\n");
    CncController client;
    ASSERT_TRUE(client.loadProgram(path));
    EXPECT_FALSE(client.loadProgram(temp.file("missing.nc")));
    EXPECT_EQ(client.programLineCount(), 0);
    EXPECT_FALSE(client.getProgramBounds().valid);
    EXPECT_EQ(client.remainingSeconds(), 0.0);
    EXPECT_TRUE(consoleEndsWith(client, formatMessage("log.open_file_failed", temp.file("missing.nc"))));
}

TEST(ProgramOpen, TakesLineCountSizeAndRecentFiles) {
    TempDir temp;
    const std::string path = temp.file("big.nc");
    std::string text(3145728, ' ');
    text.replace(0, 6, "G0 X1\n");
    text.back() = '\n';
    writeFile(path, text);
    RecentFiles recent(temp.file("recent"));
    CncController client;

    EXPECT_FALSE(openProgramFile(client, temp.file("missing.nc"), recent));
    EXPECT_FALSE(openProgramFile(client, temp.path().string(), recent));
    EXPECT_TRUE(currentProgramPath.empty()) << "an unreadable file or a folder changes nothing";
    EXPECT_TRUE(recent.paths().empty());

    ASSERT_TRUE(openProgramFile(client, path, recent));
    EXPECT_EQ(currentProgramPath, path);
    EXPECT_EQ(programLineCount, 1);
    EXPECT_EQ(programSizeText, "3.00 MB");
    ASSERT_EQ(recent.paths().size(), 1u);
    EXPECT_EQ(recent.paths().front(), path);
}
