// The height map dialog: the grid (the program's extent plus a margin, or typed; columns and rows, or a
// spacing), the clearance, depth and feeds, the probing with its progress, pause and cancel, the
// neighbour check, saving and loading the map, and whether jobs follow it.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/application_controller.h"
#include "app/data_directory.h"
#include "app/i18n.h"
#include "machine/height_map_probe.h"
#include "machine/send_stages_setup.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// Static, so every input, the run and the map survive closing and reopening the dialog.
struct HeightMapDialogState {
    bool typedArea = false;
    double margin = 2.0;
    double area[4] = {0, 0, 50, 50};  // X min, Y min, X max, Y max (work mm)
    bool bySpacing = false;
    int columns = 5;
    int rows = 5;
    double spacing = 10.0;
    HeightMapProbeSettings settings;
    std::shared_ptr<HeightMapProbe> run;
    std::shared_ptr<const HeightMap> map;  // the last probed or loaded map
    // Only compared with run.get(), so a finished run's map is copied into `map` just once.
    const HeightMapProbe* mapFrom = nullptr;  // the run `map` was taken from
    std::array<char, 512> path{};
    bool pathTyped = false;  // else the dialog offers height_map.txt in the data folder
    std::string fileMessage;
};

HeightMapDialogState& dialogState() {
    static HeightMapDialogState state;
    return state;
}

// Widest translated row label plus the window padding and 16 scaled pixels. Every row's value
// starts at this x, so the values line up; it is recomputed on each call.
float valueColumn() {
    float widest = 0.0f;
    for (const char* key : {"height_map.area", "height_map.points", "height_map.clearance", "height_map.depth",
                            "height_map.feeds", "height_map.file"})
        widest = std::max(widest, ImGui::CalcTextSize(tr(key)).x);
    return ImGui::GetStyle().WindowPadding.x + widest + S(16.0f);
}

void rowLabel(const char* key) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(key));
    ImGui::SameLine(valueColumn());
}

// The "###" prefix gives the field an ID with no visible label.
bool numberInput(const char* id, double& value, float width = 100.0f, const char* format = "%.3f") {
    ImGui::SetNextItemWidth(S(width));
    const std::string label = std::string("###") + id;
    const bool changed = ImGui::InputDouble(label.c_str(), &value, 0, 0, format);
    recordItem(label.c_str(), ItemKind::Input);
    return changed;
}

bool intInput(const char* id, int& value) {
    ImGui::SetNextItemWidth(S(80.0f));
    const std::string label = std::string("###") + id;
    const bool changed = ImGui::InputInt(label.c_str(), &value, 0, 0);
    recordItem(label.c_str(), ItemKind::Input);
    // Clamped every frame, changed or not: typing 1 becomes 2, and anything above
    // kMaxHeightMapSide becomes that maximum.
    value = std::clamp(value, 2, kMaxHeightMapSide);
    return changed;
}

// A typed area is used as it is, with zero margin. Otherwise the program's bounds plus the margin
// are used, and invalid bounds give no grid. The spacing is passed as 0 when columns and rows are
// chosen.
std::optional<HeightMapGrid> requestedGrid(const HeightMapDialogState& s) {
    double minX = s.area[0], minY = s.area[1], maxX = s.area[2], maxY = s.area[3], margin = 0;
    if (!s.typedArea) {
        const ProgramBounds bounds = controller.getProgramBounds();
        if (!bounds.valid) return std::nullopt;
        minX = bounds.minX;
        minY = bounds.minY;
        maxX = bounds.maxX;
        maxY = bounds.maxY;
        margin = s.margin;
    }
    return makeHeightMapGrid(minX, minY, maxX, maxY, margin, s.columns, s.rows, s.bySpacing ? s.spacing : 0);
}

