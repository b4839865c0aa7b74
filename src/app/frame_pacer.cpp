/*
 * Turns input, client news and interface motion into how long the loop may sleep. The note methods
 * set the flags; noteFrame clears them after each drawn frame.
 */
#include "app/frame_pacer.h"

#include <algorithm>

double FramePacer::nextWait(double now, double displayInterval) const {
    const double since = now - lastFrame;
    // Checked in priority order: input, then busy frames, then client news, then the heartbeat.
    // For example, with a 1/60 s display interval and 0.01 s since the last frame, a busy pacer
    // waits about 0.0067 s.
    if (inputPending) return 0.0;
    if (busyFrames > 0) return std::max(0.0, displayInterval - since);
    if (clientChangePending) return std::max(0.0, followInterval - since);
    return std::max(0.0, heartbeat - since);
}

double FramePacer::holdBeforeFrame(double now, double minimumGap) const {
    return std::max(0.0, minimumGap - (now - lastFrame));
}

void FramePacer::noteInput() {
    inputPending = true;
    busyFrames = std::max(busyFrames, settleFrames);
}

void FramePacer::noteClientChange() { clientChangePending = true; }

void FramePacer::noteFrame(double now, bool wantsMore) {
    lastFrame = now;
    inputPending = false;
    clientChangePending = false;
    // Motion keeps one busy frame; without motion each frame uses one up, so input's three settle
    // frames drain over three frames.
    if (wantsMore) busyFrames = std::max(busyFrames, 1);
    else if (busyFrames > 0) --busyFrames;
}
