/*
 * Builds one table of bindable keys with their display names, once, on first use. bindableKeys,
 * keyName and keyChordText all read that table. parseKeyChord reverses keyChordText: it strips
 * modifier prefixes, then looks up what remains by name.
 */
#include "machine/key_chord.h"

#include <utility>

namespace {

struct NamedKey {
    int key;
    std::string name;
};

std::vector<NamedKey> makeKeyNames() {
    std::vector<NamedKey> keys = {
        {keycode::Left, "Left"},         {keycode::Right, "Right"},      {keycode::Up, "Up"},
        {keycode::Down, "Down"},         {keycode::PageUp, "Page Up"},   {keycode::PageDown, "Page Down"},
        {keycode::Home, "Home"},         {keycode::End, "End"},          {keycode::Insert, "Insert"},
        {keycode::Delete, "Delete"},     {keycode::Space, "Space"},      {keycode::Backspace, "Backspace"},
        {keycode::Enter, "Enter"},       {keycode::Tab, "Tab"},
    };
    // Relies on F1 to F12 having consecutive codes; A to Z, digits and keypad digits are built the
    // same way below. Escape is never added.
    for (int i = 0; i < 12; ++i) keys.push_back({keycode::F1 + i, "F" + std::to_string(i + 1)});
    for (int i = 0; i < 26; ++i) keys.push_back({keycode::A + i, std::string(1, static_cast<char>('A' + i))});
    for (int i = 0; i < 10; ++i) keys.push_back({keycode::Digit0 + i, std::string(1, static_cast<char>('0' + i))});
    const std::pair<int, const char*> punctuation[] = {
        {keycode::Minus, "-"},     {keycode::Equal, "="},        {keycode::LeftBracket, "["},
        {keycode::RightBracket, "]"}, {keycode::Comma, ","},     {keycode::Period, "."},
        {keycode::Slash, "/"},     {keycode::Semicolon, ";"},    {keycode::Apostrophe, "'"},
        {keycode::Backslash, "\\"}, {keycode::Grave, "`"}};
    for (const auto& [key, name] : punctuation) keys.push_back({key, name});
    for (int i = 0; i < 10; ++i) keys.push_back({keycode::Keypad0 + i, "Keypad " + std::to_string(i)});
    const std::pair<int, const char*> keypad[] = {
        {keycode::KeypadDecimal, "Keypad ."}, {keycode::KeypadDivide, "Keypad /"}, {keycode::KeypadMultiply, "Keypad *"},
        {keycode::KeypadSubtract, "Keypad -"}, {keycode::KeypadAdd, "Keypad +"}, {keycode::KeypadEnter, "Keypad Enter"}};
    for (const auto& [key, name] : keypad) keys.push_back({key, name});
    return keys;
}

const std::vector<NamedKey>& keyNames() {
    // A function-local static: it is built on the first call only, and C++11 makes that
    // initialisation thread-safe.
    static const std::vector<NamedKey> names = makeKeyNames();
    return names;
}

// This order fixes the written prefix order: mods Shift|Ctrl (3) are written "Ctrl+Shift+".
const std::pair<int, const char*> kModifierNames[] = {{keymod::Ctrl, "Ctrl+"}, {keymod::Shift, "Shift+"}, {keymod::Alt, "Alt+"}};

}  // namespace

const std::vector<int>& bindableKeys() {
    static const std::vector<int> keys = [] {
        std::vector<int> list;
        for (const NamedKey& named : keyNames()) list.push_back(named.key);
        return list;
    }();
    return keys;
}

std::string keyName(int key) {
    for (const NamedKey& named : keyNames()) {
        if (named.key == key) return named.name;
    }
    // A key missing from the table gets an empty name.
    return {};
}

std::string keyChordText(const KeyChord& chord) {
    const std::string name = keyName(chord.key);
    // A chord whose key has no name gives empty text, whatever its modifiers.
    if (name.empty()) return {};
    std::string text;
    for (const auto& [bit, prefix] : kModifierNames) {
        if ((chord.mods & bit) != 0) text += prefix;
    }
    return text + name;
}

std::optional<KeyChord> parseKeyChord(const std::string& text) {
    // Empty text gives the default chord, key 0, which is unbound.
    if (text.empty()) return KeyChord{};
    KeyChord chord;
    std::string rest = text;
    // Passes repeat until one strips nothing, so prefixes in any order parse: "Shift+Ctrl+A" gives
    // mods 3 and key A.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [bit, prefix] : kModifierNames) {
            const std::string p = prefix;
            // "Keypad +" and a lone "+" never start with a modifier name, so a prefix is always a modifier.
            if (rest.size() > p.size() && rest.compare(0, p.size(), p) == 0 && (chord.mods & bit) == 0) {
                chord.mods |= bit;
                rest.erase(0, p.size());
                found = true;
            }
        }
    }
    for (const NamedKey& named : keyNames()) {
        if (named.name == rest) {
            chord.key = named.key;
            return chord;
        }
    }
    return std::nullopt;
}
