// The manual jog card: step and speed presets, the XY pad with its feed-hold key, and the Z keys.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "machine/jog_settings.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_shortcuts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// dx, dy and dz are unit directions of -1, 0 or 1, multiplied by the jog distance when the key
// jogs.
struct JogKey {
    const char* id;
    IconId icon;
    const char* tooltipKey;
    int dx, dy, dz;
};

// Laid out as on screen: row 0 moves Y+, row 2 moves Y-, column 0 moves X- and column 2 moves X+.
// The centre entry supplies only the id, icon and tooltip for the pause key, and its zero
// direction is never jogged.
const JogKey kPad[3][3] = {
    {{"##StudioJogXMinusYPlus", IconId::JogUpLeft, "tooltip.jog_x_minus_y_plus", -1, 1, 0},
     {"##StudioJogYPlus", IconId::JogUp, "tooltip.jog_y_plus", 0, 1, 0},
     {"##StudioJogXPlusYPlus", IconId::JogUpRight, "tooltip.jog_x_plus_y_plus", 1, 1, 0}},
    {{"##StudioJogXMinus", IconId::JogLeft, "tooltip.jog_x_minus", -1, 0, 0},
     {"##StudioJogPause", IconId::Pause, "button.pause", 0, 0, 0},
     {"##StudioJogXPlus", IconId::JogRight, "tooltip.jog_x_plus", 1, 0, 0}},
    {{"##StudioJogXMinusYMinus", IconId::JogDownLeft, "tooltip.jog_x_minus_y_minus", -1, -1, 0},
     {"##StudioJogYMinus", IconId::JogDown, "tooltip.jog_y_minus", 0, -1, 0},
     {"##StudioJogXPlusYMinus", IconId::JogDownRight, "tooltip.jog_x_plus_y_minus", 1, -1, 0}}};

const JogKey kZPlus = {"##StudioJogZPlus", IconId::ZUp, "tooltip.jog_z_plus", 0, 0, 1};
const JogKey kZMinus = {"##StudioJogZMinus", IconId::ZDown, "tooltip.jog_z_minus", 0, 0, -1};

// What the frame's jog keys may do, read once per frame.
struct JogFrame {
    bool ready = false;       // isReadyForJog when the frame began
    bool jogging = false;     // isJogging
    bool continuous = false;  // the eighth step entry
    // Millimetres from jogStepMillimetres. These defaults are overwritten from the jog settings
    // every frame.
    float step = 1.0f;
    int feed = 1000;
};

// A direction key: a click jogs one step; in continuous mode the press starts a long jog and the
// release cancels it (always, even when the start was refused).
void directionKey(const JogKey& key, float size, const JogFrame& frame) {
    // In continuous mode a key also stays enabled while jogging, so the held key is not disabled
    // under the press and its release still reaches it.
    const bool enabled = frame.ready || (frame.continuous && frame.jogging);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = padButton(key.id, key.icon, ImVec2(size, size), tr(key.tooltipKey));
    // Activation and deactivation are read straight after padButton, because they refer to the
    // last submitted item.
    const bool pressed = ImGui::IsItemActivated();
    const bool released = ImGui::IsItemDeactivated();
    ImGui::EndDisabled();
    // Example: a step of 0.1 on the X+ Y- key calls jog(0.1, -0.1, 0, feed).
    const float distance = frame.continuous ? kContinuousJogDistance : frame.step;
    const auto jog = [&] {
        controller.jog(static_cast<float>(key.dx) * distance, static_cast<float>(key.dy) * distance,
                       static_cast<float>(key.dz) * distance, frame.feed);
    };
    // In step mode only a click jogs, and only when the machine was ready at the start of the
    // frame.
    if (!frame.continuous) {
        if (clicked && frame.ready) jog();
        return;
    }
    if (pressed && frame.ready) jog();
    // The release cancels without checking whether the press started a jog.
    if (released) controller.cancelJog();
}

// Enabled only while a job runs. The tooltip adds the feed hold/resume shortcut, and a click calls
// pauseJob.
void pauseKey(float size) {
    ImGui::BeginDisabled(!controller.isRunning());
    const std::string tooltip = withShortcutKey(tr(kPad[1][1].tooltipKey), ShortcutAction::FeedHoldResume);
    if (padButton(kPad[1][1].id, kPad[1][1].icon, ImVec2(size, size), tooltip.c_str())) controller.pauseJob();
    ImGui::EndDisabled();
}

