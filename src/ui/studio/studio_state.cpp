/*
 * Holds the one Studio state object, created on first use.
 */
#include "ui/studio/studio_state.h"

StudioState& studioState() {
    static StudioState state;
    return state;
}
