// The corner and centre probing dialog: a tab for a corner of the stock through the touch plate, one for
// a hole or boss centre; the run's progress, its result in work coordinates and the work zero set from
// it only on the operator's confirmation.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "machine/centre_probe.h"
#include "machine/corner_probe.h"
#include "machine/probe_settings.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// A single instance of this state lives for the whole program (see dialogState). A routine that is
// still running therefore survives closing and reopening the dialog.
struct ProbingDialogState {
    bool centreTab = false;
    CornerProbeSettings corner;
    CentreProbeSettings centre;
    std::shared_ptr<TouchRoutine> run;
    const char* note = "";  // translation key of what became of the last result (set or discarded)
};

ProbingDialogState& dialogState() {
    static ProbingDialogState state;
    return state;
}

// The fast feed, the slow feed and the retract come from constants, not from the stored settings.
TouchFeeds probeFeeds() { return TouchFeeds{kProbeFastFeed, kProbeSlowFeed, kProbeRetract}; }

// The stored plate, tool and feeds put into the settings of both runs.
void takeStoredSettings(ProbingDialogState& s) {
    // This runs on every frame the dialog is shown without a run in progress. Edits made in
    // storedRows therefore reach both settings on the next frame, while during a run the settings
    // stay as they were when it started.
    const ProbeSettings& stored = probeSettings();
    s.corner.plateThickness = stored.cornerPlateThickness;
    s.corner.wallOffsetX = stored.wallOffsetX;
    s.corner.wallOffsetY = stored.wallOffsetY;
    s.corner.toolDiameter = stored.toolDiameter;
    s.corner.search = stored.maxTravel;
    s.corner.lift = kProbeLift;
    s.corner.feeds = probeFeeds();
    s.centre.toolDiameter = stored.toolDiameter;
    s.centre.feeds = probeFeeds();
}

// The value column is placed after the widest label of both tabs, so the inputs line up at the
// same x whichever tab, and whichever rows, are shown. With a padding of 8 and a widest label of
// 120 at a scale of 1, the column starts at 8 + 120 + 16 = 144.
float valueColumn() {
    float widest = 0.0f;
    for (const char* key : {"probing.plate_thickness", "probing.wall_offset_x", "probing.wall_offset_y",
                            "probing.tool_diameter", "probing.travel_out", "probing.depth", "probing.rough_diameter",
                            "probing.clearance"})
        widest = std::max(widest, ImGui::CalcTextSize(tr(key)).x);
    return ImGui::GetStyle().WindowPadding.x + widest + S(16.0f);
}

void rowLabel(const char* key) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(key));
    ImGui::SameLine(valueColumn());
}

// The "###" label hides the widget's own text but keeps its id, since rowLabel has already drawn
// the text. The result is true only on a frame when the value was edited.
bool millimetres(const char* key, const char* id, float& value) {
    rowLabel(key);
    ImGui::SetNextItemWidth(S(100.0f));
    const std::string label = std::string("###") + id;
    const bool changed = ImGui::InputFloat(label.c_str(), &value, 0.0f, 0.0f, "%.3f");
    recordItem(label.c_str(), ItemKind::Input);
    ImGui::SameLine();
    ImGui::TextUnformatted("mm");
    return changed;
}

bool millimetres(const char* key, const char* id, double& value) {
    rowLabel(key);
    ImGui::SetNextItemWidth(S(100.0f));
    const std::string label = std::string("###") + id;
    const bool changed = ImGui::InputDouble(label.c_str(), &value, 0.0, 0.0, "%.3f");
    recordItem(label.c_str(), ItemKind::Input);
    ImGui::SameLine();
    ImGui::TextUnformatted("mm");
    return changed;
}

// `choose` runs only on the frame the radio button is clicked.
void choice(const char* key, const char* id, bool chosen, const std::function<void()>& choose) {
    const std::string label = makeLabel(key, id);
    if (ImGui::RadioButton(label.c_str(), chosen)) choose();
    recordItem(label.c_str(), ItemKind::Checkbox);
}

