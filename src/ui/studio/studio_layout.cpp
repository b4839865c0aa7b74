/*
 * Lays out the Studio screen: a header, then a three-column body (workflow rail, preview over the
 * command tabs, and the device, jog and preparation cards). Sizes come from studioMetrics,
 * computed once per frame from the height left in the workspace. The body child and its style
 * pushes are opened and closed in a matching pair. The configuration dialog follows the layout,
 * and drawStudioDialogs draws the modal dialogs separately.
 */
#include "ui/studio/studio_layout.h"

#include <imgui.h>

#include <algorithm>

#include "app/ui_globals.h"
#include "ui/dialogs/config_dialog.h"
#include "ui/dialogs/diagnosis_dialog.h"
#include "ui/dialogs/update_dialog.h"
#include "ui/scale.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/studio/studio_state.h"

namespace {

// Leaves `gap` between the last item and the next one (the item spacing is part of it).
void moveDown(float gap) {
    // ImGui already adds ItemSpacing.y after each item, so only the rest of the gap is added. With
    // a gap of 12 and spacing of 4, the cursor moves 8; the max keeps a gap smaller than the
    // spacing from moving the cursor up.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(gap - ImGui::GetStyle().ItemSpacing.y, 0.0f));
}

void beginStudioBody(const StudioMetrics& m) {
    // Both pushes must stay in force until endStudioBody, which pops exactly two. Zero vertical
    // cell padding keeps the table row at the computed column height.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(ImGui::GetStyle().CellPadding.x, 0.0f));
    ImGui::BeginChild("StudioBodyArea", ImVec2(0.0f, m.columnHeight), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // The body has no scrollbar, and this pins any horizontal scroll to the left edge.
    ImGui::SetScrollX(0.0f);
}

void endStudioBody() {
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

void drawCentreColumn(const StudioMetrics& m) {
    drawPreviewCard(m.previewHeight);
    drawCentreSplitter(m);
    // The tab card gets whatever the preview leaves, minus one gap for the splitter. For example,
    // with centreHeight 918, previewHeight 514.08 and gap 12, the card gets 391.92.
    drawCommandTabs(m.centreHeight - m.previewHeight - m.gap);
}

void drawRightRail(const StudioMetrics& m) {
    ImGui::BeginChild("StudioRightRail", ImVec2(0.0f, m.columnHeight));
    // These card heights are fixed scaled values; the rail's own height comes from the metrics.
    drawDeviceCard(S(300.0f));
    moveDown(m.gap);
    drawJogCard(S(350.0f));
    moveDown(m.gap);
    drawPreparationCard(S(252.0f));
    ImGui::EndChild();
}

void drawStudioColumns(const StudioMetrics& m) {
    // EndTable is only called when BeginTable succeeded, so a failed begin returns without closing
    // anything.
    if (!ImGui::BeginTable("StudioBodyLayout", 3, ImGuiTableFlags_SizingStretchProp)) return;
    // The two rails keep a fixed S(282) width, and the centre column stretches into the rest.
    ImGui::TableSetupColumn("Workflow", ImGuiTableColumnFlags_WidthFixed, S(282.0f));
    ImGui::TableSetupColumn("Center", ImGuiTableColumnFlags_WidthStretch, 0.7f);
    ImGui::TableSetupColumn("Controls", ImGuiTableColumnFlags_WidthFixed, S(282.0f));
    ImGui::TableNextRow(ImGuiTableRowFlags_None, m.columnHeight);

    ImGui::TableSetColumnIndex(0);
    ImGui::BeginChild("StudioWorkflowRail", ImVec2(0.0f, m.columnHeight));
    drawWorkflowRail(m.columnHeight);
    ImGui::EndChild();

    ImGui::TableSetColumnIndex(1);
    drawCentreColumn(m);

    ImGui::TableSetColumnIndex(2);
    drawRightRail(m);
    ImGui::EndTable();
}

}  // namespace

void drawStudioLayout() {
    StudioState& state = studioState();
    // The metrics are read before the header is drawn, because studioMetrics itself subtracts the
    // header's 58 scaled pixels. That matches the S(58) passed to drawStudioHeader.
    const StudioMetrics m = studioMetrics(ImGui::GetContentRegionAvail().y, bottomInset, uiScale, state.centreSplitRatio,
                                           compactLayout);
    drawStudioHeader(S(58.0f));
    moveDown(m.gap);
    beginStudioBody(m);
    drawStudioColumns(m);
    endStudioBody();
    drawConfigDialog();
}

void drawStudioDialogs() {
    drawDiagnosisDialog();
    drawProbeDialog();
    drawPreflightDialog();
    drawUpdateDialog();
    drawJobCompletionDialog();
    drawDryRunDialog();
    drawCompatibilityDialog();
    drawResumeDialog();
    drawShortcutsDialog();
    drawMacroEditorDialog();
    drawShortcutHelp();
    drawInterruptedJobDialog();
    drawToolChangeSettingsDialog();
    drawHeightMapDialog();
    drawProbingDialog();
    drawToolChangeDialog();
    drawProgramStopDialog();
}
