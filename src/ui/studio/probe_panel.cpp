// The Z probe panel of workflow step 4: plate thickness, status, Z zero by hand and the probe start.
#include <imgui.h>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "machine/probe_settings.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// Running comes first, then Failed, then the notice decides between complete and ready; a running
// probe is green only while the notice is set, otherwise grey. The same text is drawn and
// recorded.
void statusLine(const ProbeSnapshot& probe, bool notice) {
    const ImVec4 green(0.10f, 0.62f, 0.35f, 1.0f);
    const ImVec4 grey(0.48f, 0.52f, 0.60f, 1.0f);
    const ImVec4 red(0.88f, 0.24f, 0.28f, 1.0f);
    const char* key = nullptr;
    ImVec4 colour = grey;
    if (probe.state == kOperationRunning) {
        key = "probe.status_running";
        colour = notice ? green : grey;
    } else if (probe.state == kOperationFailed) {
        key = "probe.status_failed";
        colour = red;
    } else if (notice) {
        key = "probe.status_complete";
        colour = green;
    } else {
        key = "probe.status_ready";
    }
    ImGui::TextColored(colour, "%s", tr(key));
    recordItem("StudioProbeStatus", ItemKind::Other, tr(key));
}

// Disabled when the panel is not enabled or a probe is already running, and the label swaps to the
// running text meanwhile. A click starts the probe and raises probeDialogRequested in the studio
// state; the return value only reports the click.
bool startButton(bool enabled, bool running, const ImVec2& size) {
    ImGui::BeginDisabled(!enabled || running);
    const bool clicked =
        labelledButton(running ? "probe.running_short" : "probe.start_short", "standard_z_probe", size, FocusBlue);
    if (lastItemHovered()) showTooltip(tr("probe.max_travel_help"));
    ImGui::EndDisabled();
    if (clicked) {
        startZProbe(controller);
        studioState().probeDialogRequested = true;
    }
    return clicked;
}

}  // namespace

bool drawProbePanel(bool enabled, bool withZeroButton) {
    // Called on every draw, before the settings reference is taken and edited below.
    loadProbeSettings();
    const ProbeSnapshot probe = controller.probeSnapshot();
    const bool running = probe.state == kOperationRunning;
    ProbeSettings& settings = probeSettings();

    ImGui::TextUnformatted(tr("probe.plate_thickness"));
    // The thickness cannot be edited while a probe runs.
    ImGui::BeginDisabled(running);
    // Leaves room on the line for the "mm" label and the item spacing between them.
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("mm").x - ImGui::GetStyle().ItemSpacing.x);
    const bool changed = ImGui::InputFloat("##ProbePlateThickness", &settings.plateThickness, 0.0f, 0.0f, "%.2f");
    recordItem("##ProbePlateThickness", ItemKind::Input);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::TextUnformatted("mm");
    // Runs every frame, after the edit and before the save, so a typed value is passed through
    // sanitizeProbeSettings before it is stored; saving happens only on a frame where the input
    // reported a change.
    sanitizeProbeSettings(settings);
    if (changed) saveProbeSettings();

    statusLine(probe, controller.getProbeNotice());
    ImGui::Spacing();

    bool zeroClicked = false;
    // Without the zero button the start button takes the whole width; false is returned because no
    // Z zero click can happen here.
    if (!withZeroButton) {
        startButton(enabled, running, ImVec2(-FLT_MIN, S(36.0f)));
        return false;
    }
    if (ImGui::BeginTable("StandardZProbeActions", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        // Z zero can only be set while the controller reports ready and idle.
        ImGui::BeginDisabled(!controller.isReadyIdle());
        if (tileButton("tooltip.set_work_zero_z", "standard_probe_zero_z", IconId::ResetZ, ImVec2(-FLT_MIN, S(36.0f)),
                       FocusBlue)) {
            controller.setWorkZero("Z");
            zeroClicked = true;
        }
        ImGui::EndDisabled();
        ImGui::TableNextColumn();
        startButton(enabled, running, ImVec2(-FLT_MIN, S(36.0f)));
        ImGui::EndTable();
    }
    // Reports the Z zero click only; a probe start is not part of the return value.
    return zeroClicked;
}
