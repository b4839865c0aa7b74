// Key names, the default key map, the conflict rule and the shortcuts file.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/shortcut_map.h"
#include "support/scoped_env.h"

namespace {

// Every bindable key, bare and with three modifier sets up to all of them, must turn into
// non-empty text and parse back to the same chord, so the naming and the parsing cannot drift
// apart.
TEST(KeyChord, TextAndBackForEveryBindableKeyWithModifiers) {
    for (int key : bindableKeys()) {
        for (int mods : {0, keymod::Ctrl, keymod::Shift | keymod::Alt, keymod::All}) {
            const KeyChord chord{key, mods};
            const std::string text = keyChordText(chord);
            ASSERT_FALSE(text.empty()) << key;
            EXPECT_EQ(parseKeyChord(text), chord) << text;
        }
    }
    // Modifiers come out in the order Ctrl, Shift and the key name may hold a space, as "Page Up"
    // does.
    EXPECT_EQ(keyChordText({keycode::PageUp, keymod::Ctrl | keymod::Shift}), "Ctrl+Shift+Page Up");
    // The final plus belongs to the key name "Keypad +" and is not read as one more separator.
    EXPECT_EQ(parseKeyChord("Alt+Keypad +"), (KeyChord{keycode::KeypadAdd, keymod::Alt}));
    // An empty text parses to an unbound chord, not to a failure.
    EXPECT_EQ(parseKeyChord(""), KeyChord{}) << "empty: unbound";
    // Refused: Escape with or without a modifier, a dangling or repeated modifier, an unknown
    // modifier, a lowercase key name and F13.
    for (const char* bad : {"Escape", "Ctrl+", "Ctrl+Ctrl+A", "Hyper+A", "left", "F13", "Ctrl+Escape"})
        EXPECT_FALSE(parseKeyChord(bad).has_value()) << bad;
}

TEST(ShortcutMap, DefaultsAreDistinct) {
    const ShortcutMap map = defaultShortcutMap();
    EXPECT_EQ(map[ShortcutAction::JogXMinus], (KeyChord{keycode::Left, 0}));
    EXPECT_EQ(map[ShortcutAction::JogZPlus], (KeyChord{keycode::PageUp, 0}));
    EXPECT_EQ(map[ShortcutAction::ShowHelp], (KeyChord{keycode::F1, 0}));
    // Each action up to kShortcutActionCount is bound, and its chord conflicts with nothing once
    // that action itself is passed as the one to leave out.
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const auto action = static_cast<ShortcutAction>(i);
        EXPECT_TRUE(map[action].bound()) << shortcutFileName(action);
        EXPECT_FALSE(shortcutConflict(map, map[action], action)) << shortcutFileName(action);
    }
    // Without an action to leave out, the conflict names the action holding the chord.
    EXPECT_EQ(shortcutConflict(map, {keycode::Left, 0}), ShortcutAction::JogXMinus);
    EXPECT_FALSE(shortcutConflict(map, {keycode::Left, keymod::Ctrl})) << "another modifier is another key";
    EXPECT_FALSE(shortcutConflict(map, {})) << "unbound never conflicts";
}

TEST(ShortcutMap, FileRoundTripAndHandEditedFiles) {
    testsupport::TempDir dir;
    const std::string path = dir.file("shortcuts.ini");
    EXPECT_EQ(loadShortcutMap(path), defaultShortcutMap()) << "no file: defaults";

    // The changes cover a rebind, a cleared binding and a modified keypad key, so the round trip
    // must keep unbound entries as well as chords.
    ShortcutMap changed = defaultShortcutMap();
    changed[ShortcutAction::JogXMinus] = {keycode::A, 0};
    changed[ShortcutAction::FeedHoldResume] = {};
    changed[ShortcutAction::StepLarger] = {keycode::KeypadAdd, keymod::Ctrl};
    ASSERT_TRUE(saveShortcutMap(path, changed));
    EXPECT_EQ(loadShortcutMap(path), changed);

    // Left is given to jog_y_plus by hand; jog_x_minus is missing, so its default (Left) is taken and it
    // stays unbound. A repeated key and an unreadable one leave their actions unbound.
    std::ofstream(path) << "jog_y_plus=Left\njog_y_minus=Left\njog_z_plus=Banana\nunknown_action=F5\nfeed_hold_resume=\n";
    const ShortcutMap loaded = loadShortcutMap(path);
    EXPECT_EQ(loaded[ShortcutAction::JogYPlus], (KeyChord{keycode::Left, 0}));
    EXPECT_FALSE(loaded[ShortcutAction::JogYMinus].bound());
    EXPECT_FALSE(loaded[ShortcutAction::JogXMinus].bound());
    EXPECT_FALSE(loaded[ShortcutAction::JogZPlus].bound());
    EXPECT_FALSE(loaded[ShortcutAction::FeedHoldResume].bound());
    // An action the file does not name, whose default nobody else took, keeps that default; the
    // unknown action name is passed over.
    EXPECT_EQ(loaded[ShortcutAction::JogXPlus], (KeyChord{keycode::Right, 0}));
}

}  // namespace
