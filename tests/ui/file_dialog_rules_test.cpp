// The file dialogs' rules without drawing: patterns, typed paths, the default extension, what must exist,
// portal URIs, sizes and the folder listing.
#include <gtest/gtest.h>

#include <fstream>

#include "support/scoped_env.h"
#include "ui/file_dialog/chosen_path.h"
#include "ui/file_dialog/file_pattern.h"
#include "ui/file_dialog/file_size_text.h"
#include "ui/file_dialog/file_uri.h"
#include "ui/file_dialog/folder_listing.h"

namespace {

void writeFile(const std::filesystem::path& path, std::size_t bytes) {
    // Binary mode writes exactly the given number of bytes, so the listing's size can be checked
    // against that number.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The cases cover several rules. ASCII case is ignored, and "*" can span dots or be empty (".nc").
// "*.*" also takes "README", which has no dot, and "?" is exactly one character. "abcabd" against
// "*abd" needs the star to retry after a false start.
TEST(FilePattern, GlobsIgnoreAsciiCaseAndStarDotStarTakesEveryName) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"part.nc", "*.nc", true},
        {"PART.NC", "*.nc", true},
        {"part.nc.bak", "*.nc", false},
        {"part.ncx", "*.nc", false},
        {"a.b.gcode", "*.gcode", true},
        {".nc", "*.nc", true},
        {"README", "*.*", true},
        {"x.tap", "?.tap", true},
        {"xy.tap", "?.tap", false},
        {"layer_01.nc", "layer_*.nc", true},
        {"layer_01.nc", "*_*_*.nc", false},
        {"abcabd", "*abd", true},
        {"Änderung.nc", "*.NC", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    // A name matches the filter when any one of its patterns matches.
    const FileFilter gcode{"G-Code Files (*.gcode;*.nc;*.tap)", {"*.gcode", "*.nc", "*.tap"}};
    EXPECT_TRUE(matchesFilter("job.TAP", gcode));
    EXPECT_FALSE(matchesFilter("job.txt", gcode));
}

TEST(ChosenPath, TypedPathsDefaultExtensionAndParents) {
    // HOME is set so "~" and "~/..." expand to a known folder. "~other" stays a relative name
    // joined to the base.
    testsupport::ScopedEnv home("HOME", std::string("/home/maker"));
    const std::pair<const char*, const char*> typed[] = {
        {"parts", "/srv/cnc/parts"},
        {"../other/", "/srv/other"},
        {"/etc//", "/etc"},
        {"~", "/home/maker"},
        {"~/jobs/a.nc", "/home/maker/jobs/a.nc"},
        {"./a b.nc", "/srv/cnc/a b.nc"},
        {"~other", "/srv/cnc/~other"},
        {"/", "/"},
    };
    // Relative text is joined to "/srv/cnc", ".." and "." are folded away, and trailing or doubled
    // slashes are dropped. "/" itself stays "/".
    for (const auto& [text, expected] : typed)
        EXPECT_EQ(resolveTypedPath("/srv/cnc", text), expected) << text;

    // Only the last component counts. "settings.txt" keeps its extension, a dot in a folder does
    // not count, and a name that only starts with a dot gets one. An empty extension changes
    // nothing.
    EXPECT_EQ(withDefaultExtension("/a/settings", "nc"), "/a/settings.nc");
    EXPECT_EQ(withDefaultExtension("/a/settings.txt", "nc"), "/a/settings.txt");
    EXPECT_EQ(withDefaultExtension("/a.b/settings", "nc"), "/a.b/settings.nc")
        << "a dot in a folder is no extension";
    EXPECT_EQ(withDefaultExtension("/a/.profile", "nc"), "/a/.profile.nc");
    EXPECT_EQ(withDefaultExtension("/a/settings", ""), "/a/settings");

    EXPECT_EQ(parentFolder("/srv/cnc"), "/srv");
    EXPECT_EQ(parentFolder("/srv"), "/");
    // The root is its own parent, so stepping up never goes past "/".
    EXPECT_EQ(parentFolder("/"), "/");
}

TEST(ChosenPath, OpenNeedsAnExistingFileAndSaveAnExistingFolder) {
    testsupport::TempDir temp;
    writeFile(temp.path() / "there.nc", 3);
    std::filesystem::create_directory(temp.path() / "sub");
    const std::string t = temp.path().string();
    EXPECT_EQ(checkOpenPath(t + "/there.nc"), PathCheck::Ok);
    EXPECT_EQ(checkOpenPath(t + "/sub"), PathCheck::IsFolder);
    EXPECT_EQ(checkOpenPath(t + "/missing.nc"), PathCheck::FileMissing);
    EXPECT_EQ(checkOpenPath(t + "/nowhere/missing.nc"), PathCheck::FolderMissing);

    // Save accepts an existing file, and an existing folder is refused. A missing parent gives
    // FolderMissing, while a trailing slash or empty text gives NameMissing.
    EXPECT_EQ(checkSavePath(t + "/there.nc"), PathCheck::Ok) << "the caller asks before replacing";
    EXPECT_EQ(checkSavePath(t + "/new.nc"), PathCheck::Ok);
    EXPECT_EQ(checkSavePath(t + "/sub"), PathCheck::IsFolder);
    EXPECT_EQ(checkSavePath(t + "/nowhere/new.nc"), PathCheck::FolderMissing);
    EXPECT_EQ(checkSavePath(t + "/"), PathCheck::NameMissing);
    EXPECT_EQ(checkSavePath(""), PathCheck::NameMissing);
}

TEST(FileUri, LocalFileUrisDecodeToPathsAndEverythingElseIsRefused) {
    // The scheme is matched without case and the host "localhost" counts as local. Escapes may
    // spell multi-byte UTF-8.
    const std::pair<const char*, const char*> good[] = {
        {"file:///home/a/part.nc", "/home/a/part.nc"},
        {"file:///home/a/My%20Part%231.nc", "/home/a/My Part#1.nc"},
        {"file:///tmp/%E6%B5%8B%E8%AF%95.nc", "/tmp/\xE6\xB5\x8B\xE8\xAF\x95.nc"},
        {"FILE://localhost/srv/x.gcode", "/srv/x.gcode"},
    };
    for (const auto& [uri, path] : good) EXPECT_EQ(pathFromFileUri(uri).value_or("<none>"), path) << uri;
    // Refused cases: other schemes, other hosts, no "//", no path, a cut-off or non-hex escape,
    // and an escaped NUL byte.
    for (const char* uri : {"https://example.org/x.nc", "file://server/share/x.nc", "file:relative.nc",
                            "file://", "file:///bad%2", "file:///bad%zz", "file:///nul%00byte", ""}) {
        EXPECT_FALSE(pathFromFileUri(uri).has_value()) << uri;
    }
}

TEST(FileSizeText, UnitsStepAt1024) {
    // Below 1024 the size shows as whole bytes, KB has one decimal and MB and GB have two.
    // 15565/1024 = 15.20 gives "15.2 KB". 1073741823 is one byte under a GB, so it stays in MB and
    // rounds to "1024.00 MB".
    const std::pair<std::uintmax_t, const char*> cases[] = {
        {0, "0 B"},           {1023, "1023 B"},           {1024, "1.0 KB"},        {15565, "15.2 KB"},
        {3145728, "3.00 MB"}, {1073741823, "1024.00 MB"}, {1342177280, "1.25 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(fileSizeText(bytes), text) << bytes;
}

TEST(FolderListing, FoldersFirstThenMatchingFilesByNameWithoutHiddenEntries) {
    testsupport::TempDir temp;
    const auto& t = temp.path();
    for (const char* folder : {"zeta", "Alpha", ".hidden_folder"})
        std::filesystem::create_directory(t / folder);
    writeFile(t / "b.nc", 10);
    writeFile(t / "A.gcode", 2048);
    writeFile(t / "notes.txt", 1);
    writeFile(t / ".hidden.nc", 1);
    // The symlinks check that links are followed: one to a folder lists as a folder, and one to a
    // file as a file. The dangling link is left out.
    std::filesystem::create_symlink(t / "zeta", t / "link_to_folder");
    std::filesystem::create_symlink(t / "b.nc", t / "link.nc");
    std::filesystem::create_symlink(t / "gone.nc", t / "dangling.nc");

    const FolderListing listing = listFolder(t.string(), {"G-code", {"*.gcode", "*.nc"}});
    ASSERT_TRUE(listing.readable);
    std::vector<std::string> names;
    for (const FolderEntry& entry : listing.entries) names.push_back(entry.name + (entry.folder ? "/" : ""));
    // Folders come before files, each group sorted by name. The hidden folder, the hidden file and
    // notes.txt are missing here.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpha/", "link_to_folder/", "zeta/", "A.gcode", "b.nc", "link.nc"}));
    // Entry 3 is A.gcode, whose size comes from the link-free file itself.
    EXPECT_EQ(listing.entries[3].size, 2048u);

    const FolderListing all = listFolder(t.string(), {"All", {"*.*"}});
    // The 7 entries are three folders plus A.gcode, b.nc, link.nc and notes.txt.
    EXPECT_EQ(all.entries.size(), 7u) << "notes.txt joins; hidden and dangling entries stay out";
    EXPECT_FALSE(listFolder((t / "missing").string(), {"All", {"*.*"}}).readable);
}

}  // namespace
