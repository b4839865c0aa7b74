// When to draw the next frame: at once after input, at the display's rate while something moves or a
// job streams, and otherwise only at a slow heartbeat, so an idle program uses next to no processor.
#pragma once

struct FramePacer {
    double heartbeat = 0.25;  // seconds between frames while nothing happens (clocks and port list stay right)
    int settleFrames = 3;     // frames drawn at the display's rate after a wake-up, so hover and popups settle

    double lastFrame = 0.0;
    int busyFrames = 0;

    // How long the loop may wait for events before drawing, from `now`.
    double nextWait(double now, double displayInterval) const;
    // The wait ended before its time: an input event or a wake-up from the client's worker.
    void noteEarlyWake();
    // How long to hold a frame back so that frames stay at least `minimumGap` apart (no vertical sync).
    double holdBeforeFrame(double now, double minimumGap) const;
    // A frame was drawn at `now`; `wantsMore` when it shows something in motion.
    void noteFrame(double now, bool wantsMore);
};
