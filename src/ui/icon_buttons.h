// Buttons that show one of the kit's icons: device tiles, jog pad keys, header, 3D-view toolbar and warning buttons.
#pragma once

#include <imgui.h>

#include "ui/icon_id.h"

// A tile labelled makeLabel(key, id) whose icon stands for the text; tr(key) is its tooltip. The caller
// chooses its colours by pushing Button, ButtonHovered and ButtonActive.
bool tileButton(const char* key, const char* id, IconId icon, const ImVec2& size, const ImVec4& pulseColour);
// The same with a tooltip of its own (the text with its key, for example), also its recorded label.
bool tileButton(const char* key, const char* id, IconId icon, const ImVec2& size, const ImVec4& pulseColour,
                const char* tooltip);
// A button labelled makeLabel(key, id) showing only the icon, drawn in colour (a warning's amber or red);
// tr(key) is its tooltip and the name the screen reader and tests see.
bool colouredIconButton(const char* key, const char* id, IconId icon, const ImVec2& size, const ImVec4& colour);
// A key of the jog pad (id such as "##StudioJogZPlus"); tooltip may be null.
bool padButton(const char* id, IconId icon, const ImVec2& size, const char* tooltip);
// A S(42, 34) icon button of the Studio header.
bool headerIconButton(const char* id, IconId icon, const char* tooltip);
// A S(24) square button of the 3D view's toolbar, id "##viewicon_" + name.
bool toolbarIconButton(IconId icon, const char* tooltip, bool selected, const char* name);
