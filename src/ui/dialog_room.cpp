#include "ui/dialog_room.h"

#include <imgui_internal.h>

#include <algorithm>

#include "ui/scale.h"

ImVec2 dialogRoom() {
    const ImVec2 window = ImGui::GetMainViewport()->Size;
    return ImVec2(std::max(window.x - S(40.0f), 0.0f), std::max(window.y - S(40.0f), 0.0f));
}

void keepNextDialogInWindow(ImVec2 minimumSize) {
    // The size last seen and the frame it changed in are kept in the drawing window's storage, so they
    // belong to this interface context: a remembered frame number means nothing to another context.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID widthKey = ImHashStr("dialog_room_width");
    const ImGuiID heightKey = ImHashStr("dialog_room_height");
    const ImGuiID resizedKey = ImHashStr("dialog_room_resized_in_frame");
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float lastWidth = storage->GetFloat(widthKey, 0.0f);
    if (viewport->Size.x != lastWidth || viewport->Size.y != storage->GetFloat(heightKey, 0.0f)) {
        // Not on the first sight of a size: a dialog that appears keeps the place its own code gives it.
        if (lastWidth > 0.0f) storage->SetInt(resizedKey, ImGui::GetFrameCount());
        storage->SetFloat(widthKey, viewport->Size.x);
        storage->SetFloat(heightKey, viewport->Size.y);
    }
    const ImVec2 room = dialogRoom();
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(minimumSize.x, room.x), std::min(minimumSize.y, room.y)), room);
    if (storage->GetInt(resizedKey, -1) == ImGui::GetFrameCount()) {
        ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    }
}
