// Application-wide interface values shared by the frame loop and the layouts.
#pragma once

extern float bottomInset;    // pixels kept free at the bottom, recomputed every frame
extern float uiScale;        // the interface scale: 1 for the 1920 x 1080 design, set before each frame
extern bool compactLayout;   // the window is too small for the design at a legible scale
extern float uiScaleWanted;  // the scale asked for (content scale times the zoom setting), which uiScale may be below
extern bool quitRequested;   // set by the consent dialog's exit button; checked after every frame

// Every size in the interface passes through S.
inline float S(float size) { return size * uiScale; }
