// The open and save dialogs of the configuration import and export: the dialog asks for a path, and
// the chosen path arrives in the same or a later frame.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/file_dialog/file_request.h"

enum class ConfigFileKind { Import, Export };

// The open dialog of an import (the file must exist) and the save dialog of an export (it asks before
// overwriting).
FileRequest configFileRequest(ConfigFileKind kind);

// Asks the file chooser (the desktop portal or the in-app browser) for the file to import, or for the
// file to export to.
void requestConfigImportPath();
void requestConfigExportPath();
// The path chosen since the request, once; nothing while the chooser is open or when it was cancelled.
std::optional<std::string> takeConfigImportPath();
std::optional<std::string> takeConfigExportPath();

// Where the chooser's answer comes in: a chosen path for a waiting request of that kind.
bool configPathRequested(ConfigFileKind kind);
void deliverConfigPath(ConfigFileKind kind, std::string path);
