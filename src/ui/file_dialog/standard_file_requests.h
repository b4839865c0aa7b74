// The program's three file dialogs: open a G-code program, import and export the machine configuration.
#pragma once

#include "ui/file_dialog/file_request.h"

FileRequest programFileRequest();
FileRequest configImportRequest();
FileRequest configExportRequest();
