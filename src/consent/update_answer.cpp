/*
 * Pulls single members out of JSON text by plain string search, with no parsing of nesting:
 * findMemberValue locates where a value starts, and the string and integer readers decode from
 * there. The first occurrence of the quoted key anywhere in the body is taken, even one inside
 * another string or a nested object.
 */
#include "consent/update_answer.h"

#include <cstdint>

std::optional<std::size_t> findMemberValue(const std::string& body, const std::string& key) {
    const std::size_t keyAt = body.find("\"" + key + "\"");
    if (keyAt == std::string::npos) return std::nullopt;
    // key.size() + 2 skips the key and its two quotes; the ':' need not follow directly.
    const std::size_t colon = body.find(':', keyAt + key.size() + 2);
    if (colon == std::string::npos) return std::nullopt;
    const std::size_t value = body.find_first_not_of(" \t\r\n", colon + 1);
    if (value == std::string::npos) return std::nullopt;
    return value;
}

std::optional<std::string> readStringValue(const std::string& body, std::size_t at) {
    if (at >= body.size() || body[at] != '"') return std::nullopt;
    std::string value;
    for (std::size_t i = at + 1; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return value;
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash as the last byte leaves the string unclosed, so there is no value.
        if (++i == body.size()) break;
        switch (body[i]) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        default: value += body[i]; break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> readStringMember(const std::string& body, const std::string& key) {
    const auto at = findMemberValue(body, key);
    if (!at) return std::nullopt;
    return readStringValue(body, *at);
}

std::optional<int> readIntegerMember(const std::string& body, const std::string& key) {
    const auto at = findMemberValue(body, key);
    if (!at) return std::nullopt;
    std::size_t i = *at;
    const bool negative = body[i] == '-';
    if (negative) ++i;
    std::int64_t magnitude = 0;
    const std::size_t firstDigit = i;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (body[i] - '0');
        // Stops once the magnitude passes 2147483648, the largest needed (for -2147483648), so the
        // 64-bit sum cannot overflow.
        if (magnitude > std::int64_t(INT32_MAX) + 1) return std::nullopt;
    }
    // No digit after the optional '-' (as in "-x" or null) gives no value; digits followed by
    // other characters, such as 12.5, still yield 12.
    if (i == firstDigit) return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    // A positive 2147483648 passes the loop limit but does not fit in int, so it is rejected here.
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}
