// What an open or save dialog is asked for: its purpose, filter rows, default extension and proposed name.
#pragma once

#include <string>
#include <vector>

enum class FilePurpose { OpenProgram, ImportConfig, ExportConfig };

// One row of the dialog's file-type list: a name and its glob patterns ("*.nc"; "*.*" means every file).
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct FileRequest {
    FilePurpose purpose = FilePurpose::OpenProgram;
    bool save = false;
    std::string title;
    std::vector<FileFilter> filters;  // the first row is selected when the dialog opens
    std::string defaultExtension;     // without the dot; added on save when the typed name has none
    std::string suggestedName;        // save only: the proposed file name
};
