/*
 * Table test of validateSettingValue. Each row names an id, a value and the expected error, where
 * an empty error means accepted. The call must return true exactly when that error is empty. It
 * must also overwrite the error argument, clearing it on acceptance, which the "stale" start value
 * proves.
 */
#include "config/setting_value_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kInvalid = "Value is empty or contains an invalid character";
const std::string kNumber = "Value must be a non-negative number";
const std::string kBoolean = "Boolean settings accept only 0 or 1";

struct Case {
    std::int64_t id;
    std::string value;
    std::string error;  // empty: accepted
};

}  // namespace

TEST(SettingValueCheck, TableOfValues) {
    // Row order shows the checks: "-1" for boolean $4 fails the number rule, not the boolean rule.
    // "-0" passes for $100 but fails for boolean $32. "1e999" and "-1e-400" are refused as out of
    // range. An embedded NUL byte and a non-ASCII byte sequence are refused as well.
    const Case cases[] = {
        // Booleans: trimmed first, then only the single digits 0 and 1.
        {4, " 1 ", ""},
        {4, "\t0\r\n", ""},
        {4, "2", kBoolean},
        {4, "1.0", kBoolean},
        {4, "01", kBoolean},
        {32, "-0", kBoolean},
        {4, "-1", kNumber},
        {4, "yes", kNumber},
        // Numbers.
        {100, "80.000", ""},
        {100, "1e3", ""},
        {100, "+5", ""},
        {100, ".5", ""},
        {100, "5.", ""},
        {100, "-0", ""},
        {100, "-0.0", ""},
        {1, "255", ""},
        {100, "-1", kNumber},
        {100, "80mm", kNumber},
        {100, "1e", kNumber},
        {100, ".", kNumber},
        {100, "1 2", kNumber},
        {100, "1e999", kNumber},
        {100, "-1e-400", kNumber},
        {100, "inf", kNumber},
        {100, "nan", kNumber},
        {100, "0x10", kNumber},
        {100, std::string("8\0", 2), kNumber},
        // Empty, line breaks and "=" are refused for every id.
        {100, "", kInvalid},
        {100, " \t\v\f ", kInvalid},
        {100, "1\n2", kInvalid},
        {999, "a\rb", kInvalid},
        {4, "=1", kInvalid},
        {999, "a=b", kInvalid},
        // Unknown numbers: any text, but no byte the controller takes as a real-time command.
        {999, "letters", ""},
        {7, " some text ", ""},
        {999, "1!", kInvalid},
        {999, "a?b", kInvalid},
        {999, "~", kInvalid},
        {999, "a\x18", kInvalid},
        {999, "\xc3\xa0", kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " value \"" + c.value + "\"");
        std::string error = "stale";
        EXPECT_EQ(validateSettingValue(c.id, c.value, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}
