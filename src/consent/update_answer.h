// Reading an update service's answer: a light scan of the JSON text for the few members the dialog shows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Where the value of member `key` starts: after the quoted key found anywhere in the body, the next ":",
// and any blanks, tabs, CRs and LFs. Empty when the key or the ":" is missing or nothing follows.
std::optional<std::size_t> findMemberValue(const std::string& body, const std::string& key);

// The string starting at `at`: it must open with a double quote and be closed by an unescaped one;
// \" \\ \n \r \t are decoded and a backslash before any other character yields that character.
std::optional<std::string> readStringValue(const std::string& body, std::size_t at);

// The string value of member `key`, when present and a closed string.
std::optional<std::string> readStringMember(const std::string& body, const std::string& key);

// The decimal integer (optional "-", then digits) value of member `key`, when present and within 32 bits.
std::optional<int> readIntegerMember(const std::string& body, const std::string& key);
