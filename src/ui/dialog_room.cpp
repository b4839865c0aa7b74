#include "ui/dialog_room.h"

#include <algorithm>

#include "ui/scale.h"

ImVec2 dialogRoom() {
    const ImVec2 window = ImGui::GetMainViewport()->Size;
    return ImVec2(std::max(window.x - S(40.0f), 0.0f), std::max(window.y - S(40.0f), 0.0f));
}

void keepNextDialogInWindow(ImVec2 minimumSize) {
    static ImVec2 lastWindowSize;
    static int resizedInFrame = -1;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    if (viewport->Size.x != lastWindowSize.x || viewport->Size.y != lastWindowSize.y) {
        // Not on the first sight of a size: a dialog that appears keeps the place its own code gives it.
        if (lastWindowSize.x > 0.0f) resizedInFrame = ImGui::GetFrameCount();
        lastWindowSize = viewport->Size;
    }
    const ImVec2 room = dialogRoom();
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(minimumSize.x, room.x), std::min(minimumSize.y, room.y)), room);
    if (resizedInFrame == ImGui::GetFrameCount()) ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}
