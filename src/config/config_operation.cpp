/*
 * Moves a ConfigOperation record through its states for settings reads and writes. beginConfigRead
 * or beginConfigWrite resets the record and sets it Running. The caller then reports the dump's
 * answer through finishConfigRead or failConfigRead, or each write answer through
 * recordConfigWriteAnswer; interruptConfigOperation can end either kind. Each step that reacts to
 * an answer first checks that a transfer of its own kind is running, so answers arriving after an
 * interrupt or reset are ignored.
 */
#include "config/config_operation.h"

#include "app/i18n.h"
#include "config/setting_value_check.h"

namespace {

bool isRunning(const ConfigOperation& operation, ConfigOpKind kind) {
    return operation.status == ConfigOpStatus::Running && operation.kind == kind;
}

}  // namespace

void resetConfigOperation(ConfigOperation& operation) { operation = ConfigOperation(); }

bool clearConfigOperation(ConfigOperation& operation) {
    // Refusing while Running keeps the counters and kind of a transfer still in flight.
    if (operation.status == ConfigOpStatus::Running) return false;
    resetConfigOperation(operation);
    return true;
}

void beginConfigRead(ConfigOperation& operation) {
    resetConfigOperation(operation);
    operation.status = ConfigOpStatus::Running;
    operation.kind = ConfigOpKind::Read;
    operation.total = 1;
}

bool beginConfigWrite(ConfigOperation& operation, const std::vector<SettingValue>& settings) {
    for (const SettingValue& setting : settings) {
        std::string message;
        // Validation runs before the reset. A rejected list therefore keeps the previous settings
        // and configText while the status becomes Failed, for example "$110: <message>".
        if (!validateSettingValue(setting.id, setting.value, message)) {
            operation.status = ConfigOpStatus::Failed;
            operation.kind = ConfigOpKind::Write;
            operation.error = "$" + std::to_string(setting.id) + ": " + message;
            return false;
        }
    }
    resetConfigOperation(operation);
    operation.kind = ConfigOpKind::Write;
    operation.total = static_cast<std::int32_t>(settings.size());
    // For three settings total is 3, and recordConfigWriteAnswer ends the write at the third
    // answer.
    operation.status = settings.empty() ? ConfigOpStatus::Succeeded : ConfigOpStatus::Running;
    return true;
}

bool claimSettingsDump(bool& awaitingSettingsDump, const std::string& line) {
    // Only the exact line "$$\n" matches, and only while the flag is set, so just one dump per
    // request is claimed.
    if (!awaitingSettingsDump || line != "$$\n") return false;
    awaitingSettingsDump = false;
    return true;
}

bool isSettingsWriteLine(const ConfigOperation& operation, const std::string& line) {
    // The shortest setting line, such as "$0=1", has four characters.
    return isRunning(operation, ConfigOpKind::Write) && line.size() >= 4 && line[0] == '$' &&
           line.find('=') != std::string::npos;
}

void finishConfigRead(ConfigOperation& operation, const std::vector<std::string>& dumpLines,
                      const std::string& port, int baudRate, std::time_t readAt) {
    if (!isRunning(operation, ConfigOpKind::Read)) return;
    operation.configText = buildConfigReadText(dumpLines, port, baudRate, readAt);
    // Empty text is treated as a dump with no setting line.
    if (operation.configText.empty()) {
        operation.status = ConfigOpStatus::Failed;
        operation.error = tr("log.config_export_empty");
        return;
    }
    std::string message;
    if (parseSettingsText(operation.configText, operation.settings, message)) {
        operation.status = ConfigOpStatus::Succeeded;
        // Setting completed to 1 matches the total of 1 set by beginConfigRead.
        operation.completed = 1;
        operation.error.clear();
    } else {
        operation.status = ConfigOpStatus::Failed;
        operation.error = message;
    }
}

void failConfigRead(ConfigOperation& operation, const std::vector<std::string>& responseLines,
                    const std::string& answer) {
    if (!isRunning(operation, ConfigOpKind::Read)) return;
    std::string text;
    for (const std::string& line : responseLines) text += line + "\n";
    operation.status = ConfigOpStatus::Failed;
    operation.configText.clear();
    operation.error = text + answer;
}

void recordConfigWriteAnswer(ConfigOperation& operation, const std::string& command,
                             const std::string& answer) {
    if (!isRunning(operation, ConfigOpKind::Write)) return;
    ++operation.completed;
    // rfind with position 0 works as a prefix test for "error:".
    if (answer.rfind("error:", 0) == 0) {
        if (!operation.error.empty()) operation.error += "\n";
        // Only the command's first line is kept: "$110=500\n" answered "error:9" adds "$110=500:
        // error:9".
        operation.error += command.substr(0, command.find('\n')) + ": " + answer;
    }
    if (operation.completed >= operation.total) {
        // Failed lines do not stop the count; the write ends only once every expected answer has
        // arrived.
        operation.status = operation.error.empty() ? ConfigOpStatus::Succeeded : ConfigOpStatus::Failed;
    }
}

bool interruptConfigOperation(ConfigOperation& operation, const std::string& error) {
    if (operation.status != ConfigOpStatus::Running) return false;
    operation.status = ConfigOpStatus::Failed;
    operation.configText.clear();
    operation.error = error;
    return true;
}
