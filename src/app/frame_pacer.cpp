#include "app/frame_pacer.h"

#include <algorithm>

double FramePacer::nextWait(double now, double displayInterval) const {
    const double since = now - lastFrame;
    if (busyFrames > 0) return std::max(0.0, displayInterval - since);
    return std::max(0.0, heartbeat - since);
}

double FramePacer::holdBeforeFrame(double now, double minimumGap) const {
    return std::max(0.0, minimumGap - (now - lastFrame));
}

void FramePacer::noteEarlyWake() { busyFrames = std::max(busyFrames, settleFrames); }

void FramePacer::noteFrame(double now, bool wantsMore) {
    lastFrame = now;
    if (wantsMore) busyFrames = std::max(busyFrames, 1);
    else if (busyFrames > 0) --busyFrames;
}
