/*
 * Reads one folder with std::filesystem and returns its visible subfolders and the regular files
 * that match the filter. Folders sort first, then entries sort by case-folded name. A folder that
 * cannot be opened gives readable false and no entries. An error partway through stops the walk
 * but keeps the entries read so far.
 */
#include "ui/file_dialog/folder_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "ui/file_dialog/file_pattern.h"

namespace fs = std::filesystem;

namespace {

std::string foldCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names that fold equal fall back to byte order ("README" before "Readme"), so the sort order is
// strict and repeatable.
bool nameBefore(const std::string& a, const std::string& b) {
    const std::string foldedA = foldCase(a), foldedB = foldCase(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
}

}  // namespace

FolderListing listFolder(const std::string& folder, const FileFilter& filter) {
    FolderListing listing;
    std::error_code error;
    // Entries that are denied are skipped instead of failing the whole listing.
    fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, error);
    if (error) return listing;
    listing.readable = true;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code entryError;
        FolderEntry entry;
        entry.name = name;
        if (it->is_directory(entryError)) {
            entry.folder = true;
        } else if (it->is_regular_file(entryError) && matchesFilter(name, filter)) {
            entry.size = it->file_size(entryError);
            // A file whose size cannot be read is still listed, with size 0.
            if (entryError) entry.size = 0;
        } else {
            continue;
        }
        listing.entries.push_back(std::move(entry));
    }
    std::sort(listing.entries.begin(), listing.entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        // When exactly one entry is a folder, that one sorts first.
        if (a.folder != b.folder) return a.folder;
        return nameBefore(a.name, b.name);
    });
    return listing;
}