void gridRows(HeightMapDialogState& s, bool running) {
    // Every grid and probe input is disabled while a run is active.
    ImGui::BeginDisabled(running);
    rowLabel("height_map.area");
    feedbackCheckbox("height_map.typed_area", "height_map_typed_area", &s.typedArea);
    ImGui::SameLine();
    // The area row shows either the four typed coordinates on one line or the margin beside the
    // program's extent.
    if (s.typedArea) {
        const char* ids[4] = {"height_map_min_x", "height_map_min_y", "height_map_max_x", "height_map_max_y"};
        for (int i = 0; i < 4; ++i) {
            numberInput(ids[i], s.area[i], 80.0f, "%.1f");
            if (i < 3) ImGui::SameLine();
        }
    } else {
        ImGui::TextUnformatted(tr("height_map.margin"));
        ImGui::SameLine();
        numberInput("height_map_margin", s.margin, 80.0f, "%.1f");
    }
    rowLabel("height_map.points");
    feedbackCheckbox("height_map.by_spacing", "height_map_by_spacing", &s.bySpacing);
    ImGui::SameLine();
    if (s.bySpacing) {
        numberInput("height_map_spacing", s.spacing, 80.0f, "%.2f");
    } else {
        intInput("height_map_columns", s.columns);
        ImGui::SameLine();
        ImGui::TextUnformatted("x");
        ImGui::SameLine();
        intInput("height_map_rows", s.rows);
    }
    rowLabel("height_map.clearance");
    numberInput("height_map_clearance", s.settings.clearance);
    rowLabel("height_map.depth");
    numberInput("height_map_depth", s.settings.depth);
    rowLabel("height_map.feeds");
    numberInput("height_map_fast_feed", s.settings.fastFeed, 80.0f, "%.0f");
    ImGui::SameLine();
    numberInput("height_map_slow_feed", s.settings.slowFeed, 80.0f, "%.0f");
    ImGui::SameLine();
    ImGui::TextUnformatted("mm/min");
    ImGui::EndDisabled();
}

void gridSummary(const std::optional<HeightMapGrid>& grid) {
    char text[160];
    // The same text is drawn and recorded. Without a grid it is the no-grid message in red.
    if (!grid) {
        std::snprintf(text, sizeof text, "%s", tr("height_map.no_grid"));
        ImGui::TextColored(AccentRed, "%s", text);
    } else {
        std::snprintf(text, sizeof text, "%d x %d  ·  X %.3f .. %.3f  ·  Y %.3f .. %.3f", grid->columns, grid->rows,
                      grid->originX, grid->maxX(), grid->originY, grid->maxY());
        ImGui::TextUnformatted(text);
    }
    recordItem("HeightMapGridSummary", ItemKind::Other, text);
}

void progressRows(const HeightMapProgress& progress) {
    // With pointCount 0 the bar stays empty instead of dividing by zero; 12 of 25 gives 0.48.
    const float fraction = progress.pointCount > 0 ? float(progress.pointsDone) / float(progress.pointCount) : 0.0f;
    char overlay[96];
    std::snprintf(overlay, sizeof overlay, "%d / %d", progress.pointsDone, progress.pointCount);
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 0.0f), overlay);
    recordItem("HeightMapProgress", ItemKind::Other, overlay);
    std::string line;
    // Terminal or paused states name themselves. The time left is shown only for other states with
    // secondsLeft >= 0; otherwise the line stays empty.
    if (progress.state == HeightMapProbeState::Paused) line = tr("height_map.paused");
    else if (progress.state == HeightMapProbeState::Cancelled) line = tr("height_map.cancelled");
    else if (progress.state == HeightMapProbeState::Failed) line = progress.message;
    else if (progress.state == HeightMapProbeState::Done) line = tr("height_map.done");
    else if (progress.secondsLeft >= 0) {
        // Rounded to whole seconds: 125.4 gives 125, shown as "2:05".
        const int seconds = static_cast<int>(std::lround(progress.secondsLeft));
        char left[32];
        std::snprintf(left, sizeof left, "%d:%02d", seconds / 60, seconds % 60);
        line = formatMessage("height_map.time_left", left);
    }
    // Missing points are appended to whichever line was built, and they also turn it red.
    if (progress.pointsMissing > 0) line += "  " + formatMessage("height_map.missing", std::to_string(progress.pointsMissing));
    const ImVec4 colour = progress.state == HeightMapProbeState::Failed || progress.pointsMissing > 0 ? AccentRed
                                                                                                        : ImGui::GetStyle().Colors[ImGuiCol_Text];
    ImGui::TextColored(colour, "%s", line.c_str());
    recordItem("HeightMapProgressText", ItemKind::Other, line.c_str());
}

