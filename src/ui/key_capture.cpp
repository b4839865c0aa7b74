/*
 * Reads ImGui's keyboard state for shortcuts: which modifier bits are held, whether a chord is
 * down with exactly its modifiers, and which bindable key went down in the current frame.
 */
#include "ui/key_capture.h"

#include <imgui.h>

int heldModifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    return (io.KeyShift ? keymod::Shift : 0) | (io.KeyCtrl ? keymod::Ctrl : 0) | (io.KeyAlt ? keymod::Alt : 0);
}

bool chordDown(const KeyChord& chord) {
    const ImGuiIO& io = ImGui::GetIO();
    // An unbound chord, or a key code outside the KeysDown array, never counts as down.
    if (!chord.bound() || chord.key < 0 || chord.key >= IM_ARRAYSIZE(io.KeysDown)) return false;
    // The modifiers must match exactly, so Ctrl+S is not down while Shift is also held.
    return io.KeysDown[chord.key] && heldModifiers() == chord.mods;
}

KeyCapture captureKey(KeyChord& chord) {
    const ImGuiIO& io = ImGui::GetIO();
    // A duration of exactly zero marks the frame the key went down, so a key that stays held is
    // captured only once.
    const auto pressedNow = [&](int key) { return io.KeysDown[key] && io.KeysDownDuration[key] == 0.0f; };
    // Escape is checked before the bindable keys, so it always cancels.
    if (pressedNow(keycode::Escape)) return KeyCapture::Escape;
    for (int key : bindableKeys()) {
        if (pressedNow(key)) {
            chord = KeyChord{key, heldModifiers()};
            return KeyCapture::Chord;
        }
    }
    return KeyCapture::None;
}
