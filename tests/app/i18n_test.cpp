/*
 * Tests the translation lookup. tr returns a key's text in the selected language, or the key
 * itself when it is unknown, and setLanguage changes every later lookup. Values outside 0 to 4
 * fall back to Chinese, both for text and for names. formatMessage and formatNumberMessage put one
 * argument at the first matching placeholder, or append it when there is none.
 */
#include "app/i18n.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Switches language freely and puts English back afterwards, as the program starts in English.
class LanguageTest : public ::testing::Test {
protected:
    // TearDown runs even after a failed expectation, so a failing test cannot leave the next one
    // reading German or Japanese text.
    void TearDown() override { setLanguage(1); }
};

}  // namespace

TEST(Translation, UnknownKeyReturnsItself) {
    EXPECT_STREQ(tr("no.such_key"), "no.such_key");
    EXPECT_STREQ(tr(""), "");
    EXPECT_STREQ(tr("common.close "), "common.close ");  // keys match byte for byte
}

TEST_F(LanguageTest, SetLanguageSwitchesEveryLookup) {
    // Rows follow Language values 0 to 4, and each row gives the expected text for one short key
    // and one long sentence.
    const struct {
        Language language;
        const char* close;
        const char* jogSkipped;
    } cases[] = {
        {0, "关闭", "已跳过点动：机床必须空闲且指令缓冲区必须为空。"},
        {1, "Close", "Jog skipped: machine must be idle and command buffers must be clear."},
        {2, "Schließen", "Verfahren übersprungen: Maschine muss im Leerlauf und die Befehlspuffer müssen leer sein."},
        {3, "閉じる", "ジョグをスキップしました: 機械がアイドル状態で、コマンドバッファーが空である必要があります。"},
        {4, "Cerrar", "Jog omitido: la máquina debe estar inactiva y los búferes de comandos vacíos."},
    };
    for (const auto& c : cases) {
        setLanguage(c.language);
        EXPECT_EQ(getLanguage(), c.language);
        EXPECT_STREQ(tr("common.close"), c.close) << "language " << c.language;
        EXPECT_STREQ(tr("log.jog_skipped"), c.jogSkipped) << "language " << c.language;
        // Unknown keys come back unchanged in every language, not only in English.
        EXPECT_STREQ(tr("no.such_key"), "no.such_key") << "language " << c.language;
    }
}

TEST_F(LanguageTest, ValuesOutsideTheRangeShowChinese) {
    // -1 and 5 lie just outside 0 to 4, and 99 lies far outside.
    for (const Language language : {-1, 5, 99}) {
        setLanguage(language);
        EXPECT_STREQ(tr("common.close"), "关闭") << "language " << language;
        // The name falls back the same way as the text, so the language menu and the lookups
        // agree.
        EXPECT_STREQ(currentLanguageName(), "简体中文 (zh-CN)") << "language " << language;
    }
}

TEST(Languages, MenuPositionsAndNames) {
    EXPECT_EQ(languageCount(), 5);
    const char* const names[] = {"简体中文 (zh-CN)", "English (en-US)", "Deutsch (de-DE)", "日本語 (ja-JP)",
                                 "Español (es-419)"};
    for (int i = 0; i < languageCount(); ++i) {
        // languageAt maps a menu position to a Language, and for all five entries the position and
        // the value are equal.
        EXPECT_EQ(languageAt(i), i);
        EXPECT_STREQ(languageName(languageAt(i)), names[i]);
    }
    for (const int outside : {-1, 5, 1000}) {
        // Out-of-range positions and out-of-range values both map to the first entry, Chinese,
        // just as setLanguage does.
        EXPECT_EQ(languageAt(outside), 0) << outside;
        EXPECT_STREQ(languageName(outside), names[0]) << outside;
    }
}

TEST_F(LanguageTest, CurrentLanguageNameFollowsTheSelection) {
    setLanguage(3);
    EXPECT_STREQ(currentLanguageName(), "日本語 (ja-JP)");
    setLanguage(1);
    EXPECT_STREQ(currentLanguageName(), "English (en-US)");
}

TEST_F(LanguageTest, FormatMessagePutsTheArgumentAtTheFirstPlaceholder) {
    EXPECT_EQ(formatMessage("log.connection_failed", "port busy"), "Connection failed: port busy");
    // Only the first "%s" is replaced; a "%d" before it stays for the caller.
    EXPECT_EQ(formatMessage("log.stream_error_line", "error:20"),
              "Stream stopped on GRBL error at file line %d: error:20");
    // An argument that itself holds "%s" is inserted as it is.
    EXPECT_EQ(formatMessage("log.serial_lost", "%s"), "Serial connection lost: %s");
    // In German the key is looked up in the current language before the argument is inserted.
    setLanguage(2);
    EXPECT_EQ(formatMessage("log.open_file_failed", "a.nc"), "Datei konnte nicht geöffnet werden: a.nc");
}

TEST_F(LanguageTest, FormatNumberPutsTheNumberAtTheFirstNumberPlaceholder) {
    EXPECT_EQ(formatNumberMessage("diag.found_devices", 3), "Found 3 devices");
    // Only the first number placeholder is replaced: the later %s stays, and a key without %d,
    // like log.jog_cancel, gets the number appended with no space.
    EXPECT_EQ(formatNumberMessage("log.stream_error_line", -12), "Stream stopped on GRBL error at file line -12: %s");
    EXPECT_EQ(formatNumberMessage("log.jog_cancel", 7), "Jog cancel7");
    setLanguage(2);
    EXPECT_EQ(formatNumberMessage("diag.baud_waiting", 9600), "Baudrate 9600, warte auf Antwort...");
}

TEST_F(LanguageTest, FormatMessageAppendsWhenThereIsNoPlaceholder) {
    // With no placeholder the argument is appended as given, so callers supply their own spacing;
    // an empty argument leaves the text as it is, and an unknown key serves as the text.
    EXPECT_EQ(formatMessage("log.jog_cancel", " (X)"), "Jog cancel (X)");
    EXPECT_EQ(formatMessage("log.jog_cancel", ""), "Jog cancel");
    EXPECT_EQ(formatMessage("no.such_key", "!"), "no.such_key!");
    setLanguage(0);
    // The Chinese text for this key has no placeholder either, so the argument follows its full
    // stop.
    EXPECT_EQ(formatMessage("log.probe_completed", "1"), "Z 轴对刀完成。1");
}
