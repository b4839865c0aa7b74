/*
 * Tests loadProgramFile, which reads a G-code file into lines that keep their file line numbers.
 * It also fills in the bounds, the time estimate, a size text, a compatibility report and tool
 * descriptions. An optional callback receives each batch of lines as it is made. An optional
 * LoadControl reports progress and can cancel the load, which then ends not opened and without
 * lines. For a large file, the results must equal a single parse of the whole text followed by
 * estimateProgramTime and checkCompatibility.
 */
#include "gcode/program_file.h"

#include "gcode/time_estimate.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

void writeFile(const std::string& path, const std::string& content) {
    // Binary mode writes the CRLF line ends unchanged, and trunc replaces whatever an earlier
    // write left at the same path.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

TEST(ProgramFile, LoadsLinesBoundsEstimateAndSize) {
    testsupport::TempDir dir;
    const std::string path = dir.file("job.nc");
    // The "%" and comment lines are dropped and the CRs are stripped. The three kept lines keep
    // their file numbers 3, 4 and 5.
    writeFile(path, "%\n(header)\nG21 G90\r\nG0 X10 Y5\r\nG1 X-2 F600\r\n");
    const LoadedProgram program = loadProgramFile(path);
    ASSERT_TRUE(program.opened);
    EXPECT_EQ(program.path, path);
    ASSERT_EQ(program.lines.size(), 3u);
    EXPECT_EQ(program.lines[1].text, "G0 X10 Y5");
    EXPECT_EQ(program.lines[2].number, 5) << "the file's own line number";
    EXPECT_TRUE(program.bounds.valid);
    // The bounds come from the moves: X runs from -2 to 10, and Y is 5 from the G0 line only.
    EXPECT_EQ(program.bounds.minX, -2);
    EXPECT_EQ(program.bounds.maxX, 10);
    EXPECT_EQ(program.bounds.minY, 5);
    std::vector<ProgramLine> lines = program.lines;
    EXPECT_EQ(program.estimatedTotalSeconds, estimateProgramTime(lines)) << "estimated at GRBL's default settings";
    EXPECT_GT(program.estimatedTotalSeconds, 0);
    MotionSettings faster;
    // These are GRBL's X and Y maximum rate settings. Raising them to 5000 must shorten the
    // estimate, which shows the passed settings are used.
    setMotionSetting(faster, 110, 5000);
    setMotionSetting(faster, 111, 5000);
    EXPECT_LT(loadProgramFile(path, faster).estimatedTotalSeconds, program.estimatedTotalSeconds)
        << "with the machine's own settings";
    EXPECT_TRUE(program.sizeKnown);
    // The file is well under a megabyte, so two decimals show 0.00.
    EXPECT_EQ(program.sizeText, "0.00 MB");
}

TEST(ProgramFile, UnreadablePathsAreNotOpened) {
    testsupport::TempDir dir;
    // A missing file, a directory and an empty path all give a result that is not opened, with no
    // lines and an empty path.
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
    // 200000 arc and line moves make the file large. A controlled load must give the same lines
    // and times as a plain one.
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
    // A control cancelled before the load starts gives a cancelled result that is not opened and
    // has no lines.
    cancelled.cancel();
    const LoadedProgram stopped = loadProgramFile(dir.file("job.nc"), MotionSettings(), nullptr, &cancelled);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.opened);
    EXPECT_TRUE(stopped.lines.empty());
}

// Untidy CAM output of several megabytes, so that the load cuts it into pieces that two threads split:
// a byte-order mark, CRLF, blank and comment lines, long comments, lowercase, glued words, relative
// stretches, arcs, a dwell and lines GRBL refuses.
std::string untidyLargeProgram() {
    std::string text = "\xEF\xBB\xBF%\n(T1 6mm flat end mill)\r\nG21 G90 G17\r\nM3 S12000\n";
    const std::string longComment = "(" + std::string(3000, 'c') + ")";
    for (int i = 0; i < 320000; ++i) {
        const std::string x = std::to_string(i % 400) + "." + std::to_string(i % 7);
        switch (i % 12) {
        case 0: text += "G1X" + x + "Y" + std::to_string(i % 90) + "F" + std::to_string(600 + i % 5 * 300) + "\r\n"; break;
        case 1: text += "\n"; break;
        case 2: text += "  ; note " + std::to_string(i) + "\n"; break;
        case 3: text += "g2 x" + x + " y10 i5 j0\n"; break;
        case 4: text += i % 1200 == 4 ? longComment + "\n" : "\tG0 Z.5\n"; break;
        case 5: text += "G91 G1 X.5 Y-.25\nG90\n"; break;
        case 6: text += "G03 X" + x + " Y20 R12.\r\n"; break;
        case 7: text += i % 600 == 7 ? "G4 P0.2\n" : "G1 Z-1. (plunge)\n"; break;
        case 8: text += "M6 T2\n"; break;
        case 9: text += "O100 G81 X1\n"; break;
        case 10: text += "%\n"; break;
        default: text += "x" + x + "\n"; break;
        }
    }
    // With no final newline, M30 must still be kept, and it must be counted as a line of the file.
    return text + "M5\nM30";  // no newline at the end
}

