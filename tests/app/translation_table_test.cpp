/*
 * Checks the translation table as data: group order and row counts, key format, and non-empty
 * valid UTF-8 in all five language columns. It also checks the same printf conversions and line
 * breaks as English, and exact English wording for chosen keys. Further tests cover the glyph
 * codepoint list against every cell, the UTF-8 decoder's handling of malformed bytes, and a local
 * printf parser that the conversion test depends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/i18n.h"
#include "app/translation_glyphs.h"

namespace {

// Column order of each row's text array, used in failure messages; column 1, English, is the
// reference the other columns are compared with.
const char* const kColumnNames[5] = {"zh-CN", "en-US", "de-DE", "ja-JP", "es-419"};

// The printf conversions of a text in order, each written out whole ("%d", "%.2f", "%-5s", "%%").
// A "%" that does not start a complete conversion is returned as "<bad %...>" so it cannot match.
std::vector<std::string> printfConversions(std::string_view text) {
    std::vector<std::string> conversions;
    std::size_t i = 0;
    // Each pass starts at the next '%' and reads flags, width, precision and length modifier in
    // printf order before the conversion letter.
    while ((i = text.find('%', i)) != std::string_view::npos) {
        std::size_t end = i + 1;
        const auto skip = [&](std::string_view set) {
            while (end < text.size() && set.find(text[end]) != std::string_view::npos) ++end;
        };
        skip("-+ #0");
        skip("*0123456789");
        // A precision is a dot followed by digits or '*', as in %.1f or %.*f.
        if (end < text.size() && text[end] == '.') {
            ++end;
            skip("*0123456789");
        }
        skip("hlLqjzt");
        // '%' counts as a conversion letter, so %% is taken whole; because space is a flag, "50%
        // off" yields "% o" as an octal conversion.
        if (end < text.size() && std::string_view("diouxXeEfFgGaAcspn%").find(text[end]) != std::string_view::npos) {
            conversions.emplace_back(text.substr(i, end + 1 - i));
            i = end + 1;
        } else {
            // Scanning resumes at the character that stopped the parse, not after it, so a '%'
            // there still starts the next conversion; "100%" runs out of text and gives <bad %>.
            conversions.push_back("<bad " + std::string(text.substr(i, end - i)) + ">");
            i = end;
        }
    }
    return conversions;
}

std::vector<std::uint32_t> codepoints(std::string_view text) { return decodeUtf8(text); }

}  // namespace

TEST(PrintfConversions, ParsesFlagsWidthPrecisionAndPercent) {
    using List = std::vector<std::string>;
    const std::pair<const char*, List> cases[] = {
        {"plain text", {}},
        {"Feed: %d   Spindle: %d", {"%d", "%d"}},
        {"%.1f x %.1f mm", {"%.1f", "%.1f"}},
        {"%.1f%% (%d / %d)", {"%.1f", "%%", "%d", "%d"}},
        {"%-8s|%+05d|%#x|%*d|%.*f|%lu|%zu", {"%-8s", "%+05d", "%#x", "%*d", "%.*f", "%lu", "%zu"}},
        {"100%", {"<bad %>"}},
        {"50% off", {"% o"}},  // a lone percent sign before a letter is a conversion
        {"a % .", {"<bad % .>"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(printfConversions(text), expected) << text;
}

// A group is a run of consecutive keys sharing the text before the first dot, so a prefix that
// comes back later, such as log or diag, appears again as a new run.
TEST(TranslationTable, HasEveryGroupInOrderWithItsRowCount) {
    const std::pair<const char*, std::size_t> groups[] = {
        {"job", 2}, {"app", 1}, {"privacy", 23}, {"agreement", 8}, {"update", 9}, {"common", 11},
        {"panel", 13}, {"label", 27}, {"workflow", 7}, {"preflight", 7}, {"preparation", 9}, {"override", 7},
        {"mdi", 3}, {"button", 35}, {"config", 28}, {"laser", 2}, {"toggle", 2}, {"recent", 1}, {"table", 10},
        {"combo", 1}, {"tooltip", 18}, {"probe", 20}, {"minimal", 20}, {"dialog", 1}, {"studio", 1},
        {"diag", 28}, {"log", 62}, {"toolpath", 7}, {"file_dialog", 20}, {"resume", 14}, {"dry_run", 13},
        {"grbl_error", 37}, {"update", 1}, {"diag", 1}, {"log", 16}, {"device", 1}, {"network", 2},
        {"button", 1}, {"network", 3}, {"diag", 23}, {"shortcut", 26}, {"macro", 22}, {"gamepad", 1},
        {"log", 6}, {"table", 1}, {"resume", 2}, {"interrupt", 16}, {"tool_change", 49},
        {"toolpath", 1}, {"log", 7}, {"height_map", 41}, {"file", 2}, {"tooltip", 1}, {"app", 3},
        {"progress", 2}, {"height_map", 1}, {"shortcut", 4},
        {"corner_probe", 3}, {"centre_probe", 4}, {"probing", 33}, {"halt", 14}, {"compat", 30},
    };
    std::vector<std::pair<std::string, std::size_t>> runs;
    for (std::size_t i = 0; i < kTranslationRowCount; ++i) {
        const std::string key = kTranslationTable[i].key;
        // A key without a dot would form a group named by the whole key.
        const std::string prefix = key.substr(0, key.find('.'));
        if (runs.empty() || runs.back().first != prefix) runs.emplace_back(prefix, 0);
        ++runs.back().second;
    }
    // The runs cover every row, so matching them and the count of 764 together also require the
    // listed counts to sum to 764.
    ASSERT_EQ(runs.size(), std::size(groups));
    for (std::size_t g = 0; g < runs.size(); ++g) {
        EXPECT_EQ(runs[g].first, groups[g].first) << "group " << g;
        EXPECT_EQ(runs[g].second, groups[g].second) << groups[g].first;
    }
    EXPECT_EQ(kTranslationRowCount, 764u);
    EXPECT_STREQ(kTranslationTable[0].key, "job.completed_title");
    EXPECT_STREQ(kTranslationTable[kTranslationRowCount - 1].key, "compat.kind_arc_not");
}

TEST(TranslationTable, KeysAreUniqueDottedLowerCase) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < kTranslationRowCount; ++i) {
        const std::string key = kTranslationTable[i].key;
        EXPECT_TRUE(seen.insert(key).second) << "duplicate " << key;
        const std::size_t dot = key.find('.');
        // The key must hold exactly one dot, neither first nor last: job.completed_title passes,
        // while .x, x. and a.b.c fail.
        EXPECT_TRUE(dot != std::string::npos && dot > 0 && dot + 1 < key.size() && key.find('.', dot + 1) == std::string::npos)
            << key;
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_."), std::string::npos) << key;
    }
    // 764 distinct keys equal the row count, so no key repeats.
    EXPECT_EQ(seen.size(), 764u);
}

TEST(TranslationTable, EveryCellIsNonEmptyValidUtf8) {
    for (std::size_t i = 0; i < kTranslationRowCount; ++i) {
        const TranslationRow& row = kTranslationTable[i];
        for (int column = 0; column < 5; ++column) {
            const char* text = row.text[column];
            // ASSERT stops the test at a null cell before strlen and the decoder would read it.
            ASSERT_NE(text, nullptr) << row.key << " " << kColumnNames[column];
            EXPECT_GT(std::strlen(text), 0u) << row.key << " " << kColumnNames[column];
            const auto decoded = codepoints(text);
            // The decoder writes U+FFFD for each malformed byte, so any such codepoint marks
            // invalid UTF-8; a cell that holds U+FFFD on purpose would fail as well.
            EXPECT_EQ(std::count(decoded.begin(), decoded.end(), 0xFFFDu), 0) << row.key << " " << kColumnNames[column];
        }
    }
}

TEST(TranslationTable, EveryLanguageHasTheSameConversionsInTheSameOrder) {
    for (std::size_t i = 0; i < kTranslationRowCount; ++i) {
        const TranslationRow& row = kTranslationTable[i];
        // Each whole list is compared, so every language needs the same conversions in the same
        // order, including matching <bad ...> entries for any unmatched '%' in English.
        const auto english = printfConversions(row.text[1]);
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(printfConversions(row.text[column]), english) << row.key << " " << kColumnNames[column];
        }
    }
}

TEST(TranslationTable, EnglishTextsAreTheDocumentedWording) {
    const std::pair<const char*, const char*> quoted[] = {
        {"job.completed_title", "Job completed"},
        {"job.actual_duration", "Actual duration"},
        {"app.language_label", "Language"},
        {"common.ok", "Done"},
        {"common.no_ports", "No ports found"},
        {"common.not_selected", "Not selected"},
        {"dialog.serial_diagnosis", "Serial Diagnosis"},
        {"log.connection_failed", "Connection failed: %s"},
        {"log.serial_close_unknown", "Serial close failed: unknown error."},
        {"log.serial_no_longer_open", "serial port is no longer open"},
        {"log.serial_io_unknown", "unknown exception in serial I/O thread"},
        {"log.jog_cancel", "Jog cancel"},
        {"log.jog_skipped", "Jog skipped: machine must be idle and command buffers must be clear."},
        {"log.home_skipped", "Home skipped: machine must be Idle/Alarm with no pending commands."},
        {"log.mdi_skipped", "MDI skipped: machine is busy or command buffers are not clear."},
        {"log.laser_control_skipped",
         "Laser control skipped: machine must be connected and idle with clear command buffers."},
        {"log.override_unsupported",
         "Override command blocked: corresponding GRBL 1.1 realtime override support is not confirmed."},
        {"log.config_export_reset", "Configuration read was interrupted by controller reset."},
        {"log.frame_skipped",
         "Frame skipped: machine must be idle, loaded bounds must exist, and command buffers must be clear."},
        {"log.start_stream_error", "Cannot start: stream is in error state. Stop/reset or reload G-code first."},
        {"log.start_not_idle", "Cannot start: machine is %s, not Idle."},
        {"log.resume_not_hold", "Cannot resume: machine is not in Hold/Door state."},
        {"log.rx_underflow", "Protocol warning: RX byte counter underflow, reset to 0."},
        {"log.stream_error_line", "Stream stopped on GRBL error at file line %d: %s"},
        {"log.response_without_command", "Protocol warning: response without pending command: %s"},
        {"log.auto_paused_alarm", "Auto-paused: Machine is in ALARM state."},
        {"log.probe_stopped", "Z probing stopped with %s"},
        {"log.probe_completed", "Z probing completed."},
        {"privacy.summary_intro",
         "Before continuing, please review and accept the Brovane Control User Agreement and Privacy Notice."},
        {"privacy.exclude_identity",
         "User name, computer name, MAC address, disk serial number, local IP, or persistent device ID"},
        {"agreement.license",
         "Use the software only lawfully and in accordance with the machine manufacturer's instructions."},
        {"label.size_compact", "Size: "},
        {"label.feed", "Feed (F): %d"},
        {"label.rx_buffer", "RX buffer: %d / %d"},
        {"override.spindle_pwm_unsupported", "Variable spindle/PWM is not enabled, so spindle override is unavailable."},
        {"button.zero_all_short", "All 0"},
        {"button.config_reading", "Reading..."},
        {"table.mpos", "Machine (MPos)"},
        {"tooltip.website", "Visit the Brovane website"},
        {"minimal.feed_spindle", "Feed: %d   Spindle: %d"},
        {"minimal.size", "Size: %.1f x %.1f mm"},
        {"studio.subtitle", "Machining Task / New Task"},
        {"toolpath.vertices", "Vertices"},
    };
    // The expected texts are English, so the test relies on language 1 selecting them, as column 1
    // does in kColumnNames.
    setLanguage(1);
    for (const auto& [key, english] : quoted) EXPECT_STREQ(tr(key), english) << key;
}

TEST(TranslationTable, MultiLineTextsKeepTheirLineCountInEveryLanguage) {
    for (const char* key : {"diag.summary_port_in_use", "diag.summary_connected_no_response",
                            "diag.summary_only_system_ports", "diag.summary_no_permission",
                            "file_dialog.overwrite_question"}) {
        const TranslationRow* row = nullptr;
        // A linear search over all rows; keys are unique, so at most one row matches.
        for (std::size_t i = 0; i < kTranslationRowCount; ++i) {
            if (std::strcmp(kTranslationTable[i].key, key) == 0) row = &kTranslationTable[i];
        }
        ASSERT_NE(row, nullptr) << key;
        // Line count here means the number of '\n' characters; English must have at least one, and
        // every column must equal it.
        const auto lines = [](const char* text) { return std::count(text, text + std::strlen(text), '\n'); };
        EXPECT_GT(lines(row->text[1]), 0) << key;
        for (int column = 0; column < 5; ++column) EXPECT_EQ(lines(row->text[column]), lines(row->text[1])) << key;
    }
}

TEST(TranslationGlyphs, CodepointsAreSortedUniqueAndCoverTheTable) {
    const std::vector<std::uint32_t> list = codepointsOfTranslations();
    ASSERT_FALSE(list.empty());
    // greater_equal finds the first neighbouring pair that does not rise, so end() means strictly
    // increasing, which binary_search below needs.
    EXPECT_TRUE(std::adjacent_find(list.begin(), list.end(), std::greater_equal<>()) == list.end())
        << "not strictly increasing";
    const auto has = [&](std::uint32_t codepoint) { return std::binary_search(list.begin(), list.end(), codepoint); };
    EXPECT_TRUE(has(0x8FDB));  // 进
    EXPECT_TRUE(has(0x00FC));  // ü
    EXPECT_TRUE(has(0x30B8));  // ジ
    EXPECT_TRUE(has(0x00F1));  // ñ
    EXPECT_TRUE(has('%'));
    EXPECT_FALSE(has(0xFFFD));
    for (std::size_t i = 0; i < kTranslationRowCount; ++i) {
        // text is the row's five-column array, so the codepoints of every language must be in the
        // list.
        for (const char* text : kTranslationTable[i].text) {
            for (const std::uint32_t codepoint : codepoints(text)) {
                ASSERT_TRUE(has(codepoint)) << kTranslationTable[i].key << " U+" << std::hex << codepoint;
            }
        }
    }
}

TEST(TranslationGlyphs, DecoderReplacesEachMalformedByte) {
    using List = std::vector<std::uint32_t>;
    // A malformed sequence yields one U+FFFD per byte and never swallows what follows. The
    // overlong slash gives two, a value above U+10FFFF gives four, and the 'x' after a cut-off
    // sequence survives.
    const std::pair<std::string, List> cases[] = {
        {"", {}},
        {"A\xC3\xBC", {'A', 0xFC}},
        {"\xE8\xBF\x9B", {0x8FDB}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\x80z", {0xFFFD, 'z'}},                             // stray continuation byte
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                       // overlong "/"
        {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},           // overlong three-byte form
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},           // UTF-16 surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // above U+10FFFF
        {"\xE8\xBF", {0xFFFD, 0xFFFD}},                       // cut off at the end
        {"\xE8\xBFx", {0xFFFD, 0xFFFD, 'x'}},                 // cut off inside
        {"\xFF\xFE", {0xFFFD, 0xFFFD}},                       // bytes never used in UTF-8
        {std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const auto& [text, expected] : cases) {
        // The message gives the byte count rather than the bytes, which may not print.
        EXPECT_EQ(decodeUtf8(text), expected) << "case of " << text.size() << " bytes";
    }
}
