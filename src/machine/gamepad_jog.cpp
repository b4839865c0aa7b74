/*
 * Turns the polled pad state into jog moves and button commands, once per frame. stickSpeedShare
 * maps each axis, and stickMove combines the three into one relative move. GamepadJog::update
 * paces the moves with aheadUntil_ and turns button presses into single commands with wasDown_. It
 * expects `now` to rise from call to call.
 */
#include "machine/gamepad_jog.h"

#include <algorithm>
#include <cmath>

float stickSpeedShare(float deflection) {
    const float size = std::min(std::fabs(deflection), 1.0f);
    // The negated test also sends a NaN to 0. Example: 0.575 gives (0.575 - 0.15) / 0.85 = 0.5.
    if (!(size > kGamepadDeadZone)) return 0.0f;
    return std::copysign((size - kGamepadDeadZone) / (1.0f - kGamepadDeadZone), deflection);
}

std::optional<GamepadMove> stickMove(const GamepadState& pad, double fullFeed) {
    // The Y axes are negated because the pad reports Y pointing down.
    const float shares[3] = {stickSpeedShare(pad.axes[0]), -stickSpeedShare(pad.axes[1]), -stickSpeedShare(pad.axes[3])};
    double speedSquared = 0.0;
    for (float share : shares) speedSquared += static_cast<double>(share) * share;
    if (speedSquared == 0.0) return std::nullopt;
    GamepadMove move;
    // Full X and Y give a combined share of √2; the feed is held to fullFeed and each axis gets
    // fullFeed/√2.
    const double feed = std::min(std::sqrt(speedSquared), 1.0) * fullFeed;  // a diagonal is no faster
    const double scale = feed / std::sqrt(speedSquared);
    for (std::size_t axis = 0; axis < 3; ++axis)
        move.distance[axis] = static_cast<float>(shares[axis] * scale / 60.0 * kGamepadMoveSeconds);
    move.feed = std::max(1, static_cast<int>(std::lround(feed)));
    return move;
}

GamepadOutput GamepadJog::update(const GamepadState& pad, double now, bool allowed, bool readyForJog, double fullFeed) {
    GamepadOutput out;
    const std::optional<GamepadMove> move = pad.connected && allowed ? stickMove(pad, fullFeed) : std::nullopt;
    if (!move) {
        // The cancel goes out only on the frame the sticks return to their dead zones.
        out.cancel = moving_;
        moving_ = false;
    } else if (readyForJog && aheadUntil_ - now < kGamepadMoveSeconds) {
        // At most one move waits behind the one being run: the machine stops within it after a cancel,
        // and motion stays smooth because the next move is always planned before the last one ends.
        out.move = move;
        moving_ = true;
        aheadUntil_ = std::max(now, aheadUntil_) + kGamepadMoveSeconds;
    }
    // Resetting while idle lets the first move of the next deflection go at once.
    if (!moving_) aheadUntil_ = now;

    static const std::pair<int, GamepadCommand> kButtons[] = {
        {padbutton::Back, GamepadCommand::FeedHold},         {padbutton::Start, GamepadCommand::Resume},
        {padbutton::DpadLeft, GamepadCommand::StepXMinus},   {padbutton::DpadRight, GamepadCommand::StepXPlus},
        {padbutton::DpadDown, GamepadCommand::StepYMinus},   {padbutton::DpadUp, GamepadCommand::StepYPlus},
        {padbutton::LeftBumper, GamepadCommand::StepZMinus}, {padbutton::RightBumper, GamepadCommand::StepZPlus},
        {padbutton::X, GamepadCommand::ZeroXY},              {padbutton::Y, GamepadCommand::ZeroZ}};
    for (const auto& [button, command] : kButtons) {
        const bool down = pad.connected && pad.buttons[static_cast<std::size_t>(button)];
        // Only a fresh press fires. A press made while not allowed is still recorded, so it does
        // not fire once allowed.
        if (down && !wasDown_[static_cast<std::size_t>(button)] && allowed) out.commands.push_back(command);
    }
    // A disconnected pad clears every button state.
    for (std::size_t i = 0; i < wasDown_.size(); ++i) wasDown_[i] = pad.connected && pad.buttons[i];
    return out;
}
