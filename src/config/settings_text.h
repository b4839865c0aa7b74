// Setting lines ("$" number "=" value) and the configuration text made of them.
#pragma once

#include <cstdint>
#include <ctime>
#include <istream>
#include <string>
#include <vector>

// One setting as text: its number and its value, trimmed, without "$", number and "=".
struct SettingValue {
    std::int32_t id = 0;
    std::string value;
};

bool operator==(const SettingValue& a, const SettingValue& b);
bool operator!=(const SettingValue& a, const SettingValue& b);

// Reads one "$<digits>=<value>" line. A trailing comment after a blank ("$13=0 ;inches") is left out.
// `setting` is written only on success.
bool parseSettingLine(const std::string& line, SettingValue& setting);

// Reads a configuration text: setting lines, blank lines and "#" or ";" comment lines, separated by
// line feeds. On success `settings` is sorted by id and `error` is empty; on failure `settings` is
// empty and `error` holds one English message naming the first invalid line, the first repeated
// number, or that there was no setting at all.
bool parseSettingsText(const std::string& text, std::vector<SettingValue>& settings, std::string& error);

// The same over a stream, line by line; stops reading at the first invalid or repeated line.
bool parseSettingsStream(std::istream& in, std::vector<SettingValue>& settings, std::string& error);

// "$" + id + "=" + value, without a line end.
std::string settingLine(const SettingValue& setting);

// The export text: one setting line per entry with "\n", ascending by id, nothing else.
std::string formatSettingsText(const std::vector<SettingValue>& settings);

// The lines that write the settings to the controller, one "$<id>=<value>\n" each, in list order.
std::vector<std::string> settingWriteLines(const std::vector<SettingValue>& settings);

// The configuration text of a settings read: a four-line header ("# Brovane Control GRBL machine
// configuration", "# Exported: " + local time of `readAt` as "%Y-%m-%d %H:%M:%S", "# Port: " + port,
// "# Baudrate: " + baud rate), an empty line, then every line of the dump that parses, re-written as a
// setting line, in the controller's order. Empty (no header either) when no dump line parses.
std::string buildConfigReadText(const std::vector<std::string>& dumpLines, const std::string& port,
                                int baudRate, std::time_t readAt);

// The entries of `edited` whose value differs byte for byte from the value of the same id in `read`,
// or whose id `read` does not hold, in the order of `edited`.
std::vector<SettingValue> changedSettings(const std::vector<SettingValue>& read,
                                          const std::vector<SettingValue>& edited);
