/*
 * Moves configuration text between disk and the settings text code. Export formats first and opens
 * the file only for non-empty text; import hands the opened stream to parseSettingsStream. Both
 * functions take the path as UTF-8 through u8path.
 */
#include "config/settings_file.h"

#include <filesystem>
#include <fstream>

bool exportSettingsFile(const std::string& path, const std::vector<SettingValue>& settings) {
    const std::string text = formatSettingsText(settings);
    if (text.empty()) return false;
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return static_cast<bool>(out);
}

SettingsImportResult importSettingsFile(const std::string& path, std::vector<SettingValue>& settings,
                                        std::string& error) {
    settings.clear();
    error.clear();
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code ignored;
    // A directory is answered with OpenFailed before any stream is opened; the error_code overload
    // keeps is_directory from throwing.
    if (std::filesystem::is_directory(file, ignored)) return SettingsImportResult::OpenFailed;
    std::ifstream in(file, std::ios::binary);
    if (!in) return SettingsImportResult::OpenFailed;
    std::vector<SettingValue> parsed;
    std::string message;
    const bool ok = parseSettingsStream(in, parsed, message);
    // Checked before `ok`, so a read error is reported as OpenFailed with an empty `error` even
    // when parsing also failed.
    if (in.bad()) return SettingsImportResult::OpenFailed;
    if (!ok) {
        error = message;
        return SettingsImportResult::ParseFailed;
    }
    settings = std::move(parsed);
    return SettingsImportResult::Imported;
}
