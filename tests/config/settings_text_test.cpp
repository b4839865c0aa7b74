/*
 * Table tests of the settings text functions. parseSettingLine reads one "$id=value" line, and
 * parseSettingsText reads a whole text into a list sorted by id. formatSettingsText and
 * settingWriteLines turn a list back into lines, and buildConfigReadText builds the stored read
 * result from raw dump lines. changedSettings picks the edited entries that differ from what was
 * read. A parse that fails leaves its output unchanged (single line) or emptied (whole text).
 */
#include "config/settings_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace {

struct LineCase {
    std::string line;
    std::optional<SettingValue> expected;  // nullopt: rejected
};

struct TextCase {
    std::string text;
    std::vector<SettingValue> expected;  // empty: rejected with `error`
    std::string error;
};

}  // namespace

// Leading spaces and a trailing "\r" are trimmed, and leading zeros in the id are allowed ("$0007"
// gives 7). The text is split at the first "=". A comment after whitespace is dropped in "$13=0
// ;inches" but kept in "$999=a b ;c", and "(x" with no space before it stays. 2147483647 is
// accepted while 2147483648 is refused. An empty id or value, a missing "=", a space or sign
// before the id, or a missing "$" is rejected.
TEST(SettingsText, ParseSettingLineTable) {
    const LineCase cases[] = {
        {"$0=10", SettingValue{0, "10"}},
        {"  $100=80.000\r", SettingValue{100, "80.000"}},
        {"$1= 25 ", SettingValue{1, "25"}},
        {"$0007=3", SettingValue{7, "3"}},
        {"$13=0 ;inches", SettingValue{13, "0"}},
        {"$13=0\t# comment", SettingValue{13, "0"}},
        {"$0=10 (step pulse, usec)", SettingValue{0, "10"}},
        {"$32=1 x", SettingValue{32, "1 x"}},
        {"$999=a b ;c", SettingValue{999, "a b ;c"}},
        {"$5=1=2", SettingValue{5, "1=2"}},
        {"$1=(x", SettingValue{1, "(x"}},
        {"$2147483647=1", SettingValue{2147483647, "1"}},
        {"$2147483648=1", std::nullopt},
        {"$99999999999999999999=1", std::nullopt},
        {"$=5", std::nullopt},
        {"$=55", std::nullopt},
        {"$1=", std::nullopt},
        {"$10=", std::nullopt},
        {"$10=  ", std::nullopt},
        {"$100", std::nullopt},
        {"$ 1=5", std::nullopt},
        {"$x1=5", std::nullopt},
        {"$-1=5", std::nullopt},
        {"1=5 ", std::nullopt},
        {"ok", std::nullopt},
        {"[MSG:'$H'|'$X' to unlock]", std::nullopt},
        {"", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        // The sentinel shows that a rejected line leaves the output setting untouched.
        SettingValue setting{-7, "untouched"};
        EXPECT_EQ(parseSettingLine(c.line, setting), c.expected.has_value());
        EXPECT_EQ(setting, c.expected.value_or(SettingValue{-7, "untouched"}));
    }
}

TEST(SettingsText, ParseSettingsTextTable) {
    const TextCase cases[] = {
        {"$100=80\n$0=10\n$1=25\n", {{0, "10"}, {1, "25"}, {100, "80"}}, ""},
        {"# header\r\n\r\n; note\r\n$1=25\r\n  $0=10 ;pulse\r\n", {{0, "10"}, {1, "25"}}, ""},
        {"$5=1", {{5, "1"}}, ""},
        {"# only\n\n; comments\n   \n", {}, "No GRBL settings found"},
        {"", {}, "No GRBL settings found"},
        {"# a\n$1=2\n$x=3\n$4=5\n", {}, "Invalid GRBL setting at line 3"},
        {"$1=2\n\n\nG0 X1\n", {}, "Invalid GRBL setting at line 4"},
        {"$1=\n", {}, "Invalid GRBL setting at line 1"},
        {"$1=2\n$01=3\n", {}, "Duplicate GRBL setting $1"},
        {"$130=200\n$130=200\n$x\n", {}, "Duplicate GRBL setting $130"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        // Stale starting values show that success replaces the list and clears the error, and
        // failure empties the list.
        std::vector<SettingValue> settings = {{42, "stale"}};
        std::string error = "stale";
        EXPECT_EQ(parseSettingsText(c.text, settings, error), c.error.empty());
        EXPECT_EQ(settings, c.expected);
        EXPECT_EQ(error, c.error);
    }
}

// Output is sorted by id, one "$id=value\n" per setting, with no header. An empty list gives an
// empty string.
TEST(SettingsText, FormatSortsAndWritesOnlySettingLines) {
    EXPECT_EQ(formatSettingsText({{100, "250.000"}, {0, "10"}, {1, "25"}}), "$0=10\n$1=25\n$100=250.000\n");
    EXPECT_EQ(formatSettingsText({}), "");
    EXPECT_EQ(formatSettingsText({{999, "a b"}}), "$999=a b\n");
}

// A value like "1 x" survives the round trip because its second word is not a comment. The parsed
// list comes back sorted by id.
TEST(SettingsText, FormatThenParseGivesTheSameList) {
    const std::vector<SettingValue> settings = {{132, "200.000"}, {0, "10"}, {32, "1 x"}, {1000, "-"}};
    std::vector<SettingValue> parsed;
    std::string error;
    ASSERT_TRUE(parseSettingsText(formatSettingsText(settings), parsed, error)) << error;
    EXPECT_EQ(parsed, (std::vector<SettingValue>{{0, "10"}, {32, "1 x"}, {132, "200.000"}, {1000, "-"}}));
}

// Unlike formatSettingsText, write lines keep the caller's order, and each carries its own "\n".
TEST(SettingsText, WriteLinesKeepListOrder) {
    EXPECT_EQ(settingWriteLines({{110, "5000"}, {4, "1"}}), (std::vector<std::string>{"$110=5000\n", "$4=1\n"}));
    EXPECT_TRUE(settingWriteLines({}).empty());
}

TEST(SettingsText, ConfigReadTextHasHeaderAndParsedDumpLinesInControllerOrder) {
    // The clock is pinned to UTC and tzset is rerun so the header's time text does not depend on
    // the machine.
    testsupport::ScopedEnv utc("TZ", std::string("UTC"));
    tzset();
    const std::vector<std::string> dump = {"$1=25", "[MSG:note]", "", "$0=10 (usec)", "$100=80.000"};
    // The header gives the time, port and baud rate, followed by one blank line. After it come
    // only the setting lines, in dump order with their comments cut: "[MSG:note]" and the empty
    // line vanish, and "(usec)" is removed. A dump with no setting line yields an empty string.
    EXPECT_EQ(buildConfigReadText(dump, "/dev/ttyUSB0", 115200, 1700000000),
              "# Brovane Control GRBL machine configuration\n"
              "# Exported: 2023-11-14 22:13:20\n"
              "# Port: /dev/ttyUSB0\n"
              "# Baudrate: 115200\n"
              "\n"
              "$1=25\n"
              "$0=10\n"
              "$100=80.000\n");
    EXPECT_EQ(buildConfigReadText({"[MSG:x]", "ok"}, "/dev/ttyUSB0", 115200, 1700000000), "");
    EXPECT_EQ(buildConfigReadText({}, "/dev/ttyUSB0", 115200, 1700000000), "");
}

// Edited entries are returned in edited order when their value differs byte for byte from the read
// value or their id was not read. "80" against "80.000" and "25 " against "25" count as changed,
// while the equal $0 is left out.
TEST(SettingsText, ChangedSettingsComparesByteForByte) {
    const std::vector<SettingValue> read = {{0, "10"}, {1, "25"}, {100, "80.000"}};
    const std::vector<SettingValue> edited = {{100, "80"}, {0, "10"}, {1, "25 "}, {999, "7"}};
    EXPECT_EQ(changedSettings(read, edited), (std::vector<SettingValue>{{100, "80"}, {1, "25 "}, {999, "7"}}));
    EXPECT_TRUE(changedSettings(read, read).empty());
}
