// Step 2 of the workflow rail: the loaded file, open or change it, and the recent files.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "grbl/program_document.h"
#include "preview/toolpath_scene.h"
#include "ui/studio/program_chooser.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// A fixed 64-pixel child box with scrolling turned off. An empty currentProgramPath shows the
// not-selected text; otherwise it shows the file name and its size text. recordItem registers the
// same text under fixed IDs.
void fileSummary() {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.985f, 0.99f, 1.0f, 1.0f));
    ImGui::BeginChild("StudioFileSummary", ImVec2(0.0f, S(64.0f)), true,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (currentProgramPath.empty()) {
        ImGui::TextWrapped("%s", tr("common.not_selected"));
        recordItem("StudioFileName", ItemKind::Other, tr("common.not_selected"));
    } else {
        const std::string name = fileNameOf(currentProgramPath);
        ImGui::TextWrapped("%s", name.c_str());
        recordItem("StudioFileName", ItemKind::Other, name.c_str());
        ImGui::TextDisabled("%s%s", tr("label.size_compact"), programSizeText.c_str());
        recordItem("StudioFileSize", ItemKind::Other, programSizeText.c_str());
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

void recentFilesPopup() {
    if (!ImGui::BeginPopup("StudioRecentFilesPopup")) return;
    // The recent list is reloaded from its store on every frame the popup is open.
    recentFiles().load();
    const std::vector<std::string>& files = recentFiles().paths();
    if (files.empty()) ImGui::TextDisabled("%s", tr("recent.no_files"));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // PushID by index keeps entries apart even when two show the same path text.
        ImGui::PushID(static_cast<int>(i));
        const std::string path = files[i];
        const bool chosen = ImGui::Selectable(path.c_str());
        recordItem(path.c_str(), ItemKind::Selectable);
        ImGui::PopID();
        // Picking an entry closes the popup and starts a background load with that path. The break
        // ends the list, since PopID has already run for this entry.
        if (chosen) {
            ImGui::CloseCurrentPopup();
            startProgramLoad(controller, programLoad(), path, preview::sceneLoadWork());
            break;
        }
    }
    ImGui::EndPopup();
}

// Two equal-width buttons, both disabled whenever the controller cannot load a program. The open
// button says change once a file is loaded.
void fileCommandRow(bool loaded) {
    ImGui::BeginDisabled(!controller.canLoadProgram());
    if (ImGui::BeginTable("StudioFileCommandRow", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        ImGui::PushStyleColor(ImGuiCol_Button, AccentBlue);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.10f, 0.49f, 1.0f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.03f, 0.34f, 0.82f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
        if (labelledButton(loaded ? "button.change_file" : "button.open_file", "studio_open_gcode",
                           ImVec2(-FLT_MIN, S(40.0f)), FocusBlue)) {
            requestProgramFile();
        }
        // Pops the four colours pushed above; the count must match the pushes.
        ImGui::PopStyleColor(4);
        ImGui::TableNextColumn();
        if (labelledButton("button.recent_files", "studio_recent_files", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue)) {
            ImGui::OpenPopup("StudioRecentFilesPopup");
        }
        if (lastItemHovered()) showTooltip(tr("tooltip.recent_files"));
        // The popup is begun in the same cell and under the same ID stack as OpenPopup, which
        // ImGui needs for the two popup IDs to match.
        recentFilesPopup();
        ImGui::EndTable();
    }
    ImGui::EndDisabled();
}

// While a file loads: how far it is, and Cancel. The program loaded before stays in use meanwhile.
void loadProgressRow() {
    BackgroundProgramLoad& load = programLoad();
    if (!ImGui::BeginTable("StudioFileLoadRow", 2, ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableSetupColumn("Progress", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Cancel", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize(tr("file.cancel_load")).x + S(24.0f));
    ImGui::TableNextColumn();
    char percent[16];
    // progress() is a fraction; 0.456 * 100 truncates to 45%.
    std::snprintf(percent, sizeof percent, "%d%%", int(load.progress() * 100));
    const std::string overlay = formatMessage("file.loading", fileNameOf(load.path()) + " " + percent);
    ImGui::ProgressBar(float(load.progress()), ImVec2(-FLT_MIN, S(40.0f)), overlay.c_str());
    recordItem("StudioFileLoadProgress", ItemKind::Other, overlay.c_str());
    ImGui::TableNextColumn();
    // Once a cancel is requested the button stays disabled, so it cannot be pressed again while
    // the load winds down.
    ImGui::BeginDisabled(load.cancelRequested());
    if (labelledButton("file.cancel_load", "studio_cancel_load", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue)) load.cancel();
    if (lastItemHovered()) showTooltip(tr("tooltip.cancel_load"));
    ImGui::EndDisabled();
    ImGui::EndTable();
}

}  // namespace

// Draws step 2 of the rail. Each frame it collects a finished load (the recent files are passed
// along) and then starts a load for a newly chosen file. While a load is busy, the progress row
// replaces the open and recent buttons.
void drawFileCard(float height) {
    beginCard("StudioFile", "", ImVec2(0.0f, height));
    const bool loaded = !currentProgramPath.empty();
    stepHeader(2, tr("workflow.file"), loaded);
    ImGui::Dummy(ImVec2(0.0f, S(4.0f)));
    fileSummary();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + S(4.0f));

    // A finished load is collected before any newly chosen file starts on the same programLoad().
    finishProgramLoad(controller, programLoad(), recentFiles());
    // An empty chosen path starts nothing.
    if (const std::optional<std::string> chosen = takeChosenProgramFile(); chosen && !chosen->empty()) {
        startProgramLoad(controller, programLoad(), *chosen, preview::sceneLoadWork());
    }
    if (programLoad().busy()) {
        loadProgressRow();
    } else {
        fileCommandRow(loaded);
    }
    // The tool list and, while the program has findings, the compatibility list's warning icon beside it.
    if (programHasCompatibilityFindings() && ImGui::BeginTable("StudioFileToolRow", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Tools", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Compatibility", ImGuiTableColumnFlags_WidthFixed, S(40.0f));
        ImGui::TableNextColumn();
        drawToolRow();
        ImGui::TableNextColumn();
        drawCompatibilityButton();
        ImGui::EndTable();
    } else {
        drawToolRow();
    }
    endCard();

    // A new connection starts with the origin steps open again.
    if (!controller.isConnected()) studioState().marks = WorkflowMarks{};
}
