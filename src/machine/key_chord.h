// Keyboard keys and modifier combinations as the shortcuts name them, with their names in files and on screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Key codes: the window system's (GLFW) numbering, so the interface can look keys up directly.
namespace keycode {
constexpr int Space = 32, Apostrophe = 39, Comma = 44, Minus = 45, Period = 46, Slash = 47;
constexpr int Digit0 = 48, Semicolon = 59, Equal = 61, A = 65, LeftBracket = 91, Backslash = 92;
constexpr int RightBracket = 93, Grave = 96;
constexpr int Escape = 256, Enter = 257, Tab = 258, Backspace = 259, Insert = 260, Delete = 261;
constexpr int Right = 262, Left = 263, Down = 264, Up = 265, PageUp = 266, PageDown = 267, Home = 268, End = 269;
constexpr int F1 = 290;  // F1 ... F12 follow
constexpr int Keypad0 = 320, KeypadDecimal = 330, KeypadDivide = 331, KeypadMultiply = 332;
constexpr int KeypadSubtract = 333, KeypadAdd = 334, KeypadEnter = 335;
constexpr int Last = 348;
}  // namespace keycode

// Modifier bits, the window system's numbering.
namespace keymod {
constexpr int Shift = 1, Ctrl = 2, Alt = 4;
constexpr int All = Shift | Ctrl | Alt;
}  // namespace keymod

struct KeyChord {
    int key = 0;   // 0: no key (the action is unbound)
    int mods = 0;  // keymod bits

    bool bound() const { return key != 0; }
    bool operator==(const KeyChord& other) const { return key == other.key && mods == other.mods; }
    bool operator!=(const KeyChord& other) const { return !(*this == other); }
};

// Every key a shortcut may use, in the order a list shows them. Escape is not among them: it closes dialogs.
const std::vector<int>& bindableKeys();
// The key's name ("Left", "Page Up", "F1", "A", "Keypad +"), or empty for a key that cannot be bound.
std::string keyName(int key);
// "Ctrl+Shift+Page Up"; empty for an unbound chord.
std::string keyChordText(const KeyChord& chord);
// Reads what keyChordText writes; an empty text is the unbound chord; nullopt for anything else.
std::optional<KeyChord> parseKeyChord(const std::string& text);
