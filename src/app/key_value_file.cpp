/*
 * Reads and writes the small key=value files. Each line is split at its first '=', so a value may
 * itself contain '='. Writing truncates the file and puts the entries in their given order.
 */
#include "app/key_value_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

std::unordered_map<std::string, std::string> readKeyValueFile(const std::string& path) {
    std::unordered_map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped, so files saved with Windows line ends give the
        // same values.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

bool writeKeyValueFile(const std::string& path, const KeyValueEntries& entries) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ignored;
        fs::create_directories(parent, ignored);
    }
    std::ofstream out(path, std::ios::trunc);
    if (!out) return false;
    for (const auto& [key, value] : entries) out << key << '=' << value << '\n';
    out.flush();
    return static_cast<bool>(out);
}

std::string formatKeyValueBool(bool value) { return value ? "1" : "0"; }

std::string formatKeyValueNumber(double value) {
    std::ostringstream text;
    // Default stream formatting gives 6 significant digits: 2.5 is written as "2.5" and 1234567 as
    // "1.23457e+06".
    text << value;
    return text.str();
}
