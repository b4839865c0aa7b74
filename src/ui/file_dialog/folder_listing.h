// The entries of one folder as the in-app browser lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/file_dialog/file_request.h"

struct FolderEntry {
    std::string name;  // UTF-8 (the file system's bytes)
    bool folder = false;
    std::uintmax_t size = 0;  // files only
};

struct FolderListing {
    bool readable = false;
    std::vector<FolderEntry> entries;
};

// Folders first, then the files the filter row matches, each group sorted by name ignoring ASCII case.
// Hidden entries (a leading dot) and entries that are neither folders nor regular files are left out;
// links count as what they point to.
FolderListing listFolder(const std::string& folder, const FileFilter& filter);
