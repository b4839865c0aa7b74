// Scaled sizes for pairs of lengths; single lengths use S from the application globals.
#pragma once

#include <imgui.h>

#include "app/ui_globals.h"

inline ImVec2 S(float x, float y) { return ImVec2(x * uiScale, y * uiScale); }
inline ImVec2 S(const ImVec2& size) { return S(size.x, size.y); }

