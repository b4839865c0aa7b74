// File sizes as the browser shows them: "512 B", "14.2 KB", "3.00 MB", "1.25 GB".
#pragma once

#include <cstdint>
#include <string>

std::string fileSizeText(std::uintmax_t bytes);