// The plate's geometry and the tool, stored for the next run of the program.
void storedRows() {
    // The values are edited directly in the stored settings. Tool diameter appears on both tabs,
    // the plate geometry only on the corner tab. The settings are sanitized on every frame, but
    // saved only when a field changed.
    ProbeSettings& stored = probeSettings();
    bool changed = millimetres("probing.tool_diameter", "probing_tool_diameter", stored.toolDiameter);
    if (!dialogState().centreTab) {
        changed |= millimetres("probing.plate_thickness", "probing_plate_thickness", stored.cornerPlateThickness);
        changed |= millimetres("probing.wall_offset_x", "probing_wall_offset_x", stored.wallOffsetX);
        changed |= millimetres("probing.wall_offset_y", "probing_wall_offset_y", stored.wallOffsetY);
    }
    sanitizeProbeSettings(stored);
    if (changed) saveProbeSettings();
}

void cornerTab(ProbingDialogState& s) {
    ImGui::TextWrapped("%s", tr("probing.corner_help"));
    const struct {
        StockCorner corner;
        const char* key;
        const char* id;
    } corners[] = {{StockCorner::BackLeft, "probing.back_left", "probing_back_left"},
                   {StockCorner::BackRight, "probing.back_right", "probing_back_right"},
                   {StockCorner::FrontLeft, "probing.front_left", "probing_front_left"},
                   {StockCorner::FrontRight, "probing.front_right", "probing_front_right"}};
    // Laid out as seen from the front of the machine: the back corners above the front ones.
    if (ImGui::BeginTable("ProbingCorners", 2, ImGuiTableFlags_SizingStretchSame)) {
        // The back corners come first, so the two-column table puts them on its top row.
        for (const auto& c : corners) {
            ImGui::TableNextColumn();
            // The lambda captures by reference but runs inside `choice`, while `c` and `s` are
            // still alive.
            choice(c.key, c.id, s.corner.corner == c.corner, [&] { s.corner.corner = c.corner; });
        }
        ImGui::EndTable();
    }
    storedRows();
    millimetres("probing.travel_out", "probing_travel_out", s.corner.travelOut);
    millimetres("probing.depth", "probing_corner_depth", s.corner.depth);
}

void centreTab(ProbingDialogState& s) {
    // Hole and boss are two radio buttons over one boolean.
    choice("probing.hole", "probing_hole", !s.centre.boss, [&] { s.centre.boss = false; });
    ImGui::SameLine();
    choice("probing.boss", "probing_boss", s.centre.boss, [&] { s.centre.boss = true; });
    ImGui::TextWrapped("%s", tr(s.centre.boss ? "probing.boss_help" : "probing.hole_help"));
    storedRows();
    millimetres("probing.rough_diameter", "probing_rough_diameter", s.centre.diameter);
    millimetres("probing.clearance", "probing_clearance", s.centre.clearance);
    millimetres("probing.depth", "probing_centre_depth", s.centre.depth);
}

void feedsLine() {
    // The values are fast feed, slow feed, retract and maximum travel. snprintf truncates anything
    // longer than the buffer.
    char values[96];
    std::snprintf(values, sizeof values, "F%.0f / F%.0f, %.0f mm, %.0f mm", double(kProbeFastFeed),
                  double(kProbeSlowFeed), double(kProbeRetract), double(probeSettings().maxTravel));
    const std::string line = formatMessage("probing.feeds", values);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::TextWrapped("%s", line.c_str());
    ImGui::PopStyleColor();
    recordItem("ProbingFeeds", ItemKind::Other, line.c_str());
}

// A position of the last status report in millimetres, whatever unit the controller reports in.
std::array<float, 3> reportedMm(const std::array<float, 3>& reported) {
    const MotionSettings motion = controller.getMotionSettings();
    return {float(motion.reportedMm(reported[0])), float(motion.reportedMm(reported[1])),
            float(motion.reportedMm(reported[2]))};
}

