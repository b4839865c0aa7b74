/*
 * Tests RecentFiles, which keeps up to ten paths, most recent first, and rewrites its file with
 * one path per line each time remember adds one. load reads that file only once per object,
 * skipping empty lines and repeats. An object that never loaded still keeps its file's paths
 * behind the new one when it first remembers a path. A file it cannot write leaves the list in
 * memory.
 */
#include "gcode/recent_files.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

// Reads in binary so the exact bytes, newlines included, are compared.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

TEST(RecentFiles, OpenedPathMovesToTheFrontWithoutDuplicates) {
    testsupport::TempDir dir;
    RecentFiles recent(dir.file("recent"));
    recent.remember("/a.nc");
    recent.remember("/b.nc");
    recent.remember("/c.nc");
    // Remembering a path already in the list moves it to the front instead of adding a copy.
    recent.remember("/a.nc");
    EXPECT_EQ(recent.paths(), (Paths{"/a.nc", "/c.nc", "/b.nc"}));
    EXPECT_EQ(readFile(dir.file("recent")), "/a.nc\n/c.nc\n/b.nc\n");
    // An empty path is ignored, so the three entries stay as they were.
    recent.remember("");
    EXPECT_EQ(recent.paths().size(), 3u);
}

TEST(RecentFiles, EleventhPathDropsTheOldest) {
    testsupport::TempDir dir;
    RecentFiles recent(dir.file("recent"));
    // Eleven paths are remembered, so the first one, /job1.nc, falls off the end.
    for (int i = 1; i <= 11; ++i) recent.remember("/job" + std::to_string(i) + ".nc");
    ASSERT_EQ(recent.paths().size(), 10u);
    EXPECT_EQ(recent.paths().front(), "/job11.nc");
    EXPECT_EQ(recent.paths().back(), "/job2.nc");
}

TEST(RecentFiles, LoadSkipsEmptyLinesAndRepeatsAndStopsAtTen) {
    testsupport::TempDir dir;
    // The empty line and the repeated /x.nc are dropped, the carriage return after /y.nc is
    // removed, and the line of two spaces is kept as a path. With the twelve /fN lines, that
    // leaves x, y, the spaces and /f0 to /f6 as the ten.
    std::string content = "/x.nc\n\n/y.nc\r\n/x.nc\n  \n";
    for (int i = 0; i < 12; ++i) content += "/f" + std::to_string(i) + "\n";
    writeFile(dir.file("recent"), content);
    RecentFiles recent(dir.file("recent"));
    recent.load();
    ASSERT_EQ(recent.paths().size(), 10u);
    EXPECT_EQ(Paths(recent.paths().begin(), recent.paths().begin() + 4), (Paths{"/x.nc", "/y.nc", "  ", "/f0"}));
    EXPECT_EQ(recent.paths().back(), "/f6");
}

TEST(RecentFiles, FileIsReadOnceAndMissingFileGivesNothing) {
    testsupport::TempDir dir;
    RecentFiles recent(dir.file("recent"));
    recent.load();
    EXPECT_TRUE(recent.paths().empty());
    writeFile(dir.file("recent"), "/later.nc\n");
    // The second load does not read the file that now exists, and remember afterwards does not
    // pick it up either.
    recent.load();
    EXPECT_TRUE(recent.paths().empty());
    recent.remember("/now.nc");
    EXPECT_EQ(recent.paths(), (Paths{"/now.nc"}));
}

TEST(RecentFiles, DefaultFileLivesInTheWorkingDirectory) {
    testsupport::TempDir dir;
    testsupport::ScopedWorkingDirectory cwd(dir.path());
    // Written relative to the working directory set above, which is where the default file name
    // resolves.
    writeFile(".talvik_recent_files", "/old.nc\n");
    RecentFiles recent;
    recent.remember("/new.nc");
    EXPECT_EQ(readFile(dir.file(".talvik_recent_files")), "/new.nc\n/old.nc\n");
}

TEST(RecentFiles, UnwritableFileKeepsTheListInMemory) {
    testsupport::TempDir dir;
    RecentFiles recent(dir.file("no/such/folder/recent"));
    recent.remember("/a.nc");
    EXPECT_EQ(recent.paths(), (Paths{"/a.nc"}));
}

}  // namespace
