// Export and import of configuration files: setting lines, read and written byte for byte.
#pragma once

#include <string>
#include <vector>

#include "config/settings_text.h"

// Writes formatSettingsText(settings) to `path` (UTF-8), replacing the file. False when there is
// nothing to write (the file is then left alone), or the file cannot be opened, written or flushed.
bool exportSettingsFile(const std::string& path, const std::vector<SettingValue>& settings);

enum class SettingsImportResult { Imported, OpenFailed, ParseFailed };

// Reads the configuration file at `path` (UTF-8). Imported: `settings` holds its settings ascending by
// id. OpenFailed: the file could not be opened or read; `error` is empty. ParseFailed: `error` holds
// the parser's message. `settings` is empty unless Imported.
SettingsImportResult importSettingsFile(const std::string& path, std::vector<SettingValue>& settings,
                                        std::string& error);
