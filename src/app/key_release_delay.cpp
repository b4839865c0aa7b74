/*
 * Remembers the keys pressed since the last frame. A release of one of them is held once per key
 * until frameDrawn clears the presses and returns the held releases.
 */
#include "app/key_release_delay.h"

#include <algorithm>

bool KeyReleaseDelay::forwardNow(int key, bool pressed) {
    const bool pressedBefore =
        std::find(pressedSinceFrame_.begin(), pressedSinceFrame_.end(), key) != pressedSinceFrame_.end();
    if (pressed) {
        if (!pressedBefore) pressedSinceFrame_.push_back(key);
        return true;
    }
    // A release whose press came before the last frame goes through at once.
    if (!pressedBefore) return true;
    if (std::find(heldReleases_.begin(), heldReleases_.end(), key) == heldReleases_.end()) heldReleases_.push_back(key);
    return false;
}

std::vector<int> KeyReleaseDelay::frameDrawn() {
    pressedSinceFrame_.clear();
    std::vector<int> releases;
    releases.swap(heldReleases_);
    return releases;
}
