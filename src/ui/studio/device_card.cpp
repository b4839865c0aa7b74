// The device-control card: machine actions, work-zero tiles and the laser test with its safety question.
#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "ui/dialogs/config_dialog.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_rules.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// The export button sits at the right edge, its width clamped between S(86) and S(112). For
// example, a 50-pixel label gives max(86, 70) = 86 at a scale of 1.
void titleRow() {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("panel.device_control"));
    const float width =
        std::min(S(112.0f), std::max(S(86.0f), ImGui::CalcTextSize(tr("button.export_machine_config")).x + S(20.0f)));
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - width);
    if (labelledButton("button.export_machine_config", "studio_machine_configuration", ImVec2(width, S(32.0f)), FocusBlue)) {
        openConfigDialog();
    }
    if (lastItemHovered()) showTooltip(tr("tooltip.export_machine_config"));
    ImGui::Separator();
    ImGui::Spacing();
}

// The controller's family and version as it introduced itself, with the receive buffer the stream
// fills in its tooltip; plain "GRBL" until it has said more.
void controllerRow() {
    ImGui::TextDisabled("%s", tr("label.controller"));
    ImGui::SameLine(0.0f, S(10.0f));
    const FirmwareInfo firmware = controller.getFirmwareInfo();
    // A negative version part means the controller has not yet given its version, so plain GRBL is
    // shown.
    if (!controller.isConnected() || firmware.versionMajor < 0 || firmware.versionMinor < 0) {
        ImGui::TextUnformatted("GRBL");
        recordItem("studio_controller_row", ItemKind::Other, "GRBL");
        return;
    }
    const char* family = firmwareFamilyName(firmware.family);
    // This shows the family name, or GRBL when the family has no name, followed by "major.minor",
    // for example "GRBL 1.1".
    std::string text = std::string(*family != '\0' ? family : "GRBL") + " " + std::to_string(firmware.versionMajor) +
                       "." + std::to_string(firmware.versionMinor);
    // Its name greyed while it does not respond, with since when under it in the alarm colour.
    if (const std::optional<std::time_t> since = controller.notRespondingSince()) {
        ImGui::TextDisabled("%s", text.c_str());
        recordItem("studio_controller_row", ItemKind::Other, text.c_str());
        const std::string silent = notRespondingLabel(*since);
        ImGui::TextColored(AccentRed, "%s", silent.c_str());
        recordItem("studio_not_responding", ItemKind::Other, silent.c_str());
        return;
    }
    ImGui::TextUnformatted(text.c_str());
    recordItem("studio_controller_row", ItemKind::Other, text.c_str());
    if (firmware.optionsSeen && lastItemHovered()) {
        // The buffer size the controller reported is used when it is positive. Otherwise
        // RX_BUFFER_SIZE is used.
        const int buffer = firmware.receiveBufferBytes > 0 ? firmware.receiveBufferBytes : RX_BUFFER_SIZE;
        showTooltip(formatNumberMessage("device.receive_buffer", buffer).c_str());
    }
}

void machineActions() {
    if (!ImGui::BeginTable("StudioMachineActions", 4, ImGuiTableFlags_SizingStretchSame)) return;
    const ImVec2 size(-FLT_MIN, S(34.0f));
    // Home and unlock share one condition and one disabled block. Soft reset needs only an open
    // port, and frame needs canFrame.
    const bool homeOrUnlock = controller.isReadyForHomeOrUnlock();
    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!homeOrUnlock);
    const std::string home = withShortcutKey(tr("button.home"), ShortcutAction::Home);
    if (tileButton("button.home", "studio_home", IconId::Home, size, FocusBlue, home.c_str())) controller.home();
    ImGui::TableNextColumn();
    const std::string unlock = withShortcutKey(tr("button.unlock"), ShortcutAction::Unlock);
    if (tileButton("button.unlock", "studio_unlock", IconId::Unlock, size, FocusBlue, unlock.c_str())) controller.unlock();
    ImGui::EndDisabled();
    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!controller.isPortOpen());
    if (tileButton("button.soft_reset", "studio_reset", IconId::Reset, size, FocusBlue)) controller.softReset();
    ImGui::EndDisabled();
    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!controller.canFrame());
    if (tileButton("button.frame", "studio_frame", IconId::Frame, size, FocusBlue)) controller.runFrame();
    ImGui::EndDisabled();
    ImGui::EndTable();
}

