/*
 * Keeps one shared HandsOnState for the program and the calls that change it. Replacing the key
 * map or the macros updates the state and writes the matching file. loadHandsOnFiles reads each
 * file only while its flag is unset. keyOwner reports which shortcut or macro already holds a
 * chord.
 */
#include "ui/studio/hands_on_state.h"


HandsOnState& handsOnState() {
    static HandsOnState state;
    return state;
}

void changeShortcutMap(const ShortcutMap& map) {
    HandsOnState& state = handsOnState();
    // An unchanged map returns early, with no generation bump and no file write.
    if (map == state.shortcuts) return;
    state.shortcuts = map;
    // The bump makes shortcutsGeneration differ from generationSeen, the generation the keyboard
    // jog last ran with.
    ++state.shortcutsGeneration;
    saveShortcutMap(shortcutsPath(), map);
}

void changeMacros(const std::vector<Macro>& macros) {
    HandsOnState& state = handsOnState();
    state.macros = macros;
    state.macroWasDown.assign(macros.size(), true);  // a key still down from the editor does not run it
    saveMacros(macrosPath(), macros);
}

void loadHandsOnFiles() {
    HandsOnState& state = handsOnState();
    if (!state.loaded) {
        state.shortcuts = loadShortcutMap(shortcutsPath());
        state.loaded = true;
    }
    if (!state.macrosLoaded) {
        state.macros = loadMacros(macrosPath());
        // Macros read from the file start as not down.
        state.macroWasDown.assign(state.macros.size(), false);
        state.macrosLoaded = true;
    }
}

// An unbound chord has no owner. A shortcut is checked first, and when one holds the chord the
// macros are not looked at. Among macros, the last match by index wins.
KeyOwner keyOwner(const ShortcutMap& map, const std::vector<Macro>& macros, const KeyChord& chord,
                  std::optional<ShortcutAction> exceptAction, int exceptMacro) {
    KeyOwner owner;
    if (!chord.bound()) return owner;
    owner.action = shortcutConflict(map, chord, exceptAction);
    if (owner.action) return owner;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        if (static_cast<int>(i) != exceptMacro && macros[i].shortcut == chord) owner.macro = macros[i].name;
    }
    return owner;
}
