/*
 * Scans the joystick slots in order and copies the first one that has a gamepad mapping. When none
 * qualifies, the default unconnected state is returned.
 */
#include "app/gamepad_gui.h"

#include <GLFW/glfw3.h>

GamepadState readFirstGamepad() {
    GamepadState pad;
    for (int joystick = GLFW_JOYSTICK_1; joystick <= GLFW_JOYSTICK_LAST; ++joystick) {
        GLFWgamepadstate state;
        if (!glfwJoystickIsGamepad(joystick) || !glfwGetGamepadState(joystick, &state)) continue;
        pad.connected = true;
        const char* name = glfwGetGamepadName(joystick);
        pad.name = name != nullptr ? name : "";
        // Copies as many axes and buttons as GamepadState holds. A button is true only while
        // pressed.
        for (std::size_t i = 0; i < pad.axes.size(); ++i) pad.axes[i] = state.axes[i];
        for (std::size_t i = 0; i < pad.buttons.size(); ++i) pad.buttons[i] = state.buttons[i] == GLFW_PRESS;
        break;
    }
    return pad;
}
