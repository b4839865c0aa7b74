// The part of the window painted again: only what changed, moved, appeared or vanished.
#include "app/paint_damage.h"

#include <gtest/gtest.h>

namespace {

const PaintRect kScreen{0, 0, 1920, 1080};
const PaintRect kCard{100, 100, 400, 300};
const PaintRect kTooltip{500, 500, 600, 540};

TEST(PaintDamage, OnlyChangedWindowsArePaintedAgain) {
    struct Case {
        const char* what;
        std::vector<DrawnWindow> next;
        PaintRect expected;
    };
    const std::vector<DrawnWindow> first{{"Main", 1, kScreen}, {"Card", 2, kCard}, {"Tip", 3, kTooltip}};
    const std::vector<Case> cases{
        {"nothing changed", first, PaintRect{}},
        {"the card's drawing changed", {{"Main", 1, kScreen}, {"Card", 9, kCard}, {"Tip", 3, kTooltip}}, kCard},
        {"the tooltip moved",
         {{"Main", 1, kScreen}, {"Card", 2, kCard}, {"Tip", 3, PaintRect{700, 500, 800, 540}}},
         PaintRect{500, 500, 800, 540}},
        {"the tooltip vanished", {{"Main", 1, kScreen}, {"Card", 2, kCard}}, kTooltip},
        {"a popup appeared",
         {{"Main", 1, kScreen}, {"Card", 2, kCard}, {"Tip", 3, kTooltip}, {"Popup", 4, PaintRect{10, 10, 50, 50}}},
         PaintRect{10, 10, 50, 50}},
        {"the main window changed", {{"Main", 7, kScreen}, {"Card", 2, kCard}, {"Tip", 3, kTooltip}}, kScreen},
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
    damage.update({{"Card", 1, kCard}});
    EXPECT_TRUE(damage.update({{"Card", 2, kCard}}) == kCard);
    EXPECT_TRUE(damage.update({{"Card", 2, kCard}}).empty());
}

}  // namespace
