// The built-in table of the GRBL 1.1 "$" settings: names, units, descriptions and which are booleans.
#pragma once

#include <cstddef>
#include <cstdint>

struct GrblSetting {
    std::int64_t id;
    const char* nameZh;
    const char* nameEn;
    const char* unitZh;
    const char* unitEn;
    const char* descriptionZh;
    const char* descriptionEn;
    std::uint8_t isBoolean;  // accepts only the single characters 0 or 1
};

// The 34 rows in ascending id order.
extern const GrblSetting kGrblSettings[];
extern const std::size_t kGrblSettingCount;

// The row with this id, or nullptr when the catalogue does not list it.
const GrblSetting* findGrblSetting(std::int64_t id);

// Texts for the settings table in the current interface language (Chinese texts for Simplified
// Chinese, English for every other language). Unknown ids get the translated unknown-setting name and
// description and the unit "-".
const char* grblSettingName(std::int64_t id);
const char* grblSettingUnit(std::int64_t id);
const char* grblSettingDescription(std::int64_t id);
