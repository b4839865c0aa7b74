// Reading the keyboard for shortcuts: modifiers held, a chord held, and a key pressed to become a shortcut.
#pragma once

#include <optional>

#include "machine/key_chord.h"

// The keymod bits of the modifiers held now.
int heldModifiers();
// The chord's key is down with exactly its modifiers.
bool chordDown(const KeyChord& chord);

enum class KeyCapture { None, Chord, Escape };
// A bindable key pressed in this frame, with the modifiers held (Chord), Escape (cancel), or nothing.
KeyCapture captureKey(KeyChord& chord);
