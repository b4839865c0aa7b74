#include "app/paint_damage.h"

#include <algorithm>
#include <cmath>
#include <vector>

void PaintRect::add(const PaintRect& other) {
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

bool overlap(const PaintRect& a, const PaintRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

std::vector<PaintRect> partsOutside(const PaintRect& a, const PaintRect& b) {
    if (a.empty()) return {};
    if (!overlap(a, b)) return {a};
    const PaintRect both{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    std::vector<PaintRect> parts{PaintRect{a.x0, a.y0, a.x1, both.y0}, PaintRect{a.x0, both.y1, a.x1, a.y1},
                                 PaintRect{a.x0, both.y0, both.x0, both.y1}, PaintRect{both.x1, both.y0, a.x1, both.y1}};
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const PaintRect& r) { return r.empty(); }), parts.end());
    return parts;
}

namespace {

float areaOf(const PaintRect& r) { return r.empty() ? 0.0f : (r.x1 - r.x0) * (r.y1 - r.y0); }

PaintRect joined(PaintRect a, const PaintRect& b) {
    a.add(b);
    return a;
}

// Painting the bounding box instead of the two costs the area it adds: worth one paint less when that
// is at most a quarter of the two (all of it for overlapping ones, else the one added is cut around the
// other) and a few thousand pixels at most, so that small pieces beside a wide band (a border's slices
// beside the rows that came into view) do not grow it row by row.
bool worthJoining(const PaintRect& a, const PaintRect& b) {
    constexpr float kMostAdded = 4096.0f;
    const float added = areaOf(joined(a, b)) - areaOf(a) - areaOf(b);
    return added <= std::min((overlap(a, b) ? 1.0f : 0.25f) * (areaOf(a) + areaOf(b)), kMostAdded);
}


}  // namespace

void DamageRegion::add(const PaintRect& rect) {
    if (rect.empty()) return;
    // Whole pixels: rectangles that do not overlap as pixels never share one.
    PaintRect merged{std::floor(rect.x0), std::floor(rect.y0), std::ceil(rect.x1), std::ceil(rect.y1)};
    // Joining can make a rectangle that reaches others: join until none is worth it.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            if (!worthJoining(merged, rects_[i])) continue;
            merged.add(rects_[i]);
            rects_.erase(rects_.begin() + std::ptrdiff_t(i));
            again = true;
            break;
        }
    }
    insertApart(merged);
    reduce();
}

void DamageRegion::insertApart(const PaintRect& rect) {
    // A long thin change crossing a wide one (a border beside a row) is cut around it: no pixel may
    // belong to two rectangles.
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        if (!overlap(rect, rects_[i])) continue;
        const std::vector<PaintRect> parts = partsOutside(rect, rects_[i]);
        for (const PaintRect& part : parts) insertApart(part);
        return;
    }
    rects_.push_back(rect);
}

namespace {

// The box of rects[a] and rects[b] grown until it overlaps none of the others, and which it took in.
PaintRect joinedWithAllItReaches(const std::vector<PaintRect>& rects, std::size_t a, std::size_t b, std::vector<bool>& taken) {
    taken.assign(rects.size(), false);
    taken[a] = taken[b] = true;
    PaintRect box = joined(rects[a], rects[b]);
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (taken[i] || !overlap(box, rects[i])) continue;
            box.add(rects[i]);
            taken[i] = true;
            again = true;
        }
    }
    return box;
}

}  // namespace

void DamageRegion::reduce() {
    std::vector<bool> taken, bestTaken;
    while (rects_.size() > kMostRects) {
        // Too many pieces: the pair whose box (with what that box then reaches) adds the least area
        // becomes one; two thin borders far apart are not joined across the rows between them.
        PaintRect best;
        float bestGrowth = -1;
        for (std::size_t a = 0; a < rects_.size(); ++a) {
            for (std::size_t b = a + 1; b < rects_.size(); ++b) {
                const PaintRect box = joinedWithAllItReaches(rects_, a, b, taken);
                float growth = areaOf(box);
                for (std::size_t i = 0; i < rects_.size(); ++i) growth -= taken[i] ? areaOf(rects_[i]) : 0.0f;
                if (bestGrowth < 0 || growth < bestGrowth) {
                    bestGrowth = growth;
                    best = box;
                    bestTaken = taken;
                }
            }
        }
        std::vector<PaintRect> kept;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            if (!bestTaken[i]) kept.push_back(rects_[i]);
        }
        kept.push_back(best);
        rects_ = std::move(kept);
    }
}

PaintRect DamageRegion::bounds() const {
    PaintRect box;
    for (const PaintRect& r : rects_) box.add(r);
    return box;
}

float DamageRegion::area() const {
    float total = 0;
    for (const PaintRect& r : rects_) total += areaOf(r);
    return total;
}

PaintRect screenBoxOf(const PaintRect& part, const ImagePlacement& image, float pad) {
    if (image.u0 == image.u1 || image.v0 == image.v1) return PaintRect{};
    const auto atX = [&](float u) { return image.x0 + (u - image.u0) / (image.u1 - image.u0) * (image.x1 - image.x0); };
    const auto atY = [&](float v) { return image.y0 + (v - image.v0) / (image.v1 - image.v0) * (image.y1 - image.y0); };
    const float xa = atX(part.x0), xb = atX(part.x1), ya = atY(part.y0), yb = atY(part.y1);
    const PaintRect box{std::min(xa, xb) - pad, std::min(ya, yb) - pad, std::max(xa, xb) + pad, std::max(ya, yb) + pad};
    const PaintRect inside{std::max(box.x0, std::min(image.x0, image.x1)), std::max(box.y0, std::min(image.y0, image.y1)),
                           std::min(box.x1, std::max(image.x0, image.x1)), std::min(box.y1, std::max(image.y0, image.y1))};
    return inside.empty() ? PaintRect{} : inside;
}

DamageRegion PaintDamage::update(std::vector<DrawnWindow> windows) {
    DamageRegion damage;
    std::vector<bool> matched(last_.size(), false);
    for (const DrawnWindow& window : windows) {
        const auto before = std::find_if(last_.begin(), last_.end(),
                                         [&](const DrawnWindow& old) { return old.name == window.name; });
        if (before == last_.end()) {
            damage.add(window.rect);
            continue;
        }
        matched[static_cast<std::size_t>(before - last_.begin())] = true;
        if (before->hash == window.hash && before->rect == window.rect) continue;
        if (window.compared) {
            for (const PaintRect& r : window.changed.rects()) damage.add(r);
        } else {
            damage.add(before->rect);
            damage.add(window.rect);
        }
    }
    for (std::size_t i = 0; i < last_.size(); ++i) {
        if (!matched[i]) damage.add(last_[i].rect);
    }
    last_ = std::move(windows);
    return damage;
}
