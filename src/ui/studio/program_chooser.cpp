/*
 * Opens the chooser with the program file request and hands its result over under the OpenProgram
 * purpose.
 */
#include "ui/studio/program_chooser.h"

#include "ui/file_dialog/file_dialog.h"
#include "ui/file_dialog/standard_file_requests.h"

void requestProgramFile() { requestFile(programFileRequest()); }

std::optional<std::string> takeChosenProgramFile() { return takeChosenFile(FilePurpose::OpenProgram); }
