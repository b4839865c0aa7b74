// The tool change settings: the strategy, the positions in machine coordinates, the safe Z and the
// probe's feed and depth. Saved to the data folder with Save; the next job takes them.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "machine/send_stages_setup.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// Holds the working copy the dialog edits. The stage's settings change only when Save calls
// saveToolChangeSettings, so Close throws the edits away. requestToolChangeSettingsDialog
// refreshes the copy each time the dialog is asked for.
struct SettingsDialogState {
    ToolChangeSettings edited;
};

SettingsDialogState& dialogState() {
    static SettingsDialogState state;
    return state;
}

// Where the values start: after the widest label, a checkbox's square included.
float valueColumn() {
    // This is measured again on every frame. Plain labels count their text width only. Checkbox
    // labels also count the square before them, which is the frame height plus the inner spacing.
    // The result is window padding plus the widest label plus 16 scaled units.
    float widest = 0.0f;
    for (const char* key : {"tool_change.strategy", "tool_change.safe_z", "tool_change.probe_feed", "tool_change.probe_depth"})
        widest = std::max(widest, ImGui::CalcTextSize(tr(key)).x);
    const float box = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
    for (const char* key : {"tool_change.change_position", "tool_change.sensor_position", "tool_change.plate_position"})
        widest = std::max(widest, box + ImGui::CalcTextSize(tr(key)).x);
    return ImGui::GetStyle().WindowPadding.x + widest + S(16.0f);
}

// The combo index is a position in this array. strategyRow maps that index back to a strategy
// through it and assumes exactly four entries.
constexpr ToolChangeStrategy kStrategies[] = {ToolChangeStrategy::Ignore, ToolChangeStrategy::Manual,
                                              ToolChangeStrategy::ManualRezero, ToolChangeStrategy::FixedSensor};

void strategyRow(ToolChangeSettings& s) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("tool_change.strategy"));
    ImGui::SameLine(valueColumn());
    std::string keys[4];
    const char* items[4];
    int index = 0;
    for (int i = 0; i < 4; ++i) {
        keys[i] = std::string("tool_change.strategy_") + toolChangeStrategyKey(kStrategies[i]);
        items[i] = tr(keys[i].c_str());
        // If the current strategy is not in the table, index stays 0 and the combo shows the first
        // entry.
        if (kStrategies[i] == s.strategy) index = i;
    }
    ImGui::SetNextItemWidth(S(300.0f));
    // The strategy is written only when the combo reports a pick.
    if (feedbackCombo("##ToolChangeStrategy", &index, items, 4)) s.strategy = kStrategies[index];
}

// A machine XY that may be unset: a checkbox, the two values, and a button that takes where the
// machine stands now.
void positionRow(const char* key, const char* id, std::optional<MachineXY>& position) {
    // The scoped ID lets the three rows reuse the same X, Y and here widgets without their IDs
    // colliding.
    ImGui::PushID(id);
    bool set = position.has_value();
    // Ticking the box sets a default MachineXY. Unticking it drops the position entirely.
    if (feedbackCheckbox(key, id, &set)) {
        if (set) position = MachineXY{};
        else position.reset();
    }
    ImGui::SameLine(valueColumn());
    ImGui::BeginDisabled(!set);
    // An unset position shows default values in disabled fields.
    MachineXY value = position.value_or(MachineXY{});
    ImGui::SetNextItemWidth(S(100.0f));
    const std::string xId = std::string("X###") + id + "_x";
    bool changed = ImGui::InputDouble(xId.c_str(), &value.x, 0, 0, "%.3f");
    recordItem(xId.c_str(), ItemKind::Input);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(S(100.0f));
    const std::string yId = std::string("Y###") + id + "_y";
    changed |= ImGui::InputDouble(yId.c_str(), &value.y, 0, 0, "%.3f");
    recordItem(yId.c_str(), ItemKind::Input);
    ImGui::EndDisabled();
    // Typed values are written back only while the box is ticked.
    if (changed && set) position = value;
    ImGui::SameLine();
    // The Here button reads the machine position from the latest status snapshot and converts it
    // with reportedMm into the units it stores. It sets the position even if the box was unticked,
    // so the box shows ticked on the next frame.
    ImGui::BeginDisabled(!controller.isConnected());
    const std::string hereId = std::string(id) + "_here";
    if (labelledButton("tool_change.here", hereId.c_str(), S(0.0f, 0.0f), FocusBlue)) {
        const StatusReport status = controller.statusSnapshot();
        const MotionSettings reports = controller.getMotionSettings();  // positions may come in inches
        position = MachineXY{reports.reportedMm(status.machinePos[0]), reports.reportedMm(status.machinePos[1])};
    }
    ImGui::EndDisabled();
    if (lastItemHovered()) showTooltip(tr("tool_change.here_tooltip"));
    ImGui::PopID();
}

// Writes straight into the edited settings, with no range check here. Gaps in the settings are
// reported below through missingToolChangeSetting.
void numberRow(const char* key, const char* id, double& value) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(key));
    ImGui::SameLine(valueColumn());
    ImGui::SetNextItemWidth(S(120.0f));
    const std::string label = std::string("###") + id;
    ImGui::InputDouble(label.c_str(), &value, 0, 0, "%.3f");
    recordItem(label.c_str(), ItemKind::Input);
}

}  // namespace

// The copy is taken before the flag is raised, so the dialog opens on the stage's current
// settings. The popup itself opens on the next call to drawToolChangeSettingsDialog.
void requestToolChangeSettingsDialog() {
    dialogState().edited = toolChangeStage().settings();
    studioState().toolChangeSettingsRequested = true;
}

void drawToolChangeSettingsDialog() {
    const std::string title = makeLabel("tool_change.settings_title", "tool_change_settings_dialog");
    StudioState& state = studioState();
    // The flag is cleared at once, so OpenPopup runs only once for each request.
    if (state.toolChangeSettingsRequested) {
        ImGui::OpenPopup(title.c_str());
        state.toolChangeSettingsRequested = false;
    }
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(720.0f), 0.0f), ImVec2(S(720.0f), FLT_MAX));
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Nothing more is drawn while the popup is closed.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    ToolChangeSettings& s = dialogState().edited;
    strategyRow(s);
    ImGui::Spacing();
    ImGui::TextWrapped("%s", tr("tool_change.machine_note"));
    ImGui::Spacing();
    positionRow("tool_change.change_position", "tool_change_change_position", s.changePosition);
    positionRow("tool_change.sensor_position", "tool_change_sensor_position", s.sensorPosition);
    positionRow("tool_change.plate_position", "tool_change_plate_position", s.platePosition);
    ImGui::Spacing();
    numberRow("tool_change.safe_z", "tool_change_safe_z", s.safeZ);
    numberRow("tool_change.probe_feed", "tool_change_probe_feed", s.probeFeed);
    numberRow("tool_change.probe_depth", "tool_change_probe_depth", s.probeDepth);
    // A non-empty result is shown in red. It does not disable Save.
    const std::string missing = missingToolChangeSetting(s);
    if (!missing.empty()) {
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
        ImGui::TextWrapped("%s", missing.c_str());
        ImGui::PopStyleColor();
        recordItem("ToolChangeSettingsMissing", ItemKind::Other, missing.c_str());
    }
    ImGui::Spacing();
    if (labelledButton("common.close", "tool_change_settings_cancel", S(140.0f, 36.0f), FocusBlue)) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Save stores the settings and closes. The dialog's working copy is left as it was until the
    // next request.
    if (labelledButton("tool_change.save", "tool_change_settings_save", S(160.0f, 36.0f), AccentBlue)) {
        saveToolChangeSettings(s);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