// The labels fill the first table row and the combos the second. The combos write straight into
// the stored step and speed indices, and drawJogCard reads those indices after this row, so a
// change takes effect in the same frame.
void settingsRow(JogSettings& jog) {
    if (!ImGui::BeginTable("StudioJogSettingsTop", 2, ImGuiTableFlags_SizingStretchSame)) return;
    ImGui::TableNextColumn();
    ImGui::TextDisabled("%s", tr("label.step"));
    ImGui::TableNextColumn();
    ImGui::TextDisabled("%s", tr("label.jog_speed_short"));
    const char* steps[kJogStepCount];
    for (int i = 0; i < kJogStepCount; ++i) steps[i] = jogStepLabel(i);
    const char* speeds[kJogSpeedCount];
    for (int i = 0; i < kJogSpeedCount; ++i) speeds[i] = jogSpeedLabel(i);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    feedbackCombo("##StudioJogStep", &jog.stepIndex, steps, kJogStepCount);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    feedbackCombo("##StudioJogSpeed", &jog.speedIndex, speeds, kJogSpeedCount);
    ImGui::EndTable();
}

void xyPad(const JogPadMetrics& m, const JogFrame& frame) {
    // Three buttons and two gaps: a button size of 48 with a gap of 6 gives 156. With 200
    // available the pad starts 22 in. The max with 0 stops the pad moving left or up when space is
    // short.
    const float gridWidth = 3.0f * m.buttonSize + 2.0f * m.gap;
    const float left = ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - gridWidth) * 0.5f);
    const float top = ImGui::GetCursorPosY() + std::max(0.0f, (m.rowHeight - gridWidth) * 0.5f);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            ImGui::SetCursorPos(ImVec2(left + static_cast<float>(column) * (m.buttonSize + m.gap),
                                       top + static_cast<float>(row) * (m.buttonSize + m.gap)));
            if (row == 1 && column == 1) pauseKey(m.buttonSize);
            else directionKey(kPad[row][column], m.buttonSize, frame);
        }
    }
}

void zColumn(const JogPadMetrics& m, const JogFrame& frame) {
    const float left = ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - m.buttonSize) * 0.5f);
    // The two Z keys take the top and bottom slots of a three-slot column as tall as the XY pad,
    // so they line up with its first and last rows; the middle slot is left empty.
    const float top = ImGui::GetCursorPosY() + std::max(0.0f, (m.rowHeight - (2.0f * m.gap + 3.0f * m.buttonSize)) * 0.5f);
    ImGui::SetCursorPos(ImVec2(left, top));
    directionKey(kZPlus, m.buttonSize, frame);
    ImGui::SetCursorPos(ImVec2(left, top + 2.0f * (m.buttonSize + m.gap)));
    directionKey(kZMinus, m.buttonSize, frame);
}

}  // namespace

void drawJogCard(float height) {
    StudioState& state = studioState();
    beginCard("StudioJog", tr("panel.jog"), ImVec2(0.0f, height));
    drawShortcutListButton(ImGui::CalcTextSize(tr("panel.jog")).x);
    // Vertical cell padding is set to zero for the card body and popped before endCard.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(ImGui::GetStyle().CellPadding.x, 0.0f));
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const JogPadMetrics m = jogPadMetrics(avail.x, avail.y, ImGui::GetStyle().CellPadding.x, uiScale);
    settingsRow(state.jog);

    JogFrame frame;
    frame.ready = controller.isReadyForJog();
    frame.jogging = controller.isJogging();
    frame.continuous = isContinuousJog(state.jog.stepIndex);
    frame.step = jogStepMillimetres(state.jog.stepIndex);
    // The speed index is clamped to 0 through kJogSpeedCount - 1 before the feed is looked up.
    frame.feed = jogFeed(std::clamp(state.jog.speedIndex, 0, kJogSpeedCount - 1));

    // The XY pad takes 76% of the width and the Z column 24%, in a single row of the metric's
    // height.
    if (ImGui::BeginTable("StudioJogBodyNarrow", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("JogXY", ImGuiTableColumnFlags_WidthStretch, 0.76f);
        ImGui::TableSetupColumn("JogZ", ImGuiTableColumnFlags_WidthStretch, 0.24f);
        ImGui::TableNextRow(ImGuiTableRowFlags_None, m.rowHeight);
        ImGui::TableSetColumnIndex(0);
        xyPad(m, frame);
        ImGui::TableSetColumnIndex(1);
        zColumn(m, frame);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    endCard();
}
