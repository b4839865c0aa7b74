// The automatic Z-probe dialog: settings before the start, progress while it runs, and its result.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "app/application_controller.h"
#include "app/frame_activity_gui.h"
#include "app/i18n.h"
#include "machine/probe_settings.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// An indeterminate bar: a block that sweeps across the track.
void indeterminateBar() {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetFrameHeight());
    ImGui::Dummy(size);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const float rounding = ImGui::GetStyle().FrameRounding;
    drawList->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), ImGui::GetColorU32(ImGuiCol_FrameBg), rounding);
    // GetTime multiplied by 0.8 and wrapped to [0, 1) gives one sweep every 1.25 seconds.
    const float phase = static_cast<float>(std::fmod(ImGui::GetTime() * 0.8, 1.0));
    requestAnimationFrames();  // it sweeps at the display's rate, not at the rate of the machine's news
    const float block = size.x * 0.3f;
    // At phase 0 the block lies wholly left of the track; at phase 1 it lies wholly right. The
    // draw is clamped to the track. For example, with width 300 and block 90, phase 0.5 puts the
    // left edge at at.x + 105.
    const float left = at.x + (size.x + block) * phase - block;
    drawList->AddRectFilled(ImVec2(std::max(left, at.x), at.y), ImVec2(std::min(left + block, at.x + size.x), at.y + size.y),
                            ImGui::GetColorU32(ImGuiCol_PlotHistogram), rounding);
}

// This is the settings body, shown for any probe state that is not running, completed or failed.
// The plate thickness can be stepped by 0.1 or typed in.
void notProbedBody() {
    ProbeSettings& settings = probeSettings();
    ImGui::TextWrapped("%s", tr("probe.instructions"));
    ImGui::Spacing();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("probe.plate_thickness"));
    ImGui::SameLine();
    bool changed = false;
    if (feedbackButton("-###ProbeDialogThickness_minus", S(32.0f, 0.0f), FocusBlue)) {
        settings.plateThickness -= 0.1f;
        changed = true;
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(S(110.0f));
    changed |= ImGui::InputFloat("###ProbeDialogThickness", &settings.plateThickness, 0.0f, 0.0f, "%.2f");
    recordItem("###ProbeDialogThickness", ItemKind::Input);
    ImGui::SameLine();
    if (feedbackButton("+###ProbeDialogThickness_plus", S(32.0f, 0.0f), FocusBlue)) {
        settings.plateThickness += 0.1f;
        changed = true;
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("mm");
    // Both stepped and typed values pass through sanitizeProbeSettings before any save.
    sanitizeProbeSettings(settings);
    // Writes only when a button or the input changed the thickness, not on every frame.
    if (changed) saveProbeSettings();

    ImGui::Spacing();
    ImGui::TextWrapped("%s", tr("probe.max_travel_help"));
    ImGui::Spacing();
    if (labelledButton("common.close", "probe_cancel", S(140.0f, 36.0f), FocusBlue)) {
        controller.resetProbeStatus();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Start stays disabled unless the controller reports that it is ready and idle.
    ImGui::BeginDisabled(!controller.isReadyIdle());
    if (labelledButton("probe.start", "probe_confirm_start", S(180.0f, 36.0f), AccentBlue)) startZProbe(controller);
    ImGui::EndDisabled();
}

void runningBody(const ProbeSnapshot& probe) {
    ImGui::TextUnformatted(tr("probe.running"));
    indeterminateBar();
    // The translated text is the format string, and the float is widened to double for printf.
    ImGui::Text(tr("probe.running_values"), static_cast<double>(probe.plateThickness));
    ImGui::Spacing();
    if (labelledButton("button.stop", "probe_stop", S(140.0f, 36.0f), AccentRed)) controller.stopJob();
}

void completeBody() {
    ImGui::TextColored(AccentGreen, "%s", tr("probe.success"));
    // Reads the work Z from the latest status snapshot at draw time.
    ImGui::Text(tr("probe.success_z"), static_cast<double>(controller.statusSnapshot().workPos[2]));
    ImGui::TextWrapped("%s", tr("probe.remove_plate"));
    ImGui::Spacing();
    if (labelledButton("common.ok", "probe_done", S(140.0f, 36.0f), AccentGreen)) {
        // Like the other closing buttons, this resets the probe status before it closes the popup.
        controller.resetProbeStatus();
        ImGui::CloseCurrentPopup();
    }
}

void failedBody(const ProbeSnapshot& probe) {
    ImGui::TextColored(AccentRed, "%s", tr("probe.failed"));
    ImGui::TextWrapped("%s", probe.message.c_str());
    ImGui::Spacing();
    if (labelledButton("common.close", "probe_failed_close", S(140.0f, 36.0f), FocusBlue)) {
        controller.resetProbeStatus();
        ImGui::CloseCurrentPopup();
    }
}

}  // namespace

// Runs every frame. It opens the popup once per request from the studio state and clears that
// request, then picks a body from the controller's probe state.
void drawProbeDialog() {
    loadProbeSettings();
    const std::string title = makeLabel("probe.dialog_title", "z_probe_dialog");
    StudioState& state = studioState();
    if (state.probeDialogRequested) {
        ImGui::OpenPopup(title.c_str());
        state.probeDialogRequested = false;
    }
    // Equal minimum and maximum widths fix the width at 520, while the height follows the
    // auto-resize.
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(520.0f), 0.0f), ImVec2(S(520.0f), FLT_MAX));
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                                            ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    // Taking one snapshot means the switch and the chosen body see the same probe state.
    const ProbeSnapshot probe = controller.probeSnapshot();
    switch (probe.state) {
        case kOperationRunning: runningBody(probe); break;
        case kOperationCompleted: completeBody(); break;
        case kOperationFailed: failedBody(probe); break;
        default: notProbedBody(); break;
    }
    ImGui::EndPopup();
}