TEST(ProgramFile, ALargeProgramLoadsAsOneThreadReadsIt) {
    testsupport::TempDir dir;
    const std::string text = untidyLargeProgram();
    ASSERT_GT(text.size(), size_t(4) << 20);
    writeFile(dir.file("large.nc"), text);
    ParsedProgram expected = parseProgramLines(text, true, true);
    const double expectedTotal = estimateProgramTime(expected.lines);

    std::vector<std::string> seenAlongside;
    const LoadedProgram program = loadProgramFile(dir.file("large.nc"), MotionSettings(),
                                                  [&](const std::vector<ProgramLine>& lines) {
                                                      for (const ProgramLine& line : lines) seenAlongside.push_back(line.text);
                                                  });
    ASSERT_TRUE(program.opened);
    ASSERT_EQ(program.lines.size(), expected.lines.size());
    ASSERT_EQ(seenAlongside.size(), expected.lines.size()) << "the side work sees every line made";
    for (size_t i = 0; i < expected.lines.size(); ++i) {
        ASSERT_EQ(program.lines[i].text, expected.lines[i].text) << i;
        ASSERT_EQ(seenAlongside[i], expected.lines[i].text) << i;
        ASSERT_EQ(program.lines[i].number, expected.lines[i].number) << i;
        ASSERT_EQ(program.lines[i].cumulativeSeconds, expected.lines[i].cumulativeSeconds) << i;
    }
    // The load's compatibility check is the check of the same lines in order (O-words, drilling
    // cycles after them, arcs), made while the estimate ran.
    const CompatibilityReport checked = checkCompatibility(expected.lines, grbl11Dialect());
    ASSERT_TRUE(program.compatibility.checked);
    EXPECT_FALSE(checked.findings[int(Finding::Subroutine)].empty());
    for (int kind = 0; kind < kFindingCount; ++kind) {
        EXPECT_EQ(program.compatibility.findings[kind].size(), checked.findings[kind].size()) << kind;
    }
    EXPECT_EQ(program.compatibility.findings[int(Finding::Subroutine)].front().fileLine,
              checked.findings[int(Finding::Subroutine)].front().fileLine);
    EXPECT_EQ(program.lines.front().text, "G21 G90 G17");
    EXPECT_EQ(program.lines.back().text, "M30");
    // Its line of the file counts the comment, blank and "%" lines skipped in every piece before it.
    EXPECT_EQ(program.lines.back().number, std::count(text.begin(), text.end(), '\n') + (text.back() != '\n'));
    EXPECT_EQ(program.estimatedTotalSeconds, expectedTotal);
    EXPECT_GT(expectedTotal, 0);
    EXPECT_EQ(program.bounds.minX, expected.bounds.minX);
    EXPECT_EQ(program.bounds.maxX, expected.bounds.maxX);
    EXPECT_EQ(program.bounds.minY, expected.bounds.minY);
    EXPECT_EQ(program.bounds.maxY, expected.bounds.maxY);
    // at throws if the load recorded no description for tool 1, which is given in the file's
    // opening comment.
    EXPECT_EQ(program.toolDescriptions.at(1), "T1 6mm flat end mill");
}

TEST(ProgramFile, ALargeLoadCancelledOrFailingMidwayEnds) {
    testsupport::TempDir dir;
    writeFile(dir.file("large.nc"), untidyLargeProgram());

    // Cancelled while the lines are split (a load that outruns the canceller is tried again).
    bool cancelledWhileSplitting = false;
    // A load can finish before the canceller sees progress pass 0.1, so up to five attempts are
    // made.
    for (int attempt = 0; attempt < 5 && !cancelledWhileSplitting; ++attempt) {
        LoadControl control;
        std::atomic<bool> loaded{false};
        std::thread canceller([&] {
            while (!loaded && control.progress() <= 0.1) std::this_thread::yield();
            control.cancel();
        });
        const LoadedProgram program = loadProgramFile(dir.file("large.nc"), MotionSettings(), nullptr, &control);
        loaded = true;
        canceller.join();
        cancelledWhileSplitting = program.cancelled;
        if (program.cancelled) {
            EXPECT_FALSE(program.opened);
        }
    }
    EXPECT_TRUE(cancelledWhileSplitting);

    // Cancelled by the side work, while the estimate runs.
    LoadControl control;
    // The callback cancels on its first batch, so the load must stop and report itself cancelled.
    const LoadedProgram program = loadProgramFile(dir.file("large.nc"), MotionSettings(),
                                                  [&](const std::vector<ProgramLine>&) { control.cancel(); }, &control);
    EXPECT_TRUE(program.cancelled);
    EXPECT_FALSE(program.opened);

    const auto failing = [](const std::vector<ProgramLine>&) { throw std::runtime_error("no memory for the preview"); };
    // An exception thrown by the callback comes out of loadProgramFile.
    EXPECT_THROW(loadProgramFile(dir.file("large.nc"), MotionSettings(), failing), std::runtime_error);
}

TEST(FileSize, MegabytesWithTwoDecimals) {
    testsupport::TempDir dir;
    struct Case {
        size_t bytes;
        const char* text;
    };
    // A megabyte is 1048576 bytes. 1578107 bytes is about 1.505 MB, which rounds up to 1.51.
    for (const Case& c : {Case{3145728, "3.00 MB"}, Case{0, "0.00 MB"}, Case{1572864 + 5243, "1.51 MB"}}) {
        writeFile(dir.file("f"), std::string(c.bytes, 'G'));
        std::string text = "unchanged";
        EXPECT_TRUE(formatFileSize(dir.file("f"), text));
        EXPECT_EQ(text, c.text);
    }
    std::string text = "unchanged";
    // For a missing file the call returns false and leaves the text as it was.
    EXPECT_FALSE(formatFileSize(dir.file("missing"), text));
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
