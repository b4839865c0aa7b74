// The Studio screen's values for working the machine by hand: the key map, the keyboard jog, the
// shortcut help and the dialogs it asks for.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "machine/gamepad_jog.h"
#include "machine/keyboard_jog.h"
#include "machine/macro.h"
#include "machine/shortcut_map.h"

struct HandsOnState {
    bool loaded = false;  // the key map was read from its file
    ShortcutMap shortcuts = defaultShortcutMap();
    int shortcutsGeneration = 0;  // counts changes of the key map
    int generationSeen = 0;       // the generation the keyboard jog last ran with
    KeyboardJog keyboardJog;
    bool windowFocused = true;  // the window has the keyboard (set from the window system's focus events)
    bool keysAllowed = false;   // shortcuts acted in the last frame
    std::array<bool, kShortcutActionCount> wasDown{};  // per action: its keys were down in the last frame

    bool helpShown = false;                 // the shortcut list over the screen (F1)
    bool shortcutsDialogRequested = false;  // the shortcuts dialog opens in the next frame

    // The game controller: where its state comes from (the window system's gamepads in the program, a
    // scripted pad in tests; none: no pad), what it showed last and its jog.
    std::function<GamepadState()> gamepadSource;
    GamepadState gamepad;
    GamepadJog gamepadJog;

    bool macrosLoaded = false;
    std::vector<Macro> macros;
    std::vector<bool> macroWasDown;  // per macro: its shortcut was down in the last frame
    int macroEditorIndex = -1;       // the macro the editor opens with; -1 for a new one
    bool macroEditorRequested = false;
    // The macro being sent: its filled lines go out one at a time, each once the controller is ready
    // again, so the console shows each with its answer.
    std::string runningMacro;
    std::vector<std::string> pendingMacroLines;
    int macroConsoleMark = 0;    // console entries before the last line was sent
    int macroJobMark = 0;        // the job's sent line count when the macro started
    std::string macroMessage;    // why the last macro was refused or stopped
};

HandsOnState& handsOnState();
// Replaces the key map: stored in its file, and any keyboard jog stops.
void changeShortcutMap(const ShortcutMap& map);
// Replaces the macros and stores them in their file.
void changeMacros(const std::vector<Macro>& macros);
// Reads the key map and the macros from their files once.
void loadHandsOnFiles();
// Who holds a key already: a shortcut or a macro (by name). `exceptAction` and `exceptMacro` leave out
// the entry being edited.
struct KeyOwner {
    std::optional<ShortcutAction> action;
    std::string macro;
    bool taken() const { return action.has_value() || !macro.empty(); }
};
KeyOwner keyOwner(const ShortcutMap& map, const std::vector<Macro>& macros, const KeyChord& chord,
                  std::optional<ShortcutAction> exceptAction, int exceptMacro);
