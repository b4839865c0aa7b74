// The keyboard jog's decisions frame by frame, and where a held key's long jog ends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/keyboard_jog.h"

namespace {

using Kind = KeyboardJogActionKind;

// Value-initialised, so every component is zero. It means no key held, and longJogMove gives no
// move for it.
const JogDirection kNone{};
const JogDirection kXPlus{1, 0, 0};
const JogDirection kYPlus{0, 1, 0};
// X and Y held together. The script treats this as one diagonal direction, not two jogs.
const JogDirection kXPlusYPlus{1, 1, 0};

// One frame of a script and the actions it must give.
struct Frame {
    double now;
    JogDirection held;
    std::vector<KeyboardJogAction> expected;
    // When allowed is false, jogging is interrupted: a running jog is cancelled and a tap gives no
    // step.
    bool allowed = true;
    // ready and jogging are the machine status passed as update's second argument. A long jog
    // waits for ready, and the machine must stop jogging before a new one.
    bool ready = true;
    // True while the machine still reports a jog in motion. A new long jog is held back until it
    // turns false again.
    bool jogging = false;
};

// Helpers that build the actions a frame expects to receive from update.
KeyboardJogAction step(JogDirection d) { return {Kind::Step, d}; }
KeyboardJogAction longJog(JogDirection d) { return {Kind::Long, d}; }
// A cancel carries an empty direction, and the comparison with update's result checks that
// direction too.
const KeyboardJogAction kCancel{Kind::Cancel, {}};

// Each script gets a fresh KeyboardJog, so no tap timing or sent jog carries over between scripts.
// The continuous flag is the same for every frame.
void play(const std::vector<Frame>& script, bool continuous = false) {
    KeyboardJog jog;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const Frame& f = script[i];
        KeyboardJogInput input;
        input.held = f.held;
        input.allowed = f.allowed;
        input.continuous = continuous;
        input.now = f.now;
        // The whole action list must match, and an empty expected list means the frame must send
        // nothing. The message names the frame and its time.
        EXPECT_EQ(jog.update(input, {f.ready, f.jogging}), f.expected) << "frame " << i << " at " << f.now << " s";
    }
}

// Pressed at 0.00 and released at 0.15 gives one step on release. Held past 0.24 gives a long jog
// at 0.26, so the hold threshold lies between those times. Releasing while jogging gives one
// cancel, and the next frame gives nothing.
TEST(KeyboardJog, TapIsOneStepAndHoldIsOneLongJogCancelledOnRelease) {
    play({{0.00, kXPlus, {}}, {0.10, kXPlus, {}}, {0.15, kNone, {step(kXPlus)}}, {0.20, kNone, {}}});
    play({{0.00, kXPlus, {}},
          {0.24, kXPlus, {}},
          {0.26, kXPlus, {longJog(kXPlus)}},
          {1.00, kXPlus, {}, true, true, true},
          {1.02, kNone, {kCancel}, true, true, true},
          {1.04, kNone, {}}});
}

// In continuous mode the long jog goes out on the first frame with no hold delay. The release
// still cancels it, because it was sent.
TEST(KeyboardJog, ContinuousPadModeJogsFromThePress) {
    play({{0.00, kYPlus, {longJog(kYPlus)}}, {0.05, kNone, {kCancel}}}, true);
}

TEST(KeyboardJog, LongJogWaitsForAClearPipelineAndIsNotCancelledIfNeverSent) {
    // At 0.30 the key is past the hold threshold, but the pipeline is not ready, so nothing is
    // sent until 0.40.
    play({{0.00, kXPlus, {}}, {0.30, kXPlus, {}, true, false}, {0.40, kXPlus, {longJog(kXPlus)}}, {0.50, kNone, {kCancel}}});
    // Released before the pipeline cleared: past tap time, so no step, and no cancel because no
    // jog was ever sent.
    play({{0.00, kXPlus, {}}, {0.30, kXPlus, {}, true, false}, {0.40, kNone, {}, true, false}});
}

// Y joins at 0.10, before the threshold, so the 0.30 jog is diagonal. Releasing X at 0.50 cancels
// it. At 0.55 the machine still jogs, so nothing is sent. At 0.70 it has stopped, and the Y jog
// starts at once without timing a new hold.
TEST(KeyboardJog, SecondKeyMakesADiagonalAfterTheFirstJogHasStopped) {
    play({{0.00, kXPlus, {}},
          {0.10, kXPlusYPlus, {}},
          {0.30, kXPlusYPlus, {longJog(kXPlusYPlus)}},
          {0.50, kYPlus, {kCancel}, true, true, true},
          {0.55, kYPlus, {}, true, true, true},  // still slowing down
          {0.70, kYPlus, {longJog(kYPlus)}},
          {0.80, kNone, {kCancel}}});
    // a tap of two keys together is one diagonal step
    play({{0.00, kXPlusYPlus, {}}, {0.10, kNone, {step(kXPlusYPlus)}}});
}

