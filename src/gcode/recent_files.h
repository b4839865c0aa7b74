// The list of recently opened G-code files, most recent first, kept in a small text file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class RecentFiles {
public:
    static constexpr size_t kMaxEntries = 10;

    // The list kept in recentFilesPath() (the working directory).
    RecentFiles();
    explicit RecentFiles(std::string filePath);

    // Reads the file on the first call only: one path per line, empty lines and repeats skipped, at
    // most ten. A missing or unreadable file gives an empty list.
    void load();

    // After an open: loads the list if needed, moves the path to the front (adding it when new),
    // keeps the first ten and rewrites the file. Write failures are ignored.
    void remember(const std::string& path);

    const std::vector<std::string>& paths() const { return paths_; }

private:
    void save() const;

    std::string filePath_;
    bool loaded_ = false;
    std::vector<std::string> paths_;
};
