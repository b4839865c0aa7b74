// The light theme of the interface.
#pragma once

// The dark preset with the light theme's sizes and colours written over it.
void applyLightTheme();

// The two values the main layout sets on its first frame.
void applyFirstFrameStyle();

// The light theme with every size multiplied by the interface scale (paddings, spacings, roundings,
// scroll bars, grabs); the software renderer's line setting is kept. Called between frames.
void applyInterfaceStyle(float scale);
