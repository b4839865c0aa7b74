// The open and save dialogs of the configuration import and export: the dialog asks for a path, and
// the chosen path arrives in the same or a later frame.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class ConfigFileKind { Import, Export };

// What the file chooser is asked to show.
struct ConfigFileRequest {
    bool save = false;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // name, patterns ("*.nc;*.gcode;*.txt"); the first is selected
    std::string defaultExtension;
    std::string suggestedName;  // save only
};

// The open dialog of an import (the file must exist) and the save dialog of an export (it asks before
// overwriting).
ConfigFileRequest configFileRequest(ConfigFileKind kind);

// Asks the file chooser for the file to import, or for the file to export to.
void requestConfigImportPath();
void requestConfigExportPath();
// The path chosen since the request, once; nothing while the chooser is open or when it was cancelled.
std::optional<std::string> takeConfigImportPath();
std::optional<std::string> takeConfigExportPath();

// Where the chooser's answer comes in: a chosen path for a waiting request of that kind.
bool configPathRequested(ConfigFileKind kind);
void deliverConfigPath(ConfigFileKind kind, std::string path);
