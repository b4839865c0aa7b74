// How far the bottom of the interface must stay clear of the desktop task bar.
#pragma once

// 8 pixels when the window lies inside the monitor's work area, else the overlap below it plus 8.
float computeBottomInset(int windowTop, int windowHeight, int workAreaTop, int workAreaHeight);
