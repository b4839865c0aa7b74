// The Studio screen's keyboard: shortcuts, the keyboard jog, the shortcut help and the shortcuts dialog.
#pragma once

#include <string>

#include "machine/shortcut_map.h"

// At the start of each Studio frame: reads the keys and acts (jogs, presets, feed hold, overrides, help).
void handleStudioShortcuts();
// From the window's key callback, between frames: a released jog key cancels a moving jog at once.
void cancelKeyboardJogOnRelease(int key);
// After the frame's dialogs: a keyboard jog stops at once when a popup or dialog has just opened.
void stopShortcutsUnderPopups();
// The list of shortcuts over the screen while it is switched on (F1).
void drawShortcutHelp();
// The dialog that lists the shortcuts and changes them; opens when handsOnState() asks for it.
void drawShortcutsDialog();
// The macros tab of the command card.
void drawMacroTab();
// The macro editor: name, lines, shortcut; refuses what checkMacro refuses and keys already in use.
void drawMacroEditorDialog();
// The connected game controller's name beside the controller line of the device card, if one is plugged in.
void drawGamepadLabel();
// The text followed by the action's key in brackets ("Home (H)"), or the text alone while it has no key.
std::string withShortcutKey(const char* text, ShortcutAction action);
// The small button that shows and hides the list of shortcuts, at the right end of a card's title line
// whose title is titleWidth wide.
void drawShortcutListButton(float titleWidth);
