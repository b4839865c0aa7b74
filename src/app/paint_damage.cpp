#include "app/paint_damage.h"

#include <algorithm>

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

PaintRect PaintDamage::update(std::vector<DrawnWindow> windows) {
    PaintRect damage;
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
            damage.add(window.changed);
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
