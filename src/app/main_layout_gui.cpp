#include "app/main_layout_gui.h"

#include <imgui.h>

#include "app/application_controller.h"
#include "app/theme_gui.h"
#include "app/ui_preferences.h"
#include "app/ui_globals.h"
#include "consent/consent_dialog_gui.h"
#include "consent/privacy_state.h"
#include "serial/port_selection.h"
#include "ui/dialogs/update_dialog.h"
#include "ui/studio/start_request.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_layout.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/file_dialog/file_dialog.h"

namespace {

// While disconnected the port list follows what is plugged in, once a second on the UI clock.
void refreshPortsWhileDisconnected() {
    static bool refreshed = false;
    static double lastRefresh = 0.0;
    if (controller.isConnected()) return;
    const double now = ImGui::GetTime();
    if (!refreshed) {
        loadUiPreferences();
        preferredPort = uiPreferences().lastPort;  // the port used last is chosen at start when present
    }
    if (!refreshed || now - lastRefresh >= 1.0) {
        const bool valid = selectedPort >= 0 && selectedPort < static_cast<int>(portNames.size());
        const std::string shownBefore = valid ? portNames[static_cast<std::size_t>(selectedPort)] : std::string();
        refreshPortList(true);
        followConnectedPort(shownBefore);
        refreshed = true;
        lastRefresh = now;
    }
}

}  // namespace

void MainLayout() {
    static bool firstFrame = true;
    if (firstFrame) {
        applyFirstFrameStyle();
        firstFrame = false;
    }
    // The style's sizes and the fonts are already at uiScale (set between frames).
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(S(10.0f), S(8.0f)));

    const ImGuiWindowFlags hostFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus |
                                       ImGuiWindowFlags_NoBackground;
    ImGui::Begin("MainLayout", nullptr, hostFlags);

    if (isPrivacyAccepted()) {
        handleStudioShortcuts();  // first, so a released jog key stops the machine before anything is drawn
        refreshPortsWhileDisconnected();
        carryOutStartRequests();
        const ImGuiWindowFlags workspaceFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
        ImGui::BeginChild("Workspace", ImVec2(0.0f, 0.0f), false, workspaceFlags);
        drawStudioLayout();
        ImGui::EndChild();
        drawStudioDialogs();
        drawFileBrowser();
        stopShortcutsUnderPopups();
    } else {
        drawConsentDialog();
        drawUpdateDialog();
    }

    ImGui::End();
    ImGui::PopStyleVar(1);
}
