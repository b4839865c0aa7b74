// Jogging and machine buttons from a game controller: stick deflection beyond a dead zone becomes short
// jog moves at a speed proportional to it, kept just ahead of the machine; letting go cancels at once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// The pad as the window system's gamepad mapping reports it (axes -1..1, Y pointing down).
struct GamepadState {
    bool connected = false;
    std::string name;
    std::array<float, 6> axes{};     // left X, left Y, right X, right Y, left trigger, right trigger
    std::array<bool, 15> buttons{};  // A, B, X, Y, LB, RB, Back, Start, Guide, LT, RT, up, right, down, left
};

namespace padbutton {
constexpr int A = 0, B = 1, X = 2, Y = 3, LeftBumper = 4, RightBumper = 5, Back = 6, Start = 7;
constexpr int DpadUp = 11, DpadRight = 12, DpadDown = 13, DpadLeft = 14;
}  // namespace padbutton

constexpr float kGamepadDeadZone = 0.15f;
constexpr double kGamepadMoveSeconds = 0.1;  // each short move lasts this long at its speed

// The share of full speed for a stick deflection: 0 inside the dead zone, rising linearly to 1 at full
// deflection, with the deflection's sign.
float stickSpeedShare(float deflection);

struct GamepadMove {
    std::array<float, 3> distance{};  // mm, relative
    int feed = 0;                     // mm/min
};

// The short move for the sticks (left: X and Y, right vertical: Z) at `fullFeed` for full deflection;
// nullopt when every stick is inside its dead zone.
std::optional<GamepadMove> stickMove(const GamepadState& pad, double fullFeed);

// Buttons: Back feed hold, Start resume, the pad's arrows step X/Y, the bumpers step Z, X zeroes work X
// and Y, Y zeroes work Z.
enum class GamepadCommand { FeedHold, Resume, StepXMinus, StepXPlus, StepYMinus, StepYPlus, StepZMinus, StepZPlus, ZeroXY, ZeroZ };

struct GamepadOutput {
    std::optional<GamepadMove> move;     // send this jog now
    bool cancel = false;                 // send the jog cancel now
    std::vector<GamepadCommand> commands;
};

class GamepadJog {
public:
    // One frame. `allowed`: no dialog is open; `readyForJog`: the client takes a jog now.
    GamepadOutput update(const GamepadState& pad, double now, bool allowed, bool readyForJog, double fullFeed);
    bool moving() const { return moving_; }

private:
    bool moving_ = false;      // short moves were sent since the sticks left their dead zones
    double aheadUntil_ = 0.0;  // when the moves sent so far would end
    std::array<bool, 15> wasDown_{};
};
