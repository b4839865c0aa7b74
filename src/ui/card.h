// White panel cards: the child window every card of the screens is drawn in.
#pragma once

#include <imgui.h>

// Opens a card: white background, padding S(14, 12), border, no scrolling, and the title line when
// the title is not empty. Always close it with endCard, whatever this returns.
bool beginCard(const char* id, const char* title, const ImVec2& size);
// EndChild and the style pops of beginCard.
void endCard();