void mapRows(HeightMapDialogState& s) {
    // Nothing is drawn until a map exists from a finished run or a loaded file.
    if (!s.map) return;
    const HeightMapStep step = steepestStep(*s.map);
    // Warns when the largest difference steepestStep finds exceeds kHeightMapStepWarning, giving
    // the X and Y of that step's column and row.
    if (step.difference > kHeightMapStepWarning) {
        char where[96];
        std::snprintf(where, sizeof where, "%.3f mm (X %.3f Y %.3f)", step.difference, s.map->grid.x(step.column),
                      s.map->grid.y(step.row));
        const std::string warning = formatMessage("height_map.steep", where);
        ImGui::PushStyleColor(ImGuiCol_Text, AccentAmber);
        ImGui::TextWrapped("%s", warning.c_str());
        ImGui::PopStyleColor();
        recordItem("HeightMapSteepWarning", ItemKind::Other, warning.c_str());
    }
    // The box is checked only when the stage holds this same map object. After a new probe or load
    // it shows unchecked, even though the stage still holds the earlier map.
    bool applied = heightMapStage().map() == s.map;
    const std::string offsetProblem = heightMapOffsetProblem(*s.map, controller.statusSnapshot().workOffset);
    // A running job follows the map it started with: the view, the estimate and the mark keep to it.
    ImGui::BeginDisabled(!controller.canLoadProgram());
    if (feedbackCheckbox("height_map.apply", "height_map_apply", &applied)) {
        // Unchecking clears the stage's map entirely.
        heightMapStage().setMap(applied ? s.map : nullptr);
        controller.sendStagesChanged();  // the estimate over the lines as they will be sent
    }
    ImGui::EndDisabled();
    if (!offsetProblem.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, AccentRed);
        ImGui::TextWrapped("%s", offsetProblem.c_str());
        ImGui::PopStyleColor();
        recordItem("HeightMapOffsetProblem", ItemKind::Other, offsetProblem.c_str());
    }
}

void fileRow(HeightMapDialogState& s, bool running) {
    rowLabel("height_map.file");
    ImGui::SetNextItemWidth(S(300.0f));
    // Typing marks the path as the user's, so reopening the dialog no longer replaces it with the
    // default.
    if (ImGui::InputText("###height_map_path", s.path.data(), s.path.size())) s.pathTyped = true;
    recordItem("###height_map_path", ItemKind::Input);
    ImGui::SameLine();
    // Saving needs a map and is blocked while probing.
    ImGui::BeginDisabled(!s.map || running);
    if (labelledButton("height_map.save", "height_map_save", ImVec2(0.0f, 0.0f), FocusBlue))
        s.fileMessage = saveHeightMap(s.path.data(), *s.map) ? tr("height_map.saved") : tr("height_map.save_failed");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(running);
    if (labelledButton("height_map.load", "height_map_load", ImVec2(0.0f, 0.0f), FocusBlue)) {
        std::string problem;
        if (auto loaded = loadHeightMap(s.path.data(), &problem)) {
            s.map = std::make_shared<HeightMap>(std::move(*loaded));
            // Dropping the run removes the progress rows and stops a finished run's map from being
            // copied over the loaded one.
            s.run.reset();
            s.fileMessage = tr("height_map.loaded");
        } else {
            s.fileMessage = formatMessage("height_map.load_failed", problem);
        }
    }
    ImGui::EndDisabled();
    if (!s.fileMessage.empty()) {
        ImGui::TextUnformatted(s.fileMessage.c_str());
        recordItem("HeightMapFileMessage", ItemKind::Other, s.fileMessage.c_str());
    }
}

// When idle, Start needs a grid, a ready idle controller and settings with no problem. It creates
// a probe over that grid and hands it to the controller, and a refused start drops the run. While
// running, one button toggles pause and resume, and Cancel asks the run to stop.
void actionRow(HeightMapDialogState& s, const std::optional<HeightMapGrid>& grid, bool running) {
    const ImVec2 size = S(150.0f, 36.0f);
    if (!running) {
        const bool ready = grid && controller.isReadyIdle() && heightMapProbeSettingsProblem(s.settings).empty();
        ImGui::BeginDisabled(!ready);
        if (labelledButton("height_map.start", "height_map_start", size, AccentBlue)) {
            s.run = std::make_shared<HeightMapProbe>(*grid, s.settings);
            if (!controller.startRoutine(s.run)) s.run.reset();
        }
        ImGui::EndDisabled();
    } else {
        const bool paused = s.run->progress().state == HeightMapProbeState::Paused;
        if (labelledButton(paused ? "height_map.resume" : "height_map.pause", "height_map_pause", size, FocusBlue)) {
            if (paused) s.run->resume();
            else s.run->pause();
        }
        ImGui::SameLine();
        if (labelledButton("height_map.cancel", "height_map_cancel", size, AccentRed)) s.run->cancel();
    }
    ImGui::SameLine();
    // Close only closes the popup; the run is left as it is.
    if (labelledButton("common.close", "height_map_close", size, FocusBlue)) ImGui::CloseCurrentPopup();
}

}  // namespace

