// The two interface fonts, with the Latin, Chinese and Japanese glyphs the texts use.
#pragma once

struct ImFont;

extern ImFont* regularFont;  // 20 px at scale 1, the default font
extern ImFont* largeFont;    // 28 px at scale 1

// Adds both fonts to the atlas at their sizes times the interface scale: the system CJK font when one
// exists, else the built-in font.
void loadFonts(float scale = 1.0f);
