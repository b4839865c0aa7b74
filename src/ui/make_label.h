// Widget labels whose visible text follows the language while the ImGui id stays fixed.
#pragma once

#include <string>

// tr(key) + "###" + id.
std::string makeLabel(const char* key, const char* id);
