#include "config/setting_value_check.h"

#include <cerrno>
#include <cstdlib>
#include <locale.h>
#include <string_view>

#include "config/grbl_settings_catalogue.h"
#include "config/setting_text_trim.h"

namespace {

const char* const kInvalidCharacter = "Value is empty or contains an invalid character";
const char* const kNotANumber = "Value must be a non-negative number";
const char* const kNotABoolean = "Boolean settings accept only 0 or 1";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The controller picks these bytes out of the stream as real-time commands, wherever they appear.
bool isRealTimeByte(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return c == '?' || c == '!' || c == '~' || byte == 0x18 || byte >= 0x80;
}

// Whole text is a decimal number: optional sign, digits with an optional decimal point (at least one
// digit), optional exponent. Leaves out the hexadecimal, infinity and NaN forms strtod also takes.
bool isDecimalNumber(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        std::size_t exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) ++at, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return at == text.size();
}

// The number, converted in the "C" locale whatever the process locale; false on a range error.
bool convertDecimal(const std::string& text, double& number) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    errno = 0;
    char* end = nullptr;
    number = strtod_l(text.c_str(), &end, cLocale);
    return errno != ERANGE && end == text.c_str() + text.size();
}

}  // namespace

bool validateSettingValue(std::int64_t id, const std::string& value, std::string& error) {
    error.clear();
    const std::string_view trimmed = trimSettingText(value);
    if (trimmed.empty() || trimmed.find_first_of("\r\n=") != std::string_view::npos) {
        error = kInvalidCharacter;
        return false;
    }
    const GrblSetting* setting = findGrblSetting(id);
    if (setting == nullptr) {
        for (char c : trimmed) {
            if (isRealTimeByte(c)) {
                error = kInvalidCharacter;
                return false;
            }
        }
        return true;
    }
    double number = 0.0;
    if (!isDecimalNumber(trimmed) || !convertDecimal(std::string(trimmed), number) || number < 0.0) {
        error = kNotANumber;
        return false;
    }
    if (setting->isBoolean && trimmed != "0" && trimmed != "1") {
        error = kNotABoolean;
        return false;
    }
    return true;
}
