// Application-wide interface values shared by the frame loop and the layouts.
#pragma once

extern float bottomInset;    // pixels kept free at the bottom, recomputed every frame
extern float uiScale;        // factor for paddings and spacings; 1.0 at the start of every frame
extern bool quitRequested;   // set by the consent dialog's exit button; checked after every frame

// Every size in the interface passes through S.
inline float S(float size) { return size * uiScale; }
