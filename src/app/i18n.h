// Translation lookup: every visible text by dotted key, in one of five languages.
#pragma once

#include <cstddef>
#include <string>

using Language = int;  // 0 Simplified Chinese, 1 English, 2 German, 3 Japanese, 4 Spanish (Latin America)

struct TranslationRow {
    const char* key;
    const char* text[5];  // zh-CN, en-US, de-DE, ja-JP, es-419
};

extern const TranslationRow kTranslationTable[];
extern const std::size_t kTranslationRowCount;

// Text of `key` in the current language; a key missing from the table returns itself.
const char* tr(const char* key);

int languageCount();
Language languageAt(int index);
const char* languageName(Language language);
const char* currentLanguageName();
Language getLanguage();
void setLanguage(Language language);

// Translated text with `argument` put in place of the first "%s", or appended when there is none.
std::string formatMessage(const char* key, const std::string& argument);

// Translated text with the number in decimal put in place of the first "%d", or appended when there is none.
std::string formatNumberMessage(const char* key, long number);
