/*
 * Builds the three fixed file requests. Each has a translated title, a default extension and a
 * filter list whose first row is the dialog's starting filter and whose last row is the all-files
 * row.
 */
#include "ui/file_dialog/standard_file_requests.h"

#include "app/i18n.h"

namespace {

// The shared last row of every list. Its "*.*" pattern is sent to the portal as "*".
const FileFilter kAllFiles{"All Files (*.*)", {"*.*"}};

}  // namespace

FileRequest programFileRequest() {
    FileRequest request;
    request.purpose = FilePurpose::OpenProgram;
    request.title = tr("file_dialog.open_title");
    request.filters = {{"G-Code Files (*.gcode;*.nc;*.ngc;*.gc;*.tap)", {"*.gcode", "*.nc", "*.ngc", "*.gc", "*.tap"}}, kAllFiles};
    request.defaultExtension = "gcode";
    return request;
}

FileRequest configImportRequest() {
    FileRequest request;
    request.purpose = FilePurpose::ImportConfig;
    request.title = tr("file_dialog.open_title");
    request.filters = {{"GRBL Configuration (*.nc;*.gcode;*.txt)", {"*.nc", "*.gcode", "*.txt"}}, kAllFiles};
    request.defaultExtension = "nc";
    return request;
}

FileRequest configExportRequest() {
    FileRequest request;
    request.purpose = FilePurpose::ExportConfig;
    request.save = true;
    request.title = tr("file_dialog.save_title");
    request.filters = {{"GRBL Configuration (*.nc)", {"*.nc"}},
                       {"G-Code Files (*.gcode;*.txt)", {"*.gcode", "*.txt"}},
                       kAllFiles};
    request.defaultExtension = "nc";
    // Only the save request gets a suggested name, and its extension matches the first filter.
    request.suggestedName = "Brovane Control_GRBL_config.nc";
    return request;
}
