// The workflow rail: five numbered step cards from connecting to the boundary check.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "grbl/program_document.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

void drawConnectionCard();
void drawFileCard(float height);

namespace {

void gapAfterCard() {
    // The cursor moves down so the gap after a card comes to 12 scaled units, counting the item
    // spacing already added. It never moves the cursor up.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(S(12.0f) - ImGui::GetStyle().ItemSpacing.y, 0.0f));
}

void xyOriginCard() {
    beginCard("StudioXYOrigin", "", ImVec2(0.0f, S(104.0f)));
    const WorkflowMarks& marks = studioState().marks;
    // Step 3 counts as done only when both X and Y are marked zeroed.
    stepHeader(3, tr("workflow.xy_origin"), marks.xZeroed && marks.yZeroed);
    ImGui::Dummy(ImVec2(0.0f, S(4.0f)));
    ImGui::BeginDisabled(!controller.isReadyIdle());
    if (ImGui::BeginTable("StudioXYOriginActions", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        if (tileButton("tooltip.set_work_zero_x", "workflow_zero_x", IconId::ResetX, ImVec2(-FLT_MIN, S(36.0f)), FocusBlue)) {
            zeroAction("X");
        }
        ImGui::TableNextColumn();
        if (tileButton("tooltip.set_work_zero_y", "workflow_zero_y", IconId::ResetY, ImVec2(-FLT_MIN, S(36.0f)), FocusBlue)) {
            zeroAction("Y");
        }
        ImGui::EndTable();
    }
    ImGui::EndDisabled();
    endCard();
}

void zOriginCard() {
    beginCard("StudioZOrigin", "", ImVec2(0.0f, S(280.0f)));
    StudioState& state = studioState();
    // Step 4 counts as done when Z is marked zeroed or the controller has a probe notice.
    stepHeader(4, tr("workflow.z_origin"), state.marks.zZeroed || controller.getProbeNotice());
    ImGui::Dummy(ImVec2(0.0f, S(4.0f)));
    // The mark is set only when the probe panel reports a result.
    if (drawProbePanel(controller.isReadyIdle(), true)) state.marks.zZeroed = true;
    endCard();
}

void frameCheckCard() {
    beginCard("StudioFrameCheck", "", ImVec2(0.0f, S(104.0f)));
    stepHeader(5, tr("workflow.frame_check"), controller.getFrameState() == 2);
    ImGui::Dummy(ImVec2(0.0f, S(4.0f)));
    ImGui::BeginDisabled(!controller.canFrame());
    // Centres the 52-unit button. max keeps it from shifting left when the column is narrower than
    // the button.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - S(52.0f)) * 0.5f));
    if (tileButton("button.frame", "workflow_frame", IconId::Frame, S(52.0f, 34.0f), FocusBlue)) controller.runFrame();
    ImGui::EndDisabled();
    endCard();
}

}  // namespace

// An invisible 28-unit button reserves the badge space and gives it an ID for recording. The
// circle and digit are then drawn over it. The digit is '0' plus number, so only 0 to 9 show as a
// single digit.
void stepHeader(int number, const char* title, bool done) {
    const std::string id = "##WorkflowBadge" + std::to_string(number);
    ImGui::InvisibleButton(id.c_str(), S(28.0f, 28.0f));
    recordItem(id.c_str(), ItemKind::Other, done ? "done" : "open");
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 centre(min.x + S(14.0f), min.y + S(14.0f));
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddCircleFilled(centre, S(14.0f), ImGui::GetColorU32(done ? AccentBlue : ImVec4(1.0f, 1.0f, 1.0f, 1.0f)), 24);
    drawList->AddCircle(centre, S(14.0f), ImGui::GetColorU32(done ? AccentBlue : ImVec4(0.55f, 0.60f, 0.68f, 1.0f)), 24, S(1.4f));
    const char digit[2] = {static_cast<char>('0' + number), '\0'};
    const ImVec2 digitSize = ImGui::CalcTextSize(digit);
    drawList->AddText(ImVec2(centre.x - digitSize.x * 0.5f, centre.y - digitSize.y * 0.5f),
                      ImGui::GetColorU32(done ? ImVec4(1.0f, 1.0f, 1.0f, 1.0f) : ImVec4(0.36f, 0.40f, 0.48f, 1.0f)), digit);
    ImGui::SameLine(0.0f, S(10.0f));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(title);
}

// The work zero is sent first, and then the axes are marked zeroed in the workflow marks.
void zeroAction(const char* axes) {
    controller.setWorkZero(axes);
    markZeroed(studioState().marks, axes);
}

void drawWorkflowRail(float railHeight) {
    drawConnectionCard();
    gapAfterCard();
    // The file card also holds the tool row.
    drawFileCard(std::min(std::max(railHeight - S(180.0f) - S(12.0f), S(175.0f)), S(200.0f)) + S(40.0f));
    gapAfterCard();
    xyOriginCard();
    gapAfterCard();
    zOriginCard();
    gapAfterCard();
    frameCheckCard();
    gapAfterCard();
}
