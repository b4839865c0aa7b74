// Keys pressed and released between two frames: the release waits for the next frame, so that the
// frame in between sees the key down (Dear ImGui 1.86 keeps key states, not key events, and would miss
// a quick tap of Backspace, Enter or an arrow key that arrives together with its release).
#pragma once

#include <vector>

class KeyReleaseDelay {
public:
    // A key press (`pressed`) or release arrived; true when it goes to the interface now, false for a
    // release held back until frameDrawn.
    bool forwardNow(int key, bool pressed);
    // A frame was drawn: the keys whose releases were held back, to forward now.
    std::vector<int> frameDrawn();

private:
    std::vector<int> pressedSinceFrame_;
    std::vector<int> heldReleases_;
};
