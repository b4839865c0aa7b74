/*
 * Wraps the window system's key and focus callbacks around Dear ImGui's. A release of a key
 * pressed since the last frame is held in a KeyReleaseDelay, with its scan code and modifiers
 * stored by key, and releaseHeldKeys passes it on after the frame is drawn. Repeats, presses and
 * keys outside 0 to GLFW_KEY_LAST go straight through. installKeyInput replaces the backend's
 * callbacks and forwards to them, so it must run after the backend installed them.
 */
#include "app/key_input_gui.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <vector>

#include "app/gamepad_gui.h"
#include "app/key_release_delay.h"
#include "machine/key_chord.h"
#include "ui/studio/hands_on_state.h"
#include "ui/studio/studio_shortcuts.h"

static_assert(keycode::Left == GLFW_KEY_LEFT && keycode::PageUp == GLFW_KEY_PAGE_UP && keycode::F1 == GLFW_KEY_F1 &&
                  keycode::Keypad0 == GLFW_KEY_KP_0 && keycode::KeypadEnter == GLFW_KEY_KP_ENTER &&
                  keycode::Space == GLFW_KEY_SPACE && keycode::Grave == GLFW_KEY_GRAVE_ACCENT && keycode::Last == GLFW_KEY_LAST,
              "shortcut key codes are the window system's");
static_assert(keymod::Shift == GLFW_MOD_SHIFT && keymod::Ctrl == GLFW_MOD_CONTROL && keymod::Alt == GLFW_MOD_ALT,
              "shortcut modifiers are the window system's");

namespace {

struct HeldKeys {
    KeyReleaseDelay delay;
    // The scan code and modifiers each held release came with, by key.
    std::vector<int> scancodes = std::vector<int>(GLFW_KEY_LAST + 1, 0);
    std::vector<int> mods = std::vector<int>(GLFW_KEY_LAST + 1, 0);
};

HeldKeys& heldKeys() {
    static HeldKeys keys;
    return keys;
}

void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
    // The machine must not wait for the next frame to stop.
    if (action == GLFW_RELEASE) cancelKeyboardJogOnRelease(key);
    HeldKeys& held = heldKeys();
    // The range check keeps both per-key vectors indexable; GLFW_KEY_UNKNOWN (-1) goes straight to
    // ImGui.
    if (key >= 0 && key <= GLFW_KEY_LAST && action != GLFW_REPEAT &&
        !held.delay.forwardNow(key, action == GLFW_PRESS)) {
        held.scancodes[key] = scancode;
        held.mods[key] = mods;
        return;
    }
    ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
}

// The keyboard jog must know at once when the keyboard goes to another window.
void focusCallback(GLFWwindow* window, int focused) {
    handsOnState().windowFocused = focused != 0;
    ImGui_ImplGlfw_WindowFocusCallback(window, focused);
}

}  // namespace

void installKeyInput(GLFWwindow* window) {
    glfwSetKeyCallback(window, keyCallback);
    glfwSetWindowFocusCallback(window, focusCallback);
    handsOnState().gamepadSource = readFirstGamepad;
}

bool releaseHeldKeys(GLFWwindow* window) {
    HeldKeys& held = heldKeys();
    const std::vector<int> releases = held.delay.frameDrawn();
    // A key released twice before the frame is replayed once, with the scan code and modifiers of
    // its last release.
    for (int key : releases) ImGui_ImplGlfw_KeyCallback(window, key, held.scancodes[key], GLFW_RELEASE, held.mods[key]);
    return !releases.empty();
}
