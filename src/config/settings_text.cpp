/*
 * Reads and writes setting lines. parseSettingLine is the one line reader, used both for files and
 * text (through parseSettingsStream) and for the controller's dump (buildConfigReadText).
 * settingLine is the one writer, so a value goes out exactly as its trimmed text.
 * formatSettingsText sorts for export, settingWriteLines keeps the caller's order for the
 * controller, and changedSettings compares two lists by id.
 */
#include "config/settings_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "config/setting_text_trim.h"

namespace {

// stable_sort keeps entries with the same id in input order; the parser refuses repeated ids, but
// formatSettingsText takes any list.
void sortById(std::vector<SettingValue>& settings) {
    std::stable_sort(settings.begin(), settings.end(),
                     [](const SettingValue& a, const SettingValue& b) { return a.id < b.id; });
}

// A trailing comment starts at a blank and begins with "#", "(" or ";".
std::string_view withoutTrailingComment(std::string_view value) {
    // Only the first space or tab is looked at. "0 ;inches" gives rest ";inches" and returns "0";
    // "a b ;c" gives rest "b ;c", which is no comment, so the value stays whole.
    const std::size_t blank = value.find_first_of(" \t");
    if (blank == std::string_view::npos) return value;
    const std::string_view rest = trimSettingText(value.substr(blank));
    if (!rest.empty() && (rest[0] == '#' || rest[0] == '(' || rest[0] == ';')) {
        return trimSettingText(value.substr(0, blank));
    }
    return value;
}

}  // namespace

bool operator==(const SettingValue& a, const SettingValue& b) { return a.id == b.id && a.value == b.value; }
bool operator!=(const SettingValue& a, const SettingValue& b) { return !(a == b); }

bool parseSettingLine(const std::string& line, SettingValue& setting) {
    const std::string_view trimmed = trimSettingText(line);
    // The shortest line that can pass is four characters, such as "$0=1".
    if (trimmed.size() < 4 || trimmed[0] != '$') return false;
    const std::size_t equals = trimmed.find('=');
    // `equals == 1` is "$=" with no digits.
    if (equals == std::string_view::npos || equals == 1) return false;

    std::int64_t id = 0;
    // Every character before "=" must be a digit, so "$1 =5" fails on the space.
    for (std::size_t i = 1; i < equals; ++i) {
        const char c = trimmed[i];
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
        // Tested after each digit, so the int64 never grows past one digit beyond the int32 limit:
        // "$2147483648=1" fails on its last digit.
        if (id > std::numeric_limits<std::int32_t>::max()) return false;
    }

    const std::string_view value = withoutTrailingComment(trimSettingText(trimmed.substr(equals + 1)));
    // Reached by lines such as "$10=" or "$10= ;note", whose value is empty.
    if (value.empty()) return false;

    setting.id = static_cast<std::int32_t>(id);
    setting.value.assign(value.data(), value.size());
    return true;
}

bool parseSettingsStream(std::istream& in, std::vector<SettingValue>& settings, std::string& error) {
    settings.clear();
    error.clear();
    std::unordered_set<std::int32_t> seen;
    std::string line;
    long long lineNumber = 0;
    // getline splits on '\n' only; the '\r' of a CRLF line stays in `line` and is removed by
    // trimming.
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string_view trimmed = trimSettingText(line);
        // Only "#" and ";" lines are skipped; a line starting with "(" goes on to parseSettingLine
        // and fails.
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
        SettingValue setting;
        // `lineNumber` counts skipped lines too, so the message names the line as it stands in the
        // file.
        if (!parseSettingLine(line, setting)) {
            error = "Invalid GRBL setting at line " + std::to_string(lineNumber);
            settings.clear();
            return false;
        }
        // A repeated id fails even when its value is the same as before.
        if (!seen.insert(setting.id).second) {
            error = "Duplicate GRBL setting $" + std::to_string(setting.id);
            settings.clear();
            return false;
        }
        settings.push_back(std::move(setting));
    }
    // A text of only blank and comment lines fails here, with `settings` already empty.
    if (settings.empty()) {
        error = "No GRBL settings found";
        return false;
    }
    sortById(settings);
    return true;
}

bool parseSettingsText(const std::string& text, std::vector<SettingValue>& settings, std::string& error) {
    std::istringstream in(text);
    return parseSettingsStream(in, settings, error);
}

std::string settingLine(const SettingValue& setting) {
    return "$" + std::to_string(setting.id) + "=" + setting.value;
}

std::string formatSettingsText(const std::vector<SettingValue>& settings) {
    // Sorts a copy, so the caller's list keeps its order.
    std::vector<SettingValue> sorted = settings;
    sortById(sorted);
    std::string text;
    for (const SettingValue& setting : sorted) text += settingLine(setting) + "\n";
    return text;
}

std::vector<std::string> settingWriteLines(const std::vector<SettingValue>& settings) {
    std::vector<std::string> lines;
    lines.reserve(settings.size());
    for (const SettingValue& setting : settings) lines.push_back(settingLine(setting) + "\n");
    return lines;
}

std::string buildConfigReadText(const std::vector<std::string>& dumpLines, const std::string& port,
                                int baudRate, std::time_t readAt) {
    std::string body;
    for (const std::string& line : dumpLines) {
        SettingValue setting;
        // Dump lines that do not parse (such as "ok") are dropped; parsed ones are re-written,
        // which removes trailing comments and blanks.
        if (parseSettingLine(line, setting)) body += settingLine(setting) + "\n";
    }
    if (body.empty()) return std::string();

    std::tm local{};
    localtime_r(&readAt, &local);
    char stamp[32];
    // The format yields 19 characters, well inside the 32-byte buffer.
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);

    std::string text = "# Brovane Control GRBL machine configuration\n";
    text += std::string("# Exported: ") + stamp + "\n";
    text += "# Port: " + port + "\n";
    text += "# Baudrate: " + std::to_string(baudRate) + "\n";
    text += "\n";
    return text + body;
}

std::vector<SettingValue> changedSettings(const std::vector<SettingValue>& read,
                                          const std::vector<SettingValue>& edited) {
    // Pointers into `read` stay valid only for this call; for a repeated id in `read`, emplace
    // keeps the first value.
    std::unordered_map<std::int32_t, const std::string*> readValues;
    for (const SettingValue& setting : read) readValues.emplace(setting.id, &setting.value);
    std::vector<SettingValue> changes;
    for (const SettingValue& setting : edited) {
        const auto found = readValues.find(setting.id);
        // Ids held only by `read` are never reported; an id missing from `read` always counts as
        // changed.
        if (found == readValues.end() || *found->second != setting.value) changes.push_back(setting);
    }
    return changes;
}
