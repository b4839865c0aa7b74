/*
 * Tests writing and reading settings files on disk inside a temporary directory.
 * exportSettingsFile writes one "$id=value\n" line per setting with no header and refuses an empty
 * list. importSettingsFile parses the way settings text is parsed, returning a list sorted by id
 * with comments and CRLF tolerated. Its result separates files that cannot be opened from files
 * that do not parse, and it always clears the output list and error first.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace {

// Binary mode keeps "\r\n" and "\n" exactly as stored, so byte comparisons see what export wrote.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Export keeps the list order and writes values as given, including the space in the value of
// unknown id 1000. The import result equals the input because the input is already sorted.
TEST(SettingsFile, ExportThenImportGivesTheSameList) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Brovane Control_GRBL_config.nc");
    const std::vector<SettingValue> settings = {{0, "10"},      {1, "25"},   {4, "0"},
                                                {100, "80.000"}, {132, "200.000"}, {1000, "ab c"}};
    ASSERT_TRUE(exportSettingsFile(path, settings));
    EXPECT_EQ(readBytes(path), "$0=10\n$1=25\n$4=0\n$100=80.000\n$132=200.000\n$1000=ab c\n");

    std::vector<SettingValue> imported;
    std::string error;
    EXPECT_EQ(importSettingsFile(path, imported, error), SettingsImportResult::Imported);
    EXPECT_EQ(imported, settings);
    EXPECT_EQ(error, "");
}

// A longer existing file is truncated, not partly overwritten, so only "$1=25\n" remains of the
// 4096 bytes.
TEST(SettingsFile, ExportReplacesTheWholeFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("config.nc");
    writeBytes(path, std::string(4096, 'x'));
    ASSERT_TRUE(exportSettingsFile(path, {{1, "25"}}));
    EXPECT_EQ(readBytes(path), "$1=25\n");
}

// An empty list is refused before the file is touched, so its earlier contents survive.
TEST(SettingsFile, ExportOfNothingFailsAndLeavesTheFileAlone) {
    testsupport::TempDir dir;
    const std::string path = dir.file("config.nc");
    writeBytes(path, "$1=25\n");
    EXPECT_FALSE(exportSettingsFile(path, {}));
    EXPECT_EQ(readBytes(path), "$1=25\n");
}

// Both a missing parent directory and a path that is itself a directory make export fail.
TEST(SettingsFile, ExportToAnUnwritablePlaceFails) {
    testsupport::TempDir dir;
    EXPECT_FALSE(exportSettingsFile(dir.file("missing/config.nc"), {{1, "25"}}));
    EXPECT_FALSE(exportSettingsFile(dir.path().string(), {{1, "25"}}));
}

// A CRLF file with a header comment, a blank line and a trailing "(usec)" note imports cleanly and
// comes back sorted by id. The file name holds non-ASCII characters and a space.
TEST(SettingsFile, ImportReadsCrLfFilesWithCommentsAndUtf8Paths) {
    testsupport::TempDir dir;
    const std::string path = dir.file("配置 file.txt");
    writeBytes(path, "# Brovane Control GRBL machine configuration\r\n\r\n$100=80.000\r\n$0=10 (usec)\r\n");
    std::vector<SettingValue> imported;
    std::string error;
    ASSERT_EQ(importSettingsFile(path, imported, error), SettingsImportResult::Imported) << error;
    EXPECT_EQ(imported, (std::vector<SettingValue>{{0, "10"}, {100, "80.000"}}));
}

TEST(SettingsFile, ImportFailuresSayWhy) {
    testsupport::TempDir dir;
    std::vector<SettingValue> imported = {{1, "stale"}};
    std::string error = "stale";

    EXPECT_EQ(importSettingsFile(dir.file("missing.nc"), imported, error), SettingsImportResult::OpenFailed);
    EXPECT_TRUE(imported.empty());
    EXPECT_EQ(error, "");

    EXPECT_EQ(importSettingsFile(dir.path().string(), imported, error), SettingsImportResult::OpenFailed);

    writeBytes(dir.file("bad.nc"), "$1=25\n; note\n$X=3\n");
    EXPECT_EQ(importSettingsFile(dir.file("bad.nc"), imported, error), SettingsImportResult::ParseFailed);
    EXPECT_EQ(error, "Invalid GRBL setting at line 3");
    EXPECT_TRUE(imported.empty());

    writeBytes(dir.file("comments.nc"), "# only comments\n\n");
    EXPECT_EQ(importSettingsFile(dir.file("comments.nc"), imported, error), SettingsImportResult::ParseFailed);
    EXPECT_EQ(error, "No GRBL settings found");
}
