#include "app/key_input_gui.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <vector>

#include "app/key_release_delay.h"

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
    HeldKeys& held = heldKeys();
    if (key >= 0 && key <= GLFW_KEY_LAST && action != GLFW_REPEAT &&
        !held.delay.forwardNow(key, action == GLFW_PRESS)) {
        held.scancodes[key] = scancode;
        held.mods[key] = mods;
        return;
    }
    ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
}

}  // namespace

void installKeyInput(GLFWwindow* window) { glfwSetKeyCallback(window, keyCallback); }

bool releaseHeldKeys(GLFWwindow* window) {
    HeldKeys& held = heldKeys();
    const std::vector<int> releases = held.delay.frameDrawn();
    for (int key : releases) ImGui_ImplGlfw_KeyCallback(window, key, held.scancodes[key], GLFW_RELEASE, held.mods[key]);
    return !releases.empty();
}
