// Jogging from held keys: a tap is one step, a hold is one long jog that the release cancels at once.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "gcode/motion_settings.h"

// The directions held: -1, 0 or +1 per axis (two keys make a diagonal).
struct JogDirection {
    int x = 0, y = 0, z = 0;

    bool any() const { return x != 0 || y != 0 || z != 0; }
    bool operator==(const JogDirection& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const JogDirection& other) const { return !(*this == other); }
};

// Opposite keys of one axis held together cancel out.
JogDirection combineJogKeys(bool xMinus, bool xPlus, bool yMinus, bool yPlus, bool zMinus, bool zPlus);

struct KeyboardJogInput {
    JogDirection held;        // the jog keys down in this frame
    bool allowed = true;      // window focused, no text field, no dialog, key map unchanged
    bool continuous = false;  // the jog pad is in continuous mode: every press is a long jog
    double now = 0.0;         // seconds
};

// What the client says in this frame.
struct KeyboardJogMachine {
    bool readyForJog = false;  // isReadyForJog
    bool jogging = false;      // isJogging: a cancelled jog is still slowing down
};

enum class KeyboardJogActionKind { Step, Long, Cancel };

struct KeyboardJogAction {
    KeyboardJogActionKind kind;
    JogDirection direction;  // Step and Long
    bool operator==(const KeyboardJogAction& other) const {
        return kind == other.kind && (kind == KeyboardJogActionKind::Cancel || direction == other.direction);
    }
};

class KeyboardJog {
public:
    // Holding a key shorter than this is a tap.
    static constexpr double kTapSeconds = 0.25;

    // One frame: the actions to take, in order.
    std::vector<KeyboardJogAction> update(const KeyboardJogInput& input, const KeyboardJogMachine& machine);
    // Whether a long jog may be moving (sent and not cancelled).
    bool moving() const { return phase_ == Phase::Moving; }
    // A jog key was let go between frames: true when a long jog is moving, and the caller sends the cancel
    // at once instead of at the next frame (the frame then takes it as sent).
    bool cancelBeforeFrame();
    // Whether a held key waits for time or for the machine: the caller keeps frames coming.
    bool waiting() const { return phase_ == Phase::Pressed || phase_ == Phase::Waiting || phase_ == Phase::Restarting; }

private:
    enum class Phase {
        Released,    // no key held
        Pressed,     // held for less than the tap time
        Waiting,     // held past it; the long jog waits for the pipeline to clear
        Moving,      // the long jog was sent
        Restarting,  // the keys changed: cancelled, the new direction waits for the machine to stop
        Blocked,     // interrupted (focus, dialog, map change): nothing moves until every key is up
    };
    Phase phase_ = Phase::Released;
    JogDirection direction_;
    double pressedAt_ = 0.0;
    bool cancelSent_ = false;  // cancelBeforeFrame sent the cancel of the moving jog
};

// The long jog of a held key, as a relative move in millimetres. With soft limits on ($20) it ends just
// inside the travel ($130-$132; machine space runs from -travel to 0) and a diagonal stops where its first
// axis reaches the limit; nullopt when the machine already stands at that limit. Without soft limits
// the travel is not known to be referenced, so it is a long distance the release cuts short.
std::optional<std::array<float, 3>> longJogMove(const JogDirection& direction, const std::array<float, 3>& machinePos,
                                                const MotionSettings& settings);