void zeroActions() {
    // All four zero tiles are disabled unless the controller is ready and idle. Each tile passes
    // its axes, or "ALL", to zeroAction.
    ImGui::BeginDisabled(!controller.isReadyIdle());
    if (ImGui::BeginTable("StudioZeroActions", 4, ImGuiTableFlags_SizingStretchSame)) {
        const ImVec2 size(-FLT_MIN, S(34.0f));
        const struct {
            const char* key;
            const char* id;
            IconId icon;
            const char* axes;
        } tiles[] = {{"tooltip.set_work_zero_x", "studio_zero_x", IconId::ResetX, "X"},
                     {"tooltip.set_work_zero_y", "studio_zero_y", IconId::ResetY, "Y"},
                     {"tooltip.set_work_zero_z", "studio_zero_z", IconId::ResetZ, "Z"},
                     {"tooltip.set_all_work_zeros", "studio_zero_all", IconId::ResetXYZ, "ALL"}};
        for (const auto& tile : tiles) {
            ImGui::TableNextColumn();
            if (tileButton(tile.key, tile.id, tile.icon, size, FocusBlue)) zeroAction(tile.axes);
        }
        ImGui::EndTable();
    }
    ImGui::EndDisabled();
}

// Confirming sets `laserConfirmed` and switches the laser on. From then on, the on button turns it
// on directly without asking again.
void laserSafetyPopup(StudioState& state) {
    const std::string title = makeLabel("laser.confirm_title", "LaserSafetyConfirm");
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(420.0f));
    ImGui::Text(tr("laser.safety_warning"), state.laserPower);
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    if (labelledButton("common.cancel", "laser_cancel", S(110.0f, 36.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Button, AccentAmber);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1.0f, 0.70f, 0.25f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.90f, 0.50f, 0.08f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    if (labelledButton("common.confirm", "laser_confirm", S(110.0f, 36.0f), AccentAmber)) {
        state.laserConfirmed = true;
        controller.laserControl(true, state.laserPower);
        ImGui::CloseCurrentPopup();
    }
    // This pops the four colours pushed above.
    ImGui::PopStyleColor(4);
    ImGui::EndPopup();
}

void laserActions(StudioState& state) {
    if (!ImGui::BeginTable("StudioLaserActions", 2, ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableSetupColumn("Power", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Toggle", ImGuiTableColumnFlags_WidthFixed, S(42.0f));
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::SliderInt("##StudioLaserPower", &state.laserPower, 0, 1000, "%d");
    recordItem("##StudioLaserPower", ItemKind::Slider);
    // A typed value, for example one entered with ctrl-click, can leave the slider's range, so the
    // power is clamped back to 0..1000 afterwards.
    state.laserPower = std::clamp(state.laserPower, 0, 1000);

    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!controller.isReadyForLaser());
    const ImVec2 size(-FLT_MIN, S(34.0f));
    if (controller.isLaserOn()) {
        ImGui::PushStyleColor(ImGuiCol_Button, AccentRed);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1.0f, 0.31f, 0.31f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.84f, 0.12f, 0.14f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
        if (tileButton("button.laser_off", "studio_laser_toggle", IconId::Laser, size, AccentRed)) {
            controller.laserControl(false, 10);
        }
        ImGui::PopStyleColor(4);
    } else if (tileButton("button.laser_on", "studio_laser_toggle", IconId::Laser, size, AccentAmber)) {
        if (state.laserConfirmed) controller.laserControl(true, state.laserPower);
        else ImGui::OpenPopup(makeLabel("laser.confirm_title", "LaserSafetyConfirm").c_str());
    }
    ImGui::EndDisabled();
    laserSafetyPopup(state);
    ImGui::EndTable();
}

}  // namespace

void drawDeviceCard(float height) {
    // The parts are drawn from top to bottom in this order inside one card of the given height.
    beginCard("StudioDevice", "", ImVec2(0.0f, height));
    titleRow();
    controllerRow();
    drawGamepadLabel();
    ImGui::Spacing();
    machineActions();
    ImGui::Spacing();
    zeroActions();
    ImGui::Spacing();
    laserActions(studioState());
    endCard();
}
