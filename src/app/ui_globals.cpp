/*
 * Storage and start values of the interface globals declared in the header.
 */
#include "app/ui_globals.h"

float bottomInset = 8.0f;
float uiScale = 1.0f;
bool compactLayout = false;
float uiScaleWanted = 1.0f;
bool quitRequested = false;
