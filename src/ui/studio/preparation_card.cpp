// The machining-preparation card: the three checks before a job and the reminder option.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "app/ui_preferences.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// Draws the title and count straight into the draw list and records both. It then reserves the
// 20-unit row with a Dummy, because raw drawing does not move the cursor.
void titleRow(int done) {
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // Centres the text in the 20-unit row. A font taller than 20 clamps the offset to zero instead
    // of moving the text upward.
    const float y = top.y + std::max(0.0f, (S(20.0f) - ImGui::GetFontSize()) * 0.5f);
    const char* title = tr("preparation.title");
    const ImVec2 titleSize = ImGui::CalcTextSize(title);
    char count[96];
    std::snprintf(count, sizeof count, "%d / 3 %s", done, tr("preparation.complete"));
    // If "2 / 3 complete" plus a 12-unit gap does not fit beside the title, the count shortens to
    // "2 / 3".
    if (width < titleSize.x + ImGui::CalcTextSize(count).x + S(12.0f)) {
        std::snprintf(count, sizeof count, "%d / 3", done);
    }
    const ImVec2 countSize = ImGui::CalcTextSize(count);
    const ImVec2 countAt(top.x + width - countSize.x, y);
    drawList->AddText(countAt, ImGui::GetColorU32(ImGuiCol_TextDisabled), count);
    recordText("StudioPreparationCount", count, countAt, ImVec2(countAt.x + countSize.x, countAt.y + countSize.y));
    // The title never runs under the count: it ends a gap before it.
    drawList->PushClipRect(top, ImVec2(countAt.x - S(8.0f), top.y + S(20.0f)), true);
    drawList->AddText(ImVec2(top.x, y), ImGui::GetColorU32(ImGuiCol_Text), title);
    recordText("StudioPreparationTitle", title, ImVec2(top.x, y), ImVec2(top.x + titleSize.x, y + titleSize.y));
    drawList->PopClipRect();
    ImGui::Dummy(ImVec2(0.0f, S(20.0f)));
}

// Places the track at a fixed 31 units below the card top, independent of the title row's height.
// The fill covers done/3 of the width; for example, done 2 on a 300-wide track fills 200. When
// done is zero, only the background is drawn.
void progressTrack(float cardTop, int done) {
    ImGui::SetCursorPosY(cardTop + S(31.0f));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(at, ImVec2(at.x + width, at.y + S(5.0f)), ImGui::GetColorU32(ImGuiCol_FrameBg), S(2.5f));
    if (done > 0) {
        drawList->AddRectFilled(at, ImVec2(at.x + width * static_cast<float>(done) / 3.0f, at.y + S(5.0f)),
                                ImGui::GetColorU32(AccentBlue), S(2.5f));
    }
    ImGui::Dummy(ImVec2(0.0f, S(5.0f)));
}

// Draws one 44-unit table row: the label on the left, and a ring marker with a status word
// right-aligned in the 110-unit column. Any status other than Complete, Running or Failed reads as
// incomplete in the disabled colour.
void statusRow(const char* labelKey, CheckStatus status, const char* rowId) {
    ImGui::TableNextRow(ImGuiTableRowFlags_None, S(44.0f));
    ImGui::TableNextColumn();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + S(8.0f));
    ImGui::TextUnformatted(tr(labelKey));
    recordItem(labelKey, ItemKind::Other, tr(labelKey));

    ImGui::TableNextColumn();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + S(8.0f));
    const char* key = "preparation.incomplete";
    ImVec4 colour = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    if (status == CheckStatus::Complete) {
        key = "preparation.complete";
        colour = AccentGreen;
    } else if (status == CheckStatus::Running) {
        key = "preparation.running";
        colour = ImVec4(0.12f, 0.38f, 0.78f, 1.0f);
    } else if (status == CheckStatus::Failed) {
        key = "preparation.failed";
        colour = AccentRed;
    }
    const char* text = tr(key);
    const float marker = S(15.0f);
    const float textWidth = ImGui::CalcTextSize(text).x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Shifts right by the room left after the marker, the spacing and the text. The shift is
    // clamped at zero, so a long translated word starts at the column edge instead of spilling
    // left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - marker - spacing - textWidth));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The reserved box takes the larger of the font height and the marker, so the ring centres on
    // the text line.
    const float height = std::max(ImGui::GetFontSize(), marker);
    ImGui::Dummy(ImVec2(marker, height));
    const ImVec2 centre(at.x + marker * 0.5f, at.y + height * 0.5f);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // Only Complete and Running get an inner mark, a check or a dot. Failed and incomplete show an
    // empty ring in their colour.
    drawList->AddCircle(centre, 0.43f * marker, ImGui::GetColorU32(colour), 20, S(1.2f));
    if (status == CheckStatus::Complete) {
        drawIcon(drawList, IconId::Check, centre, S(10.0f), iconStyleFromColour(colour, S(10.0f)));
    } else if (status == CheckStatus::Running) {
        drawList->AddCircleFilled(centre, S(2.2f), ImGui::GetColorU32(colour));
    }
    ImGui::SameLine();
    ImGui::TextColored(colour, "%s", text);
    recordItem(rowId, ItemKind::Other, text);
}

}  // namespace

// Rebuilds the checks every frame from the studio marks, the Z-probe evidence and the frame state,
// so no copy can go stale. Preferences load first so the checkbox shows the stored reminder
// setting.
void drawPreparationCard(float height) {
    loadUiPreferences();
    const StudioState& state = studioState();
    const PreparationChecks checks = preparationChecks(state.marks, zProbeEvidence(), controller.getFrameState());

    beginCard("StudioMachiningPreparation", "", ImVec2(0.0f, height));
    const float top = ImGui::GetCursorPosY();
    titleRow(checks.done);
    progressTrack(top, checks.done);
    // The table starts 43 units down: 31 for the track's offset, 5 for its height, and a 7-unit
    // gap.
    ImGui::SetCursorPosY(top + S(43.0f));
    if (ImGui::BeginTable("StudioPreparationStatus", 2,
                          ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_NoSavedSettings)) {
        ImGui::TableSetupColumn("Item", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, S(110.0f));
        statusRow("preparation.xy_origin", checks.xyOrigin, "StudioPreparationXY");
        statusRow("preparation.z_probe", checks.zProbe, "StudioPreparationZ");
        statusRow("preparation.frame_check", checks.frame, "StudioPreparationFrame");
        ImGui::EndTable();
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    // The checkbox edits the preference in place and saves only on a change. The same flag decides
    // whether startButtonAction shows the preflight reminder.
    if (feedbackCheckbox("preparation.warn_before_start", "preparation_warn_before_start", &uiPreferences().preflightWarning)) {
        saveUiPreferences();
    }
    endCard();
}
