// Fuzzes the configuration text parser, the setting line parser and the setting value check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/setting_text_trim.h"
#include "config/setting_value_check.h"
#include "config/settings_text.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<SettingValue> settings;
    std::string error;
    const bool parsed = parseSettingsText(text, settings, error);
    check(parsed == error.empty());
    check(parsed != settings.empty());
    if (parsed) {
        // Exporting what was read and reading it again gives the same list.
        std::vector<SettingValue> again;
        std::string againError;
        check(parseSettingsText(formatSettingsText(settings), again, againError));
        check(again == settings);
        for (std::size_t i = 1; i < settings.size(); ++i) check(settings[i - 1].id < settings[i].id);
    }

    SettingValue line;
    if (parseSettingLine(text, line)) {
        check(line.id >= 0 && !line.value.empty());
    }

    // The value check over every catalogue kind: a boolean, a number, an unknown number.
    for (std::int64_t id : {4, 100, 999}) {
        std::string message = "stale";
        const bool valid = validateSettingValue(id, text, message);
        check(valid == message.empty());
        if (valid) {
            const std::string_view value = trimSettingText(text);
            check(value.find_first_of("\r\n=") == std::string_view::npos);
        }
    }
    return 0;
}
