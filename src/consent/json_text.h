// Quoting a text as a JSON string for the documents this program writes.
#pragma once

#include <string>

// The text in double quotes: quote and backslash escaped, \b \t \n \f \r for those control bytes, any
// other byte below 0x20 as \u00xx (lowercase hex), every other byte (UTF-8 sequences too) unchanged.
std::string jsonString(const std::string& text);
