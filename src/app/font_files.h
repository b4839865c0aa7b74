// Which system font file carries the Chinese and Japanese glyphs of the interface.
#pragma once

#include <string>
#include <vector>

// The CJK font files tried in order.
const std::vector<std::string>& cjkFontCandidates();

// The first of `candidates` that exists as a file, or empty when none does.
std::string firstExistingFont(const std::vector<std::string>& candidates);
