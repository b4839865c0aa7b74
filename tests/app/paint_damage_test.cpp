// The part of the window painted again: only what changed, moved, appeared or vanished.
#include "app/paint_damage.h"

#include <gtest/gtest.h>

namespace {

const PaintRect kScreen{0, 0, 1920, 1080};
const PaintRect kCard{100, 100, 400, 300};
const PaintRect kTooltip{500, 500, 600, 540};

DrawnWindow drawn(const char* name, unsigned long long hash, const PaintRect& rect) {
    DrawnWindow window;
    window.name = name;
    window.hash = hash;
    window.rect = rect;
    return window;
}

// A window compared in detail with its last drawing: only `changed` differs.
DrawnWindow compared(const char* name, unsigned long long hash, const PaintRect& rect, const PaintRect& changed) {
    DrawnWindow window = drawn(name, hash, rect);
    window.compared = true;
    window.changed = changed;
    return window;
}

TEST(PaintDamage, OnlyChangedWindowsArePaintedAgain) {
    struct Case {
        const char* what;
        std::vector<DrawnWindow> next;
        PaintRect expected;
    };
    const std::vector<DrawnWindow> first{drawn("Main", 1, kScreen), drawn("Card", 2, kCard), drawn("Tip", 3, kTooltip)};
    const std::vector<Case> cases{
        {"nothing changed", first, PaintRect{}},
        {"the card's drawing changed", {drawn("Main", 1, kScreen), drawn("Card", 9, kCard), drawn("Tip", 3, kTooltip)}, kCard},
        {"the tooltip moved",
         {drawn("Main", 1, kScreen), drawn("Card", 2, kCard), drawn("Tip", 3, PaintRect{700, 500, 800, 540})},
         PaintRect{500, 500, 800, 540}},
        {"the tooltip vanished", {drawn("Main", 1, kScreen), drawn("Card", 2, kCard)}, kTooltip},
        {"a popup appeared",
         {drawn("Main", 1, kScreen), drawn("Card", 2, kCard), drawn("Tip", 3, kTooltip), drawn("Popup", 4, PaintRect{10, 10, 50, 50})},
         PaintRect{10, 10, 50, 50}},
        {"the main window changed", {drawn("Main", 7, kScreen), drawn("Card", 2, kCard), drawn("Tip", 3, kTooltip)}, kScreen},
        {"one letter of the main window changed",
         {compared("Main", 7, kScreen, PaintRect{30, 40, 42, 60}), drawn("Card", 2, kCard), drawn("Tip", 3, kTooltip)},
         PaintRect{30, 40, 42, 60}},
    };
    for (const Case& c : cases) {
        PaintDamage damage;
        EXPECT_EQ(damage.update(first), kScreen) << "the first frame is painted whole";
        const PaintRect got = damage.update(c.next);
        EXPECT_TRUE(got == c.expected) << c.what << ": " << got.x0 << "," << got.y0 << " .. " << got.x1 << "," << got.y1;
    }
}

TEST(PaintDamage, ComparesWithTheLastFrameOnly) {
    PaintDamage damage;
    damage.update({drawn("Card", 1, kCard)});
    EXPECT_TRUE(damage.update({drawn("Card", 2, kCard)}) == kCard);
    EXPECT_TRUE(damage.update({drawn("Card", 2, kCard)}).empty());
}

}  // namespace