// allowed going false at 0.40 cancels the running jog. With allowed back and X still down, nothing
// moves until every key is released at 1.10. A new press and release then gives an ordinary step.
TEST(KeyboardJog, InterruptionCancelsAndNothingMovesUntilEveryKeyIsUp) {
    play({{0.00, kXPlus, {}},
          {0.30, kXPlus, {longJog(kXPlus)}},
          {0.40, kXPlus, {kCancel}, false},
          {0.50, kXPlus, {}},  // allowed again, key still down: stays stopped
          {1.00, kXPlus, {}},
          {1.10, kNone, {}},
          {1.20, kXPlus, {}},
          {1.30, kNone, {step(kXPlus)}}});
    // interrupted during a tap: no step
    play({{0.00, kXPlus, {}}, {0.05, kXPlus, {}, false}, {0.10, kNone, {}}});
}

// The cases show the soft-limit box running from minus maxTravel up to 0 on each axis. Each move
// stops 0.01 short of the edge. For example, X at -100 going plus has 100 of room, giving 99.99,
// and going minus has 300 - 100 = 200, giving -199.99.
TEST(LongJogMove, StopsInsideTheSoftLimitsOrGoesFarWithoutThem) {
    MotionSettings soft;
    soft.softLimits = true;
    soft.maxTravel = {300, 180, 80};
    struct Case {
        JogDirection direction;
        std::array<float, 3> position;
        bool moves;
        std::array<float, 3> move;
    };
    // The diagonal (1,-1) from (-100,-20) has 100 on X and 160 on Y, so both axes use 100. The
    // case (-1,1) from (-290,-20) has 10 and 20, so both axes use 10.
    const Case cases[] = {
        {{1, 0, 0}, {-100, 0, 0}, true, {99.99f, 0, 0}},
        {{-1, 0, 0}, {-100, 0, 0}, true, {-199.99f, 0, 0}},
        {{0, 0, 1}, {0, 0, -5}, true, {0, 0, 4.99f}},
        {{1, -1, 0}, {-100, -20, 0}, true, {99.99f, -99.99f, 0}},    // both axes by the shorter room
        {{-1, 1, 0}, {-290, -20, 0}, true, {-9.99f, 9.99f, 0}},
        {{1, 0, 0}, {0, 0, 0}, false, {}},                            // at the limit
        {{0, -1, 0}, {0, -180.005f, 0}, false, {}},                   // a hair beyond it
    };
    for (const Case& c : cases) {
        const auto move = longJogMove(c.direction, c.position, soft);
        ASSERT_EQ(move.has_value(), c.moves) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
        if (!move) continue;
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR((*move)[axis], c.move[axis], 1e-3) << axis;
    }
    // A controller reporting in inches: -100 mm is -3.937 in, and the room is still in millimetres.
    MotionSettings inches = soft;
    inches.reportsInches = true;
    const auto fromInches = longJogMove({-1, 0, 0}, {-100 / 25.4f, 0, 0}, inches);
    ASSERT_TRUE(fromInches);
    EXPECT_NEAR((*fromInches)[0], -199.99f, 1e-3);
    // With default settings, each moving axis travels 10000 in its direction, and a still axis
    // stays at 0.
    const auto far = longJogMove({0, -1, 1}, {-5, -5, -5}, MotionSettings());
    ASSERT_TRUE(far);
    EXPECT_EQ(*far, (std::array<float, 3>{0, -10000, 10000}));
    // A zero direction gives no move, even without soft limits.
    EXPECT_FALSE(longJogMove({}, {0, 0, 0}, MotionSettings()));
}

TEST(CombineJogKeys, OppositeKeysCancelOut) {
    // Only one component comes out 0, where both keys of one axis are held. Each other component
    // is ±1, from a single key.
    EXPECT_EQ(combineJogKeys(true, true, false, true, true, false), (JogDirection{0, 1, -1}));
}

}  // namespace

namespace {

// cancelBeforeFrame reports a cancel for the sent long jog once only. The next update, with the
// key already up, therefore sends nothing more.
TEST(KeyboardJog, CancelSentBeforeTheFrameIsNotSentAgain) {
    KeyboardJog jog;
    KeyboardJogInput input;
    input.held = {1, 0, 0};
    jog.update(input, {true, false});
    // No long jog has been sent yet, so there is nothing to cancel.
    EXPECT_FALSE(jog.cancelBeforeFrame()) << "nothing moves yet";
    input.now = 0.3;
    ASSERT_EQ(jog.update(input, {true, false}).size(), 1u);
    EXPECT_TRUE(jog.cancelBeforeFrame());
    EXPECT_FALSE(jog.cancelBeforeFrame()) << "once";
    input.held = {};
    input.now = 0.31;
    // The key is up and the machine is still jogging, but the cancel already went out, so the list
    // is empty.
    EXPECT_TRUE(jog.update(input, {true, true}).empty());

    // let go and pressed again between two frames: the jog stopped, so it starts again once the machine has
    input.held = {1, 0, 0};
    input.now = 1.0;
    jog.update(input, {true, false});
    input.now = 1.3;
    ASSERT_EQ(jog.update(input, {true, false}).size(), 1u);
    EXPECT_TRUE(jog.cancelBeforeFrame());
    input.now = 1.31;
    EXPECT_TRUE(jog.update(input, {true, true}).empty());
    input.now = 1.5;
    // At 1.31 the key is held but the machine is still jogging, so nothing is sent. At 1.5 the
    // machine is stopped with the key still down, so a fresh long jog is sent without a new hold
    // delay.
    const auto restart = jog.update(input, {true, false});
    ASSERT_EQ(restart.size(), 1u);
    EXPECT_EQ(restart[0].kind, KeyboardJogActionKind::Long);
}

}  // namespace
