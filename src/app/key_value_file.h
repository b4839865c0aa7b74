// The plain key=value text format shared by the small per-user files.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using KeyValueEntries = std::vector<std::pair<std::string, std::string>>;

// Every "key=value" line of the file; a missing file gives none. A later line wins over an earlier one.
// Keys are taken exactly as written: no trimming, no comments, lines without "=" ignored.
std::unordered_map<std::string, std::string> readKeyValueFile(const std::string& path);

// Rewrites the file with the entries in order, creating missing parent folders. Failures are silent;
// the result says whether the file was written.
bool writeKeyValueFile(const std::string& path, const KeyValueEntries& entries);

// Values as the files store them: booleans as "1"/"0", numbers with 6 significant digits (10, 2.5).
std::string formatKeyValueBool(bool value);
std::string formatKeyValueNumber(double value);