// The result under the work offset in force now, and the choice to set it.
void resultRows(ProbingDialogState& s, const TouchFinding& found) {
    // The work offset is converted to millimetres and taken off the found machine position. For
    // example, a machine X of -120.000 under an offset of -150.000 is shown as X 30.000.
    const auto offset = reportedMm(controller.statusSnapshot().workOffset);
    char text[160];
    // A finding with Z is a corner and shows X, Y and Z. Without Z it is a centre and shows X, Y
    // and the measured diameter.
    if (found.hasZ)
        std::snprintf(text, sizeof text, "X %.3f   Y %.3f   Z %.3f", found.machine[0] - offset[0],
                      found.machine[1] - offset[1], found.machine[2] - offset[2]);
    else
        std::snprintf(text, sizeof text, "X %.3f   Y %.3f   %s %.3f", found.machine[0] - offset[0],
                      found.machine[1] - offset[1], tr("probing.diameter"), found.diameter);
    ImGui::TextColored(AccentGreen, "%s", tr(found.hasZ ? "probing.corner_found" : "probing.centre_found"));
    ImGui::TextUnformatted(text);
    recordItem("ProbingResult", ItemKind::Other, text);
    ImGui::TextWrapped("%s", tr(found.hasZ ? "probing.set_corner_question" : "probing.set_centre_question"));
    // Setting the zero sends an MDI line, so the button is enabled only while the controller is
    // ready for MDI.
    ImGui::BeginDisabled(!controller.isReadyForMdi());
    if (labelledButton("probing.set_zero", "probing_set_zero", ImVec2(0.0f, S(36.0f)), AccentGreen)) {
        // The machine position is read again at the moment of the click and converted to
        // millimetres, and the line is built from it and the finding.
        controller.sendMdi(workZeroLine(found, reportedMm(controller.statusSnapshot().machinePos)));
        // A corner sets X, Y and Z from its touches, a centre X and Y.
        markProbed(studioState().marks, found.hasZ ? "XYZ" : "XY");
        // Dropping the run removes the result, so from the next frame runRows shows the note
        // instead.
        s.run.reset();
        s.note = "probing.zero_set";
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (labelledButton("probing.discard", "probing_discard", ImVec2(0.0f, S(36.0f)), FocusBlue)) {
        s.run.reset();
        s.note = "probing.discarded";
    }
}

// There are four cases: no run shows the last note, if there is one; Done shows the result; Failed
// shows the routine's message; anything else is reported as running.
void runRows(ProbingDialogState& s) {
    if (!s.run) {
        if (*s.note) {
            ImGui::TextUnformatted(tr(s.note));
            recordItem("ProbingNote", ItemKind::Other, tr(s.note));
        }
        return;
    }
    const TouchFinding found = s.run->finding();
    if (found.state == TouchRunState::Done) return resultRows(s, found);
    if (found.state == TouchRunState::Failed) {
        ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
        ImGui::TextWrapped("%s", found.message.c_str());
        ImGui::PopStyleColor();
        recordItem("ProbingFailure", ItemKind::Other, found.message.c_str());
        return;
    }
    ImGui::TextUnformatted(tr("probing.running"));
    recordItem("ProbingRunning", ItemKind::Other, tr("probing.running"));
}

void actionRow(ProbingDialogState& s) {
    const ImVec2 size = S(150.0f, 36.0f);
    // Stop replaces Start only while the routine reports Running. A finished or failed run lets a
    // new one start.
    const bool running = s.run && s.run->finding().state == TouchRunState::Running;
    if (running) {
        if (labelledButton("button.stop", "probing_stop", size, AccentRed)) controller.stopJob();
    } else {
        // The problem is a translation key checked for the current tab, and an empty key means the
        // settings can be used. Start also needs the controller ready and idle.
        const std::string problem =
            s.centreTab ? centreProbeSettingsProblem(s.centre) : cornerProbeSettingsProblem(s.corner);
        if (!problem.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
            ImGui::TextWrapped("%s", tr(problem.c_str()));
            ImGui::PopStyleColor();
            recordItem("ProbingSettingsProblem", ItemKind::Other, tr(problem.c_str()));
        }
        ImGui::BeginDisabled(!problem.empty() || !controller.isReadyIdle());
        if (labelledButton("probing.start", "probing_start", size, AccentBlue)) {
            // The old note is cleared, and a routine for the current tab is built from its
            // settings. If the controller does not start it, the routine is dropped, so the dialog
            // returns to its state before the click.
            s.note = "";
            if (s.centreTab) s.run = std::make_shared<CentreProbe>(s.centre);
            else s.run = std::make_shared<CornerProbe>(s.corner);
            if (!controller.startRoutine(s.run)) s.run.reset();
        }
        ImGui::EndDisabled();
    }
    ImGui::SameLine();
    // Close is disabled during a run, so the button cannot leave the dialog in the middle of one.
    ImGui::BeginDisabled(running);
    if (labelledButton("common.close", "probing_close", size, FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::EndDisabled();
}

// The tab bar is disabled during a run. `centreTab` follows whichever tab is open on this frame,
// and actionRow and storedRows rely on that.
void tabs(ProbingDialogState& s, bool running) {
    ImGui::BeginDisabled(running);
    if (ImGui::BeginTabBar("ProbingTabs")) {
        const std::string cornerLabel = makeLabel("probing.corner_tab", "probing_corner_tab");
        const bool cornerOpen = ImGui::BeginTabItem(cornerLabel.c_str());
        recordItem(cornerLabel.c_str(), ItemKind::Tab);
        if (cornerOpen) {
            s.centreTab = false;
            cornerTab(s);
            ImGui::EndTabItem();
        }
        const std::string centreLabel = makeLabel("probing.centre_tab", "probing_centre_tab");
        const bool centreOpen = ImGui::BeginTabItem(centreLabel.c_str());
        recordItem(centreLabel.c_str(), ItemKind::Tab);
        if (centreOpen) {
            s.centreTab = true;
            centreTab(s);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::EndDisabled();
}

}  // namespace

// The button only raises a flag. The popup is opened by drawProbingDialog, which has to be called
// on every frame.
void drawProbingButton() {
    if (labelledButton("probing.button", "studio_probing", ImVec2(0.0f, 0.0f), FocusBlue))
        studioState().probingDialogRequested = true;
}

void drawProbingDialog() {
    // The settings are loaded before the dialog is drawn, whether or not it is open.
    loadProbeSettings();
    const std::string title = makeLabel("probing.title", "probing_dialog");
    StudioState& studio = studioState();
    if (studio.probingDialogRequested) {
        ImGui::OpenPopup(title.c_str());
        studio.probingDialogRequested = false;
        // Opening again starts afresh: a result left unconfirmed was not set and is dropped.
        ProbingDialogState& s = dialogState();
        s.note = "";
        // A run still in progress is kept, so reopening during a run shows its progress and its
        // Stop button.
        if (s.run && s.run->finding().state != TouchRunState::Running) s.run.reset();
    }
    // The width is fixed at S(620), while the height follows the content.
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(620.0f), 0.0f), ImVec2(S(620.0f), FLT_MAX));
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ProbingDialogState& s = dialogState();
    const bool running = s.run && s.run->finding().state == TouchRunState::Running;
    // During a run the shown settings are not taken again from storage, so they stay as they were
    // when the run started.
    if (!running) takeStoredSettings(s);
    tabs(s, running);
    feedsLine();
    ImGui::Separator();
    runRows(s);
    ImGui::Spacing();
    actionRow(s);
    ImGui::EndPopup();
}
