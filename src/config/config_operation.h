// The record of the current or last settings transfer (read or write) and the steps that move it.
// The client owns one and calls these under its state lock; they never touch the serial link.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "config/settings_text.h"

enum class ConfigOpStatus { None = 0, Running = 1, Succeeded = 2, Failed = 3 };
enum class ConfigOpKind { None = 0, Read = 1, Write = 2 };

struct ConfigOperation {
    ConfigOpStatus status = ConfigOpStatus::None;
    ConfigOpKind kind = ConfigOpKind::None;
    std::string configText;              // text of the last settings dump, with its header
    std::string error;                   // failure description, possibly several "\n"-separated lines
    std::vector<SettingValue> settings;  // result of the last successful read, ascending by id
    std::int32_t completed = 0;          // answers received so far
    std::int32_t total = 0;              // answers expected
};

// Back to None with every field emptied (on connecting).
void resetConfigOperation(ConfigOperation& operation);

// Resets a finished record; does nothing while it is Running. Returns whether it was reset.
bool clearConfigOperation(ConfigOperation& operation);

// Starts a read: Running, Read, one answer expected. The caller queues "$$\n" and notes that the next
// "$$\n" it sends is the settings dump.
void beginConfigRead(ConfigOperation& operation);

// Starts a write after checking every value in list order. The first rejected value ends the record
// Failed with "$<id>: <message>" and returns false: nothing may be queued. Otherwise the record is
// Running, Write, with one answer expected per entry, and the caller queues settingWriteLines(settings).
// An empty list has nothing to wait for and ends Succeeded at once.
bool beginConfigWrite(ConfigOperation& operation, const std::vector<SettingValue>& settings);

// Whether a line moving into flight is the awaited settings dump; claiming it clears the flag.
bool claimSettingsDump(bool& awaitingSettingsDump, const std::string& line);

// Whether a line moving into flight is one of the running write's setting lines.
bool isSettingsWriteLine(const ConfigOperation& operation, const std::string& line);

// The dump was answered "ok": builds the configuration text from the lines received before the answer
// and reads the settings from it. No setting line ends the read Failed with the translated
// `log.config_export_empty`; a repeated number ends it Failed with the parser's message. Only acts
// on a running read.
void finishConfigRead(ConfigOperation& operation, const std::vector<std::string>& dumpLines,
                      const std::string& port, int baudRate, std::time_t readAt);

// The dump was answered "error:": the read fails with the lines received before the answer and the
// answer itself, joined by "\n". Only acts on a running read.
void failConfigRead(ConfigOperation& operation, const std::vector<std::string>& responseLines,
                    const std::string& answer);

// One answer ("ok" or "error:N") to the setting line `command` of a running write. An error adds the
// line "<command without its line end>: <answer>" to `error`. The last answer ends the write,
// Succeeded when no line failed, else Failed.
void recordConfigWriteAnswer(ConfigOperation& operation, const std::string& command,
                             const std::string& answer);

// Ends a running transfer Failed with `error` (alarm line, reset, disconnect, serial loss).
// Returns whether a transfer was running. The caller also clears its awaiting-dump flag.
bool interruptConfigOperation(ConfigOperation& operation, const std::string& error);
