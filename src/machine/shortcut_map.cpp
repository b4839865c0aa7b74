/*
 * Maps each ShortcutAction to a key chord. A table holds each action's file key, text key and
 * default chord, indexed by the action's enum value. loadShortcutMap reads shortcuts.ini in two
 * passes: actions named in the file get their chord or stay unbound, then actions absent from the
 * file get their default only if no action holds it yet. saveShortcutMap writes every action,
 * bound or not, and shortcutConflict is the duplicate test that loading uses too.
 */
#include "machine/shortcut_map.h"

#include "app/data_directory.h"
#include "app/key_value_file.h"

namespace {

struct ActionInfo {
    const char* fileName;
    const char* textKey;
    KeyChord defaultKey;
};

// The entries must follow the ShortcutAction order, because info() indexes the table by the enum
// value.
const ActionInfo kActions[kShortcutActionCount] = {
    {"jog_x_minus", "shortcut.jog_x_minus", {keycode::Left, 0}},
    {"jog_x_plus", "shortcut.jog_x_plus", {keycode::Right, 0}},
    {"jog_y_plus", "shortcut.jog_y_plus", {keycode::Up, 0}},
    {"jog_y_minus", "shortcut.jog_y_minus", {keycode::Down, 0}},
    {"jog_z_plus", "shortcut.jog_z_plus", {keycode::PageUp, 0}},
    {"jog_z_minus", "shortcut.jog_z_minus", {keycode::PageDown, 0}},
    {"step_smaller", "shortcut.step_smaller", {keycode::LeftBracket, 0}},
    {"step_larger", "shortcut.step_larger", {keycode::RightBracket, 0}},
    {"speed_slower", "shortcut.speed_slower", {keycode::Comma, 0}},
    {"speed_faster", "shortcut.speed_faster", {keycode::Period, 0}},
    {"feed_hold_resume", "shortcut.feed_hold_resume", {keycode::Space, 0}},
    {"feed_override_minus", "shortcut.feed_override_minus", {keycode::Minus, 0}},
    {"feed_override_plus", "shortcut.feed_override_plus", {keycode::Equal, 0}},
    {"feed_override_reset", "shortcut.feed_override_reset", {keycode::Digit0, 0}},
    {"show_help", "shortcut.show_help", {keycode::F1, 0}},
    {"stop_job", "shortcut.stop_job", {keycode::End, 0}},
    {"home", "shortcut.home", {keycode::A + ('H' - 'A'), 0}},
    {"unlock", "shortcut.unlock", {keycode::A + ('X' - 'A'), 0}},
};

const ActionInfo& info(ShortcutAction action) { return kActions[static_cast<int>(action)]; }

}  // namespace

ShortcutMap defaultShortcutMap() {
    ShortcutMap map;
    for (int i = 0; i < kShortcutActionCount; ++i) map.keys[static_cast<std::size_t>(i)] = kActions[i].defaultKey;
    return map;
}

const char* shortcutFileName(ShortcutAction action) { return info(action).fileName; }
const char* shortcutTextKey(ShortcutAction action) { return info(action).textKey; }

std::optional<ShortcutAction> shortcutConflict(const ShortcutMap& map, const KeyChord& chord,
                                               std::optional<ShortcutAction> except) {
    // An unbound chord never conflicts, so any number of actions may be unbound.
    if (!chord.bound()) return std::nullopt;
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const auto action = static_cast<ShortcutAction>(i);
        // The action being edited is passed as `except` so that keeping its own chord is not a
        // conflict; nullopt matches no action.
        if (action != except && map[action] == chord) return action;
    }
    return std::nullopt;
}

std::string shortcutsPath() { return dataDirectoryOrWorking() + "/shortcuts.ini"; }

ShortcutMap loadShortcutMap(const std::string& path) {
    const auto entries = readKeyValueFile(path);
    const ShortcutMap defaults = defaultShortcutMap();
    // Starting unbound rather than from the defaults keeps a default from blocking a chord given
    // in the file.
    ShortcutMap map;  // every action unbound
    std::array<bool, kShortcutActionCount> inFile{};
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const auto found = entries.find(kActions[i].fileName);
        if (found == entries.end()) continue;
        inFile[static_cast<std::size_t>(i)] = true;
        const std::optional<KeyChord> chord = parseKeyChord(found->second);
        // Two file entries with the same chord leave it on the earlier action in table order, and
        // the later one unbound. A value that does not parse also stays unbound but still counts
        // as present in the file.
        if (chord && !shortcutConflict(map, *chord)) map.keys[static_cast<std::size_t>(i)] = *chord;
    }
    // Defaults come after every file chord, so if the file gives Space to stop_job and omits
    // feed_hold_resume, feed_hold_resume stays unbound.
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const KeyChord& fallback = defaults.keys[static_cast<std::size_t>(i)];
        if (!inFile[static_cast<std::size_t>(i)] && !shortcutConflict(map, fallback))
            map.keys[static_cast<std::size_t>(i)] = fallback;
    }
    return map;
}

bool saveShortcutMap(const std::string& path, const ShortcutMap& map) {
    KeyValueEntries entries;
    for (int i = 0; i < kShortcutActionCount; ++i)
        entries.emplace_back(kActions[i].fileName, keyChordText(map.keys[static_cast<std::size_t>(i)]));
    // Returns writeKeyValueFile's result.
    return writeKeyValueFile(path, entries);
}