// The flag is read and cleared by drawHeightMapDialog on its next call.
void requestHeightMapDialog() { studioState().heightMapDialogRequested = true; }

void drawHeightMapButton() {
    const std::shared_ptr<const HeightMap> map = heightMapStage().map();
    // The work offset in force is known only from a connected controller's reports.
    const bool offsetKnown = map && controller.isConnected();
    const std::string problem = offsetKnown ? heightMapOffsetProblem(*map, controller.statusSnapshot().workOffset) : std::string();
    // A map under another work offset is not "on": the next start refuses it.
    const char* key = !map ? "height_map.button" : problem.empty() ? "height_map.applied" : "height_map.applied_other_offset";
    if (map) ImGui::PushStyleColor(ImGuiCol_Text, problem.empty() ? AccentGreen : AccentRed);
    if (labelledButton(key, "studio_height_map", ImVec2(0.0f, 0.0f), FocusBlue)) requestHeightMapDialog();
    if (map) ImGui::PopStyleColor();
    if (!problem.empty() && lastItemHovered()) showTooltip(problem.c_str());
}

// heightMapHere holds only with a staged map, a connection, and no problem between that map and
// the reported work offset.
ZProbeEvidence zProbeEvidence() {
    ZProbeEvidence z;
    z.probeNotice = controller.getProbeNotice();
    const std::shared_ptr<const HeightMap> map = heightMapStage().map();
    z.heightMapHere = map && controller.isConnected() &&
                      heightMapOffsetProblem(*map, controller.statusSnapshot().workOffset).empty();
    return z;
}

void drawHeightMapDialog() {
    const std::string title = makeLabel("height_map.title", "height_map_dialog");
    StudioState& studio = studioState();
    // On a request the popup opens, the default data-folder path is filled in unless the user
    // typed one, and the last file message is cleared.
    if (studio.heightMapDialogRequested) {
        ImGui::OpenPopup(title.c_str());
        studio.heightMapDialogRequested = false;
        HeightMapDialogState& s = dialogState();
        if (!s.pathTyped) {
            const std::string path = dataDirectoryOrWorking() + "/height_map.txt";
            std::snprintf(s.path.data(), s.path.size(), "%s", path.c_str());
        }
        s.fileMessage.clear();
    }
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(760.0f), 0.0f), ImVec2(S(760.0f), FLT_MAX));
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    HeightMapDialogState& s = dialogState();
    // A run counts as running while the controller's routine is active and its state is not Done,
    // Cancelled or Failed; Paused still counts.
    const bool running = s.run && controller.routineActive() &&
                         s.run->progress().state != HeightMapProbeState::Done &&
                         s.run->progress().state != HeightMapProbeState::Cancelled &&
                         s.run->progress().state != HeightMapProbeState::Failed;
    // A finished run's map is copied into a new shared object once; mapFrom then matches, so later
    // frames skip the copy.
    if (s.run && !running && s.run->progress().state == HeightMapProbeState::Done && s.mapFrom != s.run.get()) {
        s.map = std::make_shared<HeightMap>(s.run->map());
        s.mapFrom = s.run.get();
    }
    gridRows(s, running);
    // The grid is rebuilt every frame from the current inputs and program bounds, so the summary
    // and Start follow each edit.
    const std::optional<HeightMapGrid> grid = requestedGrid(s);
    gridSummary(grid);
    ImGui::Separator();
    if (s.run) progressRows(s.run->progress());
    mapRows(s);
    fileRow(s, running);
    ImGui::Spacing();
    actionRow(s, grid, running);
    ImGui::EndPopup();
}
