/*
 * Decides whether another frame is needed soon. It compares this frame's interaction state with
 * what the previous call saw, and adds a one-shot animation request.
 */
#include "app/frame_activity_gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/click_pulse.h"

namespace {

bool animationRequested = false;

}  // namespace

void requestAnimationFrames() { animationRequested = true; }

bool frameWantsMore() {
    // Kept between calls, so a hover or popup change counts as busy for exactly one call.
    static ImGuiID lastHovered = 0;
    static int lastPopups = 0;
    const ImGuiContext& g = *GImGui;
    const ImGuiIO& io = g.IO;
    bool busy = animationRequested || !pulseList.empty() || g.ActiveId != 0 || g.HoveredId != lastHovered ||
                g.OpenPopupStack.Size != lastPopups;
    for (bool down : io.MouseDown) busy = busy || down;
    lastHovered = g.HoveredId;
    lastPopups = g.OpenPopupStack.Size;
    // The request lasts one call only, so an animation must ask again every frame.
    animationRequested = false;
    return busy;
}
