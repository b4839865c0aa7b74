/*
 * Keeps up to kMaxEntries distinct paths, newest first, read from the file once and rewritten
 * whole after each remember.
 */
#include "gcode/recent_files.h"

#include "app/data_directory.h"

#include <algorithm>
#include <fstream>
#include <utility>

RecentFiles::RecentFiles() : filePath_(recentFilesPath()) {}

RecentFiles::RecentFiles(std::string filePath) : filePath_(std::move(filePath)) {}

void RecentFiles::load() {
    if (loaded_) return;
    // Set before reading, so a missing file is not tried again.
    loaded_ = true;
    std::ifstream file(filePath_, std::ios::binary);
    std::string line;
    while (paths_.size() < kMaxEntries && std::getline(file, line)) {
        // A CR left by a CRLF file is dropped, so the same path cannot show up twice.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || std::find(paths_.begin(), paths_.end(), line) != paths_.end()) continue;
        paths_.push_back(line);
    }
}

void RecentFiles::remember(const std::string& path) {
    load();
    if (path.empty()) return;
    // Removing any copy before inserting at the front keeps the paths unique.
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kMaxEntries) paths_.resize(kMaxEntries);
    save();
}

void RecentFiles::save() const {
    std::ofstream file(filePath_, std::ios::binary | std::ios::trunc);
    for (const std::string& path : paths_) file << path << '\n';
}
