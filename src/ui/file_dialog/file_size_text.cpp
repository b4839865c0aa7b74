/*
 * Picks the unit by powers of 1024: exact bytes below 1024, then KB with one decimal, then MB and
 * GB with two. For example, 1536 bytes gives "1.5 KB".
 */
#include "ui/file_dialog/file_size_text.h"

#include <cstdio>

std::string fileSizeText(std::uintmax_t bytes) {
    char text[32];
    const double value = static_cast<double>(bytes);
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%ju B", bytes);
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", value / 1024.0);
    else if (bytes < 1024ull * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.2f MB", value / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%.2f GB", value / 1073741824.0);
    return text;
}
