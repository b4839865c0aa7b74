// Game controller jogging: dead zone and proportional speed, short moves kept just ahead of the machine,
// a cancel on release, unplugging or a dialog, and button presses.
#include <gtest/gtest.h>

#include "machine/gamepad_jog.h"

namespace {

// Axes 0 and 1 are the left stick and axis 3 the right stick's Y; the other three stay fixed as
// given.
GamepadState pad(float leftX, float leftY, float rightY = 0.0f) {
    GamepadState state;
    state.connected = true;
    state.name = "Test pad";
    state.axes = {leftX, leftY, 0.0f, rightY, -1.0f, -1.0f};
    return state;
}

TEST(GamepadJog, DeadZoneAndSpeedProportionalToDeflection) {
    // The cases fit a dead zone up to 0.15 and a linear ramp beyond it, clamped at 1, with the
    // sign kept: (0.575 - 0.15) / 0.85 = 0.5.
    const struct {
        float deflection, share;
    } cases[] = {{0.0f, 0.0f}, {0.15f, 0.0f}, {-0.1f, 0.0f}, {0.575f, 0.5f}, {-0.575f, -0.5f}, {1.0f, 1.0f}, {1.3f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(stickSpeedShare(c.deflection), c.share, 1e-6) << c.deflection;

    // Every axis inside the dead zone gives no move at all.
    EXPECT_FALSE(stickMove(pad(0.1f, -0.1f, 0.12f), 1000));
    const auto right = stickMove(pad(1.0f, 0.0f), 1200);  // full right: 1200 mm/min, 0.1 s = 2 mm
    ASSERT_TRUE(right);
    EXPECT_EQ(right->feed, 1200);
    EXPECT_NEAR(right->distance[0], 2.0f, 1e-5);
    const auto halfUp = stickMove(pad(0.0f, -0.575f), 1200);  // stick Y points down: pushed up is Y+
    ASSERT_TRUE(halfUp);
    // Half deflection halves the feed to 600 mm/min, and 0.1 s at that feed is 1 mm.
    EXPECT_EQ(halfUp->feed, 600);
    EXPECT_NEAR(halfUp->distance[1], 1.0f, 1e-5);
    const auto zDown = stickMove(pad(0.0f, 0.0f, 1.0f), 600);
    ASSERT_TRUE(zDown);
    // Right stick pushed down moves Z down: 600 mm/min for 0.1 s is 1 mm.
    EXPECT_NEAR(zDown->distance[2], -1.0f, 1e-5);
    const auto diagonal = stickMove(pad(1.0f, -1.0f), 1200);
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(diagonal->feed, 1200) << "a full diagonal is no faster than one axis";
    EXPECT_NEAR(diagonal->distance[0], diagonal->distance[1], 1e-6);
}

TEST(GamepadJog, MovesStayJustAheadAndEveryWayOfLettingGoCancels) {
    GamepadJog jog;
    const GamepadState held = pad(1.0f, 0.0f);
    int moves = 0;
    for (int frame = 0; frame < 60; ++frame) {  // one second at 60 frames
        // As the later cases show, a false third argument means an open dialog and a false fourth
        // an unanswered last move; both are true here, so only timing limits the moves.
        const GamepadOutput out = jog.update(held, frame / 60.0, true, true, 1200);
        EXPECT_FALSE(out.cancel);
        if (out.move) ++moves;
    }
    EXPECT_GE(moves, 10);
    EXPECT_LE(moves, 12) << "about one 0.1 s move per 0.1 s, never more than two ahead";
    EXPECT_FALSE(jog.update(held, 1.0, true, false, 1200).move) << "waits for the last move's answer";

    // The first frame in the dead zone cancels; the next one, still released, does not.
    EXPECT_TRUE(jog.update(pad(0.05f, 0.0f), 1.02, true, true, 1200).cancel) << "released into the dead zone";
    EXPECT_FALSE(jog.update(pad(0.0f, 0.0f), 1.04, true, true, 1200).cancel) << "once";

    ASSERT_TRUE(jog.update(held, 2.0, true, true, 1200).move);
    GamepadState unplugged = held;
    unplugged.connected = false;
    EXPECT_TRUE(jog.update(unplugged, 2.02, true, true, 1200).cancel) << "unplugged while moving";

    ASSERT_TRUE(jog.update(held, 3.0, true, true, 1200).move);
    EXPECT_TRUE(jog.update(held, 3.02, false, true, 1200).cancel) << "a dialog opened";
}

TEST(GamepadJog, ButtonsActOnceWhenPressed) {
    GamepadJog jog;
    GamepadState state = pad(0.0f, 0.0f);
    state.buttons[padbutton::Back] = true;
    state.buttons[padbutton::DpadUp] = true;
    // Both new presses come back from one update, in this order.
    EXPECT_EQ(jog.update(state, 0.0, true, true, 1000).commands,
              (std::vector<GamepadCommand>{GamepadCommand::FeedHold, GamepadCommand::StepYPlus}));
    EXPECT_TRUE(jog.update(state, 0.1, true, true, 1000).commands.empty()) << "held, not pressed again";
    state.buttons = {};
    state.buttons[padbutton::Y] = true;
    EXPECT_TRUE(jog.update(state, 0.2, false, true, 1000).commands.empty()) << "not while a dialog is open";
    state.buttons = {};
    // A frame with nothing pressed, so the X press that follows is seen as a new press and gives
    // ZeroXY.
    jog.update(state, 0.3, true, true, 1000);
    state.buttons[padbutton::X] = true;
    EXPECT_EQ(jog.update(state, 0.4, true, true, 1000).commands, std::vector<GamepadCommand>{GamepadCommand::ZeroXY});
}

}  // namespace
