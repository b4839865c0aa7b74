// Waiting for window events between frames without missing those Xlib has already read.
#pragma once

// Waits up to `seconds` for window events and handles them. Events that Xlib read into its queue while
// the last frame talked to the X server do not make the connection readable, so a plain wait would
// sleep through them: then it only handles them, at once. True when events ended the wait early.
bool waitForWindowEvents(double seconds);
