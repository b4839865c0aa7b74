// The 41 vector icons of the interface, by number, and their names.
#pragma once

enum class IconId : int {
    Home, Play, Pause, Stop, Reset, Unlock, Checklist, Spindle, Laser, Frame,
    Zero, ResetX, ResetY, ResetZ, ResetXYZ, Plug, File, Send, ComboArrow, JogUp,
    JogDown, JogLeft, JogRight, JogUpLeft, JogUpRight, JogDownLeft, JogDownRight, ZUp, ZDown, ViewTop,
    ViewFront, ViewLeft, ViewIso, ViewFit, ViewPersp, CompactMode, Globe, Check, Warn, Info,
    Dot,
};

constexpr int kIconCount = 41;

// "Home", "Play", ... for the numbers 0 to 40; "" for any other.
const char* iconName(IconId icon);
