/*
 * Example: a window ending at y 1080 over a work area ending at 1040 gets 48.
 */
#include "app/bottom_inset.h"

float computeBottomInset(int windowTop, int windowHeight, int workAreaTop, int workAreaHeight) {
    const int overlap = (windowTop + windowHeight) - (workAreaTop + workAreaHeight);
    return overlap < 0 ? 8.0f : static_cast<float>(overlap) + 8.0f;
}
