// Checking that a text is well-formed UTF-8.
#pragma once

#include <string>

// True when every sequence is a shortest-form encoding of a code point up to U+10FFFF, not a surrogate.
bool isValidUtf8(const std::string& text);
