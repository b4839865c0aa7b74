// "Check file": the dry run through GRBL's check mode, its progress on the button, and its result.
#include <imgui.h>

#include <cfloat>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

// Each frame this reads a fresh snapshot of the dry run. While it runs, it shows a disabled button
// with the percent done and returns early. When a run this button has seen ends as Completed or
// Failed, it sets dryRunDialogRequested so that drawDryRunDialog opens the result. Runs that
// dryRunSeen never marked open no dialog.
void drawCheckFileButton() {
    const DryRunRecord run = controller.dryRunSnapshot();
    StudioState& state = studioState();
    if (run.status == DryRunStatus::Running) {
        state.dryRunSeen = true;
        // Integer percent: 37 of 200 lines gives 3700 / 200 = 18. A lineCount of zero shows 0%
        // instead of dividing by zero.
        const int percent = run.lineCount > 0 ? run.linesChecked * 100 / run.lineCount : 0;
        const std::string text = formatMessage("dry_run.checking", std::to_string(percent) + "%");
        ImGui::BeginDisabled(true);
        // The "###studio_check_file" suffix keeps the same ImGui ID as the idle button while the
        // visible text changes with the percent.
        feedbackButton((text + "###studio_check_file").c_str(), ImVec2(S(150.0f), S(32.0f)), FocusBlue);
        ImGui::EndDisabled();
        return;
    }
    if (state.dryRunSeen && (run.status == DryRunStatus::Completed || run.status == DryRunStatus::Failed)) {
        // dryRunSeen is cleared before the request is set, so the dialog is asked for once per run
        // and not on every frame the result stays in the snapshot.
        state.dryRunSeen = false;
        state.dryRunDialogRequested = true;
    }
    ImGui::BeginDisabled(!controller.canDryRun());
    if (labelledButton("button.check_file", "studio_check_file", ImVec2(S(150.0f), S(32.0f)), FocusBlue)) {
        // Seen from the start: a short run may end before the next frame looks at it.
        if (controller.startDryRun()) state.dryRunSeen = true;
    }
    ImGui::EndDisabled();
}

namespace {

// One row per error under a header row frozen at the top while the 240-pixel body scrolls.
// Clicking a row sets queueJumpLine to the error's lineIndex, while the row shows its fileLine.
void errorTable(const DryRunRecord& run) {
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("DryRunErrors", 3, flags, ImVec2(S(640.0f), S(240.0f)))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(tr("dry_run.line"), ImGuiTableColumnFlags_WidthFixed, S(70.0f));
    ImGui::TableSetupColumn(tr("dry_run.answer"), ImGuiTableColumnFlags_WidthFixed, S(130.0f));
    ImGui::TableSetupColumn(tr("table.response"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    for (const DryRunError& error : run.errors) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const std::string number = std::to_string(error.fileLine);
        // Only the number before "##" is shown; the suffix keeps the selectable's ID apart from
        // other widgets showing the same number.
        const std::string id = number + "##DryRunError" + number;
        if (ImGui::Selectable(id.c_str(), false, ImGuiSelectableFlags_SpanAllColumns)) {
            studioState().queueJumpLine = error.lineIndex;
        }
        recordItem(("DryRunError" + number).c_str(), ItemKind::Selectable, error.text.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(error.answer.c_str());
        ImGui::TableNextColumn();
        ImGui::TextWrapped("%s", error.text.c_str());
    }
    ImGui::EndTable();
}

}  // namespace

// The popup opens once when drawCheckFileButton has asked for it, then re-reads the snapshot every
// frame. A Failed run shows its failure text in red. Otherwise no errors shows the line count in
// green, and any errors show their count in amber above the table.
void drawDryRunDialog() {
    const std::string title = makeLabel("dry_run.title", "DryRunResult");
    StudioState& state = studioState();
    if (state.dryRunDialogRequested) {
        ImGui::OpenPopup(title.c_str());
        state.dryRunDialogRequested = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const DryRunRecord run = controller.dryRunSnapshot();
    std::string summary;
    if (run.status == DryRunStatus::Failed) {
        summary = run.failure;
        ImGui::TextColored(AccentRed, "%s", summary.c_str());
    } else if (run.errors.empty()) {
        summary = formatMessage("dry_run.no_errors", std::to_string(run.lineCount));
        ImGui::TextColored(AccentGreen, "%s", summary.c_str());
    } else {
        summary = formatMessage("dry_run.errors_found", std::to_string(run.errors.size()));
        ImGui::TextColored(AccentAmber, "%s", summary.c_str());
    }
    recordItem("DryRunSummary", ItemKind::Other, summary.c_str());
    if (!run.errors.empty()) errorTable(run);
    ImGui::Spacing();
    if (labelledButton("common.close", "dry_run_close", S(120.0f, 36.0f), FocusBlue)) {
        // Close clears the dry run in the controller as well as closing the popup.
        controller.clearDryRun();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
