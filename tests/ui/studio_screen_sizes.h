// The screen sizes the Studio is checked and pictured at, with the interface scale each gets.
#pragma once

namespace uitest {

struct ScreenSize {
    const char* name;
    float width, height, contentScale;
    float scale;
};

inline constexpr ScreenSize kScreenSizes[] = {
    {"1280x720", 1280, 720, 1.0f, 0.66f},   {"1366x768", 1366, 768, 1.0f, 0.71f},
    {"1920x1080", 1920, 1080, 1.0f, 1.0f},  {"2560x1440", 2560, 1440, 1.0f, 1.0f},
    {"3840x2160", 3840, 2160, 1.0f, 1.0f},  {"3840x2160@2", 3840, 2160, 2.0f, 2.0f},
};

}  // namespace uitest
