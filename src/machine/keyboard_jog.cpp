/*
 * Turns each frame's held jog keys into jog actions through a small state machine. update runs
 * once per frame and returns Step, Long or Cancel actions in order. cancelBeforeFrame lets the
 * caller send the cancel between frames; cancelSent_ records it so the next update adds no second
 * Cancel. longJogMove gives the distance of the long jog that Long starts.
 */
#include "machine/keyboard_jog.h"

#include <algorithm>
#include <limits>

#include "machine/jog_settings.h"

namespace {

// Kept from the soft limit, so the reported position's rounding and the jog text's six digits never
// put the target a hair beyond it (GRBL refuses such a jog whole).
constexpr float kLimitMargin = 0.01f;

// Both keys held, or neither, gives 0.
int axisDirection(bool minus, bool plus) { return (plus ? 1 : 0) - (minus ? 1 : 0); }

}  // namespace

JogDirection combineJogKeys(bool xMinus, bool xPlus, bool yMinus, bool yPlus, bool zMinus, bool zPlus) {
    return {axisDirection(xMinus, xPlus), axisDirection(yMinus, yPlus), axisDirection(zMinus, zPlus)};
}

bool KeyboardJog::cancelBeforeFrame() {
    // A cancel is reported only for a jog that is moving and was not already cancelled.
    if (phase_ != Phase::Moving || cancelSent_) return false;
    cancelSent_ = true;
    return true;
}

std::vector<KeyboardJogAction> KeyboardJog::update(const KeyboardJogInput& input, const KeyboardJogMachine& machine) {
    std::vector<KeyboardJogAction> actions;
    const auto cancel = [&] {
        // Skipped when cancelBeforeFrame already sent it; the flag is then cleared for the next
        // jog.
        if (!cancelSent_) actions.push_back({KeyboardJogActionKind::Cancel, {}});
        cancelSent_ = false;
    };
    const auto startLong = [&] {
        actions.push_back({KeyboardJogActionKind::Long, direction_});
        phase_ = Phase::Moving;
    };
    const bool held = input.held.any();

    if (!input.allowed) {
        if (phase_ == Phase::Moving || phase_ == Phase::Restarting) cancel();
        // Blocked while any key is still down, so regaining focus with a key held starts nothing.
        phase_ = held ? Phase::Blocked : Phase::Released;
        return actions;
    }
    switch (phase_) {
    case Phase::Blocked:
        if (!held) phase_ = Phase::Released;
        break;
    case Phase::Released:
        if (!held) break;
        direction_ = input.held;
        pressedAt_ = input.now;
        phase_ = Phase::Pressed;
        // Continuous mode skips the tap timing: every press goes straight to a long jog.
        if (input.continuous) phase_ = Phase::Waiting;
        if (phase_ == Phase::Waiting && machine.readyForJog) startLong();
        break;
    case Phase::Pressed:
        if (!held) {
            // Let go within kTapSeconds: one step in the last direction held.
            actions.push_back({KeyboardJogActionKind::Step, direction_});
            phase_ = Phase::Released;
            break;
        }
        direction_ = input.held;
        // Pressed at 10.0 and now 10.3: 0.3 ≥ 0.25, so the press becomes a long jog.
        if (input.now - pressedAt_ >= kTapSeconds) {
            phase_ = Phase::Waiting;
            if (machine.readyForJog) startLong();
        }
        break;
    case Phase::Waiting:
        if (!held) {
            phase_ = Phase::Released;
            break;
        }
        direction_ = input.held;
        if (machine.readyForJog) startLong();
        break;
    case Phase::Moving:
        if (!held) {
            cancel();
            phase_ = Phase::Released;
        } else if (input.held != direction_ || cancelSent_) {  // let go and pressed again: it stopped
            cancel();
            direction_ = input.held;
            phase_ = Phase::Restarting;
        }
        break;
    case Phase::Restarting:
        if (!held) {
            phase_ = Phase::Released;
            break;
        }
        direction_ = input.held;
        // Also waits until the cancelled jog has finished slowing down.
        if (machine.readyForJog && !machine.jogging) startLong();
        break;
    }
    return actions;
}

std::optional<std::array<float, 3>> longJogMove(const JogDirection& direction, const std::array<float, 3>& machinePos,
                                                const MotionSettings& settings) {
    const int signs[3] = {direction.x, direction.y, direction.z};
    float distance = kContinuousJogDistance;
    if (settings.softLimits) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (signs[axis] == 0) continue;
            const float travel = static_cast<float>(settings.maxTravel[axis]);
            // The travel is in millimetres, the position as the controller reports it ($13).
            const float position = static_cast<float>(settings.reportedMm(machinePos[axis]));
            // Machine space runs from -travel to 0. With travel 300 at position -100 the room is
            // 100 going plus and 200 going minus; after kLimitMargin, going plus allows 99.99.
            const float room = signs[axis] > 0 ? -position : position + travel;
            // The smallest room wins, so every moving axis goes the same distance and a diagonal
            // stops when its first axis reaches the limit.
            distance = std::min(distance, room - kLimitMargin);
        }
    }
    // Written as !(distance > 0) so that a NaN distance also gives nullopt.
    if (!(distance > 0.0f) || !direction.any()) return std::nullopt;
    std::array<float, 3> move{};
    for (std::size_t axis = 0; axis < 3; ++axis) move[axis] = static_cast<float>(signs[axis]) * distance;
    return move;
}
