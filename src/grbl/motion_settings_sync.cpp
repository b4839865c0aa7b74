// The controller's motion settings for the time estimate: read quietly once the build information is in,
// kept up to date by acknowledged settings writes, GRBL 1.1h's defaults without a connection. A change
// has the loaded program estimated again.
#include "grbl/cnc_controller.h"

#include "config/settings_text.h"
#include "gcode/decimal_number.h"
#include "grbl/grbl_protocol.h"

// Stores a "$N=value" line's value when N is a motion setting.
static bool takeSettingLine(const std::string& line, MotionSettings& settings) {
    SettingValue setting;
    if (!parseSettingLine(line, setting)) return false;
    const char* begin = setting.value.data();
    const char* end = begin + setting.value.size();
    const DecimalNumber number = readDecimalFloat(begin, end);
    if (!number.read || number.end != end) return false;
    return setMotionSetting(settings, setting.id, number.value);
}

MotionSettings CncController::getMotionSettings() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return motionSettings;
}

// "$$" is sent without a console line once GRBL 1.x has given its build information and nothing else is
// under way. A read that a reset or an alarm swept away is asked again.
void CncController::requestMotionSettingsIfDue() {
    if (quietSettingsRead == QuietSettingsRead::InFlight) {
        for (const PendingCommand& command : inFlight) {
            if (command.isQuietSettingsRead) return;
        }
        quietSettingsRead = QuietSettingsRead::NotAsked;
    }
    if (quietSettingsRead != QuietSettingsRead::NotAsked || !connected || !linkOpen()) return;
    if (!buildInfoRequested || !firmwareInfo.optionsSeen || firmwareInfo.versionMajor < 1) return;
    if (jobRunning || jobPaused || !isIdleUnlocked() || !pipelineClearUnlocked()) return;
    PendingCommand command;
    command.exclusive = true;
    command.isQuietSettingsRead = true;
    writeLine("$$\n", command);
    quietSettingsRead = QuietSettingsRead::InFlight;
}

void CncController::takeQuietSettingsAnswer(const PendingCommand& entry, const std::string& answer) {
    quietSettingsRead = QuietSettingsRead::Answered;
    if (!isErrorAnswer(answer)) takeSettingsDump(entry.responseLines);
}

void CncController::takeSettingsDump(const std::vector<std::string>& lines) {
    MotionSettings settings = motionSettings;
    for (const std::string& line : lines) takeSettingLine(line, settings);
    changeMotionSettings(settings);
}

void CncController::noteSettingWritten(const std::string& line) {
    MotionSettings settings = motionSettings;
    if (takeSettingLine(line, settings)) changeMotionSettings(settings);
}

void CncController::resetMotionSettings() {
    quietSettingsRead = QuietSettingsRead::NotAsked;
    changeMotionSettings(MotionSettings());
}

void CncController::changeMotionSettings(const MotionSettings& settings) {
    if (settings == motionSettings) return;
    motionSettings = settings;
    if (!programLines.empty()) estimateRefresher.request();
}
