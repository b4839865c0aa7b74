// The keyboard shortcuts: the actions a key can do, their default keys, the conflict rule and the file.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "machine/key_chord.h"

// No action resets the controller: a soft reset stays a deliberate click.
enum class ShortcutAction {
    JogXMinus,
    JogXPlus,
    JogYPlus,
    JogYMinus,
    JogZPlus,
    JogZMinus,
    StepSmaller,
    StepLarger,
    SpeedSlower,
    SpeedFaster,
    FeedHoldResume,
    FeedOverrideMinus,
    FeedOverridePlus,
    FeedOverrideReset,
    ShowHelp,
    StopJob,
    Home,
    Unlock,
    Count
};

constexpr int kShortcutActionCount = static_cast<int>(ShortcutAction::Count);

struct ShortcutMap {
    std::array<KeyChord, kShortcutActionCount> keys{};

    const KeyChord& operator[](ShortcutAction action) const { return keys[static_cast<std::size_t>(action)]; }
    KeyChord& operator[](ShortcutAction action) { return keys[static_cast<std::size_t>(action)]; }
    bool operator==(const ShortcutMap& other) const { return keys == other.keys; }
    bool operator!=(const ShortcutMap& other) const { return !(*this == other); }
};

// Arrows jog X and Y, Page Up / Page Down jog Z, [ ] step, , . speed, Space feed hold and resume,
// - = 0 feed override, F1 the list of shortcuts, End stops the job, H homes and X unlocks (as the Home
// and Unlock buttons say).
ShortcutMap defaultShortcutMap();

// The name of the action in the file ("jog_x_minus") and its translation key ("shortcut.jog_x_minus").
const char* shortcutFileName(ShortcutAction action);
const char* shortcutTextKey(ShortcutAction action);

// The action other than `except` that already uses the chord; nullopt when none does (or it is unbound).
std::optional<ShortcutAction> shortcutConflict(const ShortcutMap& map, const KeyChord& chord,
                                               std::optional<ShortcutAction> except = std::nullopt);

// shortcuts.ini in the data folder.
std::string shortcutsPath();
// The file's keys over the defaults. An unreadable value or one that repeats an earlier key of the file is
// dropped (that action is unbound); an action the file leaves out keeps its default unless that key is taken.
ShortcutMap loadShortcutMap(const std::string& path);
bool saveShortcutMap(const std::string& path, const ShortcutMap& map);
