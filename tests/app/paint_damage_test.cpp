// The part of the window painted again: only what changed, moved, appeared or vanished.
#include "app/paint_damage.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    window.changed.add(changed);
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
        EXPECT_EQ(damage.update(first).bounds(), kScreen) << "the first frame is painted whole";
        const PaintRect got = damage.update(c.next).bounds();
        EXPECT_TRUE(got == c.expected) << c.what << ": " << got.x0 << "," << got.y0 << " .. " << got.x1 << "," << got.y1;
    }
}

TEST(PaintDamage, ComparesWithTheLastFrameOnly) {
    PaintDamage damage;
    damage.update({drawn("Card", 1, kCard)});
    EXPECT_TRUE(damage.update({drawn("Card", 2, kCard)}).bounds() == kCard);
    EXPECT_TRUE(damage.update({drawn("Card", 2, kCard)}).empty());
}

// Far apart changes stay apart (the 3D view at the top of a column, the queue at its bottom), near or
// overlapping ones are painted as one box unless that paints far more (a border crossing a row is cut
// around it), and never does a pixel belong to two rectangles.
// Every pixel of the rectangles added lies in one of the region's, and no two of those overlap.
void expectCoveredApart(const DamageRegion& region, const std::vector<PaintRect>& added) {
    for (const PaintRect& r : added) {
        for (float y = r.y0 + 0.5f; y < r.y1; y += 1.0f) {
            for (float x = r.x0 + 0.5f; x < r.x1; x += 1.0f) {
                const bool covered = std::any_of(region.rects().begin(), region.rects().end(), [&](const PaintRect& k) {
                    return k.x0 <= x && x < k.x1 && k.y0 <= y && y < k.y1;
                });
                if (!covered) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " of " << r.x0 << "," << r.y0 << " is not painted";
                    return;
                }
            }
        }
    }
    for (std::size_t a = 0; a < region.rects().size(); ++a) {
        for (std::size_t b = a + 1; b < region.rects().size(); ++b) {
            const PaintRect &p = region.rects()[a], &q = region.rects()[b];
            EXPECT_FALSE(p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1) << a << " and " << b << " overlap";
        }
    }
}

TEST(DamageRegion, KeepsFarApartChangesApartAndJoinsNearOnes) {
    const PaintRect view{300, 100, 1600, 560}, queue{300, 900, 1600, 1000};
    DamageRegion apart;
    apart.add(view);
    apart.add(queue);
    EXPECT_EQ(apart.rects().size(), 2u);
    EXPECT_FLOAT_EQ(apart.area(), 1300.0f * 460.0f + 1300.0f * 100.0f) << "not the column between them";

    DamageRegion near;
    near.add(PaintRect{10, 10, 100, 30});
    near.add(PaintRect{10, 32, 100, 50});  // the next line of text
    ASSERT_EQ(near.rects().size(), 1u);
    EXPECT_TRUE(near.rects()[0] == (PaintRect{10, 10, 100, 50}));

    // A third rectangle bridging two joins all three; fractions grow to whole pixels.
    DamageRegion chain;
    chain.add(PaintRect{0, 0, 10, 10});
    chain.add(PaintRect{100.5f, 0, 110, 10});
    chain.add(PaintRect{5, 2, 105, 8});
    ASSERT_EQ(chain.rects().size(), 1u);
    EXPECT_TRUE(chain.rects()[0] == (PaintRect{0, 0, 110, 10}));

    // A table's one-pixel border down the whole height crossing its header row and the rows that came
    // into view: painted as three bands and the border between them, not as the table.
    DamageRegion table;
    const PaintRect header{314, 784, 1592, 810}, entered{314, 1013, 1592, 1053}, border{314, 784, 315, 1053};
    for (const PaintRect& r : {header, entered, border}) table.add(r);
    EXPECT_FLOAT_EQ(table.area(), 1278.0f * 26 + 1278.0f * 40 + 1.0f * 203);
    expectCoveredApart(table, {header, entered, border});

    // A border's slices added one by one beside that band: they do not grow it row by row.
    DamageRegion slices;
    slices.add(PaintRect{312, 926, 1608, 1054});
    for (float y = 906; y >= 786; y -= 20) slices.add(PaintRect{312, y, 314, y + 20});
    EXPECT_LT(slices.area(), 1296.0f * 128 + 4096) << slices.rects().size() << " rectangles";

    // Many scattered changes, some crossing: at most a few rectangles, covering all of them, none overlapping.
    DamageRegion many;
    std::vector<PaintRect> added;
    for (int i = 0; i < 20; ++i) {
        added.push_back(PaintRect{float(i * 97 % 1800), float(i * 53 % 1000), float(i * 97 % 1800 + 20), float(i * 53 % 1000 + 15)});
        many.add(added.back());
        if (i % 5 != 0) continue;
        added.push_back(PaintRect{float(i * 31 % 1800), 0, float(i * 31 % 1800 + 2), 1000});
        many.add(added.back());
    }
    EXPECT_LE(many.rects().size(), DamageRegion::kMostRects);
    expectCoveredApart(many, added);
}

// A picture stored upside down (the 3D view's) drawn at (300, 100) to (1100, 600): a part of it lands
// mirrored in Y, grown by the pad, never outside the image.
TEST(ImagePlacement, PartsOfATextureLandWhereTheImageShowsThem) {
    const ImagePlacement flipped{300, 100, 1100, 600, 0, 1, 1, 0};
    const struct {
        const char* what;
        PaintRect part;
        float pad;
        PaintRect expected;
    } cases[] = {
        {"the bottom-left tenth", {0, 0, 0.1f, 0.1f}, 0, {300, 550, 380, 600}},
        {"the top-right corner", {0.9f, 0.9f, 1, 1}, 0, {1020, 100, 1100, 150}},
        {"a middle part, padded", {0.5f, 0.5f, 0.75f, 0.6f}, 2, {698, 298, 902, 352}},
        {"a padded corner stays inside", {0, 0, 0.1f, 0.1f}, 5, {300, 545, 385, 600}},
        {"a part outside the texture", {1.2f, 0, 1.5f, 1}, 1, {}},
    };
    for (const auto& c : cases) {
        const PaintRect got = screenBoxOf(c.part, flipped, c.pad);
        EXPECT_NEAR(got.x0, c.expected.x0, 0.01f) << c.what;
        EXPECT_NEAR(got.y0, c.expected.y0, 0.01f) << c.what;
        EXPECT_NEAR(got.x1, c.expected.x1, 0.01f) << c.what;
        EXPECT_NEAR(got.y1, c.expected.y1, 0.01f) << c.what;
    }
    EXPECT_TRUE(screenBoxOf({0, 0, 1, 1}, ImagePlacement{300, 100, 300, 600, 0, 1, 1, 0}, 1).empty()) << "no width";
}

}  // namespace
