#include "ui/studio/hands_on_state.h"

#include "app/i18n.h"

HandsOnState& handsOnState() {
    static HandsOnState state;
    return state;
}

void changeShortcutMap(const ShortcutMap& map) {
    HandsOnState& state = handsOnState();
    if (map == state.shortcuts) return;
    state.shortcuts = map;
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
        state.macroWasDown.assign(state.macros.size(), false);
        state.macrosLoaded = true;
    }
}

std::string keyOwner(const ShortcutMap& map, const std::vector<Macro>& macros, const KeyChord& chord,
                     std::optional<ShortcutAction> exceptAction, int exceptMacro) {
    if (!chord.bound()) return {};
    if (const auto action = shortcutConflict(map, chord, exceptAction)) return tr(shortcutTextKey(*action));
    for (std::size_t i = 0; i < macros.size(); ++i) {
        if (static_cast<int>(i) != exceptMacro && macros[i].shortcut == chord) return macros[i].name;
    }
    return {};
}
