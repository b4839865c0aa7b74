// When to draw the next frame: at once after input and at the display's rate while the interface
// moves; news from the client (a streaming job, a moving machine) at a limited rate; otherwise only at
// a slow heartbeat, so an idle program uses next to no processor and a streaming one little more.
#pragma once

struct FramePacer {
    double heartbeat = 0.5;        // seconds between frames while nothing happens: clocks of whole seconds and the
                                   // port list stay right, a held job or an idle window costs next to nothing
    double followInterval = 0.08;  // client news is drawn at most this often: 12.5 frames a second
    int settleFrames = 3;          // frames drawn at the display's rate after input, so hover and popups settle

    double lastFrame = 0.0;
    int busyFrames = 0;
    bool inputPending = false;
    bool clientChangePending = false;

    // How long the loop may wait for events before drawing, from `now`.
    double nextWait(double now, double displayInterval) const;
    // Input arrived (keys, mouse, focus): the next frame is drawn at once, then a few at the display's rate.
    void noteInput();
    // The client (or another program) has news to show: drawn followInterval after the last frame.
    void noteClientChange();
    // How long to hold a frame back so that frames stay at least `minimumGap` apart (no vertical sync).
    double holdBeforeFrame(double now, double minimumGap) const;
    // A frame was drawn, started at `now`; `wantsMore` when it shows the interface in motion.
    void noteFrame(double now, bool wantsMore);
};
