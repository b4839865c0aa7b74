/*
 * Matches file names against a filter row's glob patterns, ignoring ASCII letter case.
 * matchesFilter tries each pattern in turn through matchesPattern, which accepts "*.*" outright
 * and runs an iterative glob otherwise.
 */
#include "ui/file_dialog/file_pattern.h"

#include <cctype>

namespace {

bool sameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Iterative glob with one backtrack point for the last '*'.
bool globMatch(const std::string& name, const std::string& pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string::npos, nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || (pattern[p] != '*' && sameLetter(pattern[p], name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            nameAtStar = n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool matchesPattern(const std::string& name, const std::string& pattern) {
    // Plain globbing would need a dot for this pattern, so it is answered here instead.
    if (pattern == "*.*") return true;
    return globMatch(name, pattern);
}

bool matchesFilter(const std::string& name, const FileFilter& filter) {
    for (const std::string& pattern : filter.patterns) {
        if (matchesPattern(name, pattern)) return true;
    }
    return false;
}
