// Unicode code points used by the translation table, for building the font atlas.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Code points of a UTF-8 text in order. Each malformed, overlong, surrogate or truncated sequence
// yields one U+FFFD and decoding goes on at the next byte.
std::vector<std::uint32_t> decodeUtf8(std::string_view text);

// Sorted, unique code points of every text in every language of the translation table.
std::vector<std::uint32_t> codepointsOfTranslations();
