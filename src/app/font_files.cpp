/*
 * Picks the CJK font file from a fixed list of system paths, checked in order. The first path that
 * is a regular file wins.
 */
#include "app/font_files.h"

#include <filesystem>
#include <system_error>

const std::vector<std::string>& cjkFontCandidates() {
    static const std::vector<std::string> candidates = {
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    };
    return candidates;
}

std::string firstExistingFont(const std::vector<std::string>& candidates) {
    for (const auto& path : candidates) {
        std::error_code error;
        // The error_code overload does not throw, so a missing or unreadable path simply counts as
        // absent and the search moves on.
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return {};
}
