/*
 * Translates dotted keys through a lazily built hash index into the static translation table. The
 * column is chosen from an atomic current language. The format helpers build on tr to splice in
 * one argument.
 */
#include "app/i18n.h"

#include <atomic>
#include <string_view>
#include <unordered_map>

namespace {

// Starts in English (index 1). It is read and written with relaxed ordering, since only the value
// itself is shared between threads.
std::atomic<Language> currentLanguage{1};

const char* const kLanguageNames[5] = {
    "简体中文 (zh-CN)", "English (en-US)", "Deutsch (de-DE)", "日本語 (ja-JP)", "Español (es-419)",
};

// Built on first use and never destroyed: the client's worker thread writes translated console lines
// until the client, a static object, is destroyed at exit, possibly after this index would have been.
const std::unordered_map<std::string_view, const TranslationRow*>& rowIndex() {
    // The static's initialisation runs this lambda once, even when first calls come from several
    // threads at the same time.
    static const auto* index = [] {
        auto* map = new std::unordered_map<std::string_view, const TranslationRow*>();
        map->reserve(kTranslationRowCount);
        for (std::size_t i = 0; i < kTranslationRowCount; ++i) {
            // The keys are views of the table's own strings, which stay valid for the whole
            // program.
            map->emplace(kTranslationTable[i].key, &kTranslationTable[i]);  // first row of a key wins
        }
        return map;
    }();
    return *index;
}

}  // namespace

const char* tr(const char* key) {
    if (key == nullptr) return "";
    const auto& index = rowIndex();
    const auto found = index.find(key);
    // The key itself is returned, so an untranslated text still shows something readable.
    if (found == index.end()) return key;
    const Language language = currentLanguage.load(std::memory_order_relaxed);
    // Out-of-range languages fall back to column 0, Simplified Chinese; for example, language 7
    // reads text[0].
    const int column = (language >= 1 && language <= 4) ? language : 0;
    return found->second->text[column];
}

int languageCount() { return 5; }

// An index outside 0 to 4 gives language 0; for example, 5 maps to Simplified Chinese.
Language languageAt(int index) { return (index >= 0 && index < 5) ? index : 0; }

const char* languageName(Language language) {
    return (language >= 1 && language <= 4) ? kLanguageNames[language] : kLanguageNames[0];
}

const char* currentLanguageName() { return languageName(getLanguage()); }

Language getLanguage() { return currentLanguage.load(std::memory_order_relaxed); }

void setLanguage(Language language) { currentLanguage.store(language, std::memory_order_relaxed); }

std::string formatNumberMessage(const char* key, long number) {
    std::string text = tr(key);
    const std::size_t at = text.find("%d");
    // Only the first "%d" is replaced. A text "Lines: " with 12 has none, so it becomes "Lines:
    // 12".
    if (at == std::string::npos) return text + std::to_string(number);
    text.replace(at, 2, std::to_string(number));
    return text;
}

std::string formatMessage(const char* key, const std::string& argument) {
    std::string text = tr(key);
    const std::size_t at = text.find("%s");
    if (at == std::string::npos) return text + argument;
    text.replace(at, 2, argument);
    return text;
}
