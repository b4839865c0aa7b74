// The two interface fonts, with the Latin, Chinese and Japanese glyphs the texts use.
#pragma once

struct ImFont;

extern ImFont* regularFont;  // 20 px, the default font
extern ImFont* largeFont;    // 28 px

// Adds both fonts to the atlas: the system CJK font when one exists, else the built-in font.
void loadFonts();
