#include "grbl/program_document.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "gcode/program_file.h"
#include "grbl/cnc_controller.h"

std::string currentProgramPath;
int programLineCount = 0;
std::string programSizeText;

RecentFiles& recentFiles() {
    static RecentFiles files;
    return files;
}

bool openProgramFile(CncController& client, const std::string& path, RecentFiles& recent,
                     const CncController::ProgramLoadHandOver& alongside) {
    if (!client.canLoadProgram()) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path, std::ios::binary).is_open()) {
        return false;
    }

    currentProgramPath = path;
    {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        if (client.frameState != kOperationRunning) {
            client.frameState = kOperationIdle;
            client.frameAcksDone = false;
        }
    }
    const bool loaded = client.loadProgram(path, alongside);
    programLineCount = client.programLineCount();
    std::string sizeText;
    if (formatFileSize(path, sizeText)) programSizeText = sizeText;
    if (!path.empty()) recent.remember(path);
    return loaded;
}
