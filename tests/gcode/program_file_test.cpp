#include "gcode/program_file.h"

#include "gcode/time_estimate.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

TEST(ProgramFile, LoadsLinesBoundsEstimateAndSize) {
    testsupport::TempDir dir;
    const std::string path = dir.file("job.nc");
    writeFile(path, "%\n(header)\nG21 G90\r\nG0 X10 Y5\r\nG1 X-2 F600\r\n");
    const LoadedProgram program = loadProgramFile(path);
    ASSERT_TRUE(program.opened);
    EXPECT_EQ(program.path, path);
    ASSERT_EQ(program.lines.size(), 3u);
    EXPECT_EQ(program.lines[1].text, "G0 X10 Y5");
    EXPECT_EQ(program.lines[2].number, 3);
    EXPECT_TRUE(program.bounds.valid);
    EXPECT_EQ(program.bounds.minX, -2);
    EXPECT_EQ(program.bounds.maxX, 10);
    EXPECT_EQ(program.bounds.minY, 5);
    std::vector<ProgramLine> lines = program.lines;
    EXPECT_EQ(program.estimatedTotalSeconds, estimateProgramTime(lines)) << "estimated at GRBL's default settings";
    EXPECT_GT(program.estimatedTotalSeconds, 0);
    MotionSettings faster;
    setMotionSetting(faster, 110, 5000);
    setMotionSetting(faster, 111, 5000);
    EXPECT_LT(loadProgramFile(path, faster).estimatedTotalSeconds, program.estimatedTotalSeconds)
        << "with the machine's own settings";
    EXPECT_TRUE(program.sizeKnown);
    EXPECT_EQ(program.sizeText, "0.00 MB");
}

TEST(ProgramFile, UnreadablePathsAreNotOpened) {
    testsupport::TempDir dir;
    for (const std::string& path : {dir.file("missing.nc"), dir.path().string(), std::string()}) {
        const LoadedProgram program = loadProgramFile(path);
        EXPECT_FALSE(program.opened) << path;
        EXPECT_TRUE(program.lines.empty());
        EXPECT_TRUE(program.path.empty());
    }
}

TEST(ProgramFile, EmptyFileLoadsAsAnEmptyProgram) {
    testsupport::TempDir dir;
    writeFile(dir.file("empty.gcode"), "");
    const LoadedProgram program = loadProgramFile(dir.file("empty.gcode"));
    EXPECT_TRUE(program.opened);
    EXPECT_TRUE(program.lines.empty());
    EXPECT_FALSE(program.bounds.valid);
    EXPECT_EQ(program.estimatedTotalSeconds, 0);
}

TEST(ProgramFile, AControlledLoadReportsItsProgressAndStopsWhenCancelled) {
    testsupport::TempDir dir;
    std::string text = "G21 G90\nG1 F1500\n";
    for (int i = 0; i < 200000; ++i) text += (i % 3 ? "G1 X" : "G2 X") + std::to_string(i % 50) + " Y5 R30\n";
    writeFile(dir.file("job.nc"), text);

    LoadControl control;
    const LoadedProgram controlled = loadProgramFile(dir.file("job.nc"), MotionSettings(), nullptr, &control);
    const LoadedProgram plain = loadProgramFile(dir.file("job.nc"));
    ASSERT_TRUE(controlled.opened);
    EXPECT_FALSE(controlled.cancelled);
    EXPECT_EQ(control.progress(), 1.0);
    ASSERT_EQ(controlled.lines.size(), plain.lines.size());
    EXPECT_EQ(controlled.estimatedTotalSeconds, plain.estimatedTotalSeconds);
    EXPECT_EQ(controlled.lines.back().cumulativeSeconds, plain.lines.back().cumulativeSeconds);

    LoadControl cancelled;
    cancelled.cancel();
    const LoadedProgram stopped = loadProgramFile(dir.file("job.nc"), MotionSettings(), nullptr, &cancelled);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.opened);
    EXPECT_TRUE(stopped.lines.empty());
}

TEST(FileSize, MegabytesWithTwoDecimals) {
    testsupport::TempDir dir;
    struct Case {
        size_t bytes;
        const char* text;
    };
    for (const Case& c : {Case{3145728, "3.00 MB"}, Case{0, "0.00 MB"}, Case{1572864 + 5243, "1.51 MB"}}) {
        writeFile(dir.file("f"), std::string(c.bytes, 'G'));
        std::string text = "unchanged";
        EXPECT_TRUE(formatFileSize(dir.file("f"), text));
        EXPECT_EQ(text, c.text);
    }
    std::string text = "unchanged";
    EXPECT_FALSE(formatFileSize(dir.file("missing"), text));
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
