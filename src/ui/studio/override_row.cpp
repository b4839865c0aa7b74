// The real-time overrides under the job buttons: feed, rapids and spindle or laser power. The numbers
// are the controller's own (its status reports); the buttons only send GRBL's override bytes.
#include <imgui.h>

#include <cstdio>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "ui/studio/studio_parts.h"
#include "ui/widget_kit.h"

namespace {

// Joins the visible label to a fixed ID with "###", so ImGui keeps one widget while the label
// changes. For example, the centre button stays the same item when it goes from "100%" to "110%".
// A click sends the override to the controller at once, and the result is also returned.
bool overrideButton(const char* label, const char* id, OverrideCommand command, float width) {
    const std::string full = std::string(label) + "###" + id;
    const bool clicked = feedbackButton(full.c_str(), ImVec2(width, S(30.0f)), FocusBlue);
    if (clicked) controller.sendOverride(command);
    return clicked;
}

// A label, a warning mark with the reason when the controls are unavailable, and the controls.
void groupLabel(const char* key, const char* reasonKey) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", tr(key));
    // With no reason, no mark is drawn. Callers pass the same pointer to BeginDisabled, so a
    // non-null reason both shows the warning and greys out the buttons that follow.
    if (reasonKey == nullptr) return;
    ImGui::SameLine(0.0f, S(4.0f));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float size = ImGui::GetFrameHeight();
    // The Dummy reserves an 18-unit slot so the hover test below has an item to test. The icon
    // itself is drawn straight into the draw list, centred 9 units in, which is the middle of that
    // slot.
    ImGui::Dummy(ImVec2(S(18.0f), size));
    drawIcon(ImGui::GetWindowDrawList(), IconId::Warn, ImVec2(at.x + S(9.0f), at.y + size * 0.5f), S(18.0f),
             iconStyleFromColour(AccentAmber, S(18.0f)));
    if (lastItemHovered()) showTooltip(tr(reasonKey));
}

// Lays out -10, -1, the value, +1 and +10 on one line. The middle button shows the controller's
// reported percentage and sends the reset command when clicked. Every ID is built from idPrefix,
// so the feed and spindle groups never collide.
void percentGroup(const char* labelKey, const char* reasonKey, const char* idPrefix, int value, OverrideCommand reset,
                  OverrideCommand minus10, OverrideCommand minus1, OverrideCommand plus1, OverrideCommand plus10) {
    groupLabel(labelKey, reasonKey);
    // Every exit from this function passes EndDisabled below, so the disabled stack stays
    // balanced.
    ImGui::BeginDisabled(reasonKey != nullptr);
    const float step = S(38.0f);
    const std::string id(idPrefix);
    ImGui::SameLine();
    overrideButton("-10", (id + "_minus10").c_str(), minus10, step);
    ImGui::SameLine();
    overrideButton("-1", (id + "_minus1").c_str(), minus1, step);
    ImGui::SameLine();
    char value_text[16];
    // For example, a value of 120 prints "120%"; "%%" writes the literal percent sign.
    std::snprintf(value_text, sizeof value_text, "%d%%", value);
    overrideButton(value_text, (id + "_reset").c_str(), reset, S(62.0f));
    if (lastItemHovered()) showTooltip(tr("override.reset_tooltip"));
    ImGui::SameLine();
    overrideButton("+1", (id + "_plus1").c_str(), plus1, step);
    ImGui::SameLine();
    overrideButton("+10", (id + "_plus10").c_str(), plus10, step);
    ImGui::EndDisabled();
}

// Rapids have three fixed levels rather than steps. Only the button whose percent equals the
// reported value takes the active colour, so an unlisted value such as 75 highlights none.
void rapidGroup(const char* reasonKey, int value) {
    groupLabel("override.rapid_short", reasonKey);
    ImGui::BeginDisabled(reasonKey != nullptr);
    const struct {
        const char* label;
        const char* id;
        OverrideCommand command;
        int percent;
    } choices[] = {{"25%", "studio_rapid_25", OverrideCommand::RapidQuarter, 25},
                   {"50%", "studio_rapid_50", OverrideCommand::RapidHalf, 50},
                   {"100%", "studio_rapid_100", OverrideCommand::RapidFull, 100}};
    for (const auto& choice : choices) {
        ImGui::SameLine();
        const bool current = value == choice.percent;
        // Pushes and pops only for the current button, so each push is matched within the same
        // loop pass.
        if (current) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyle().Colors[ImGuiCol_ButtonActive]);
        overrideButton(choice.label, choice.id, choice.command, S(56.0f));
        if (current) ImGui::PopStyleColor();
    }
    ImGui::EndDisabled();
}

}  // namespace

// Picks the reason that disables a group. Being disconnected or still detecting takes precedence
// over Unsupported. SpindleUnsupported greys out only the spindle group; feed and rapid stay
// usable.
void drawOverrideRow() {
    const OverrideSupport support = controller.overrideSupport();
    const StatusReport status = controller.statusSnapshot();
    const char* allReason = nullptr;
    if (!controller.isConnected() || support == OverrideSupport::Detecting) allReason = "override.detecting";
    else if (support == OverrideSupport::Unsupported) allReason = "override.unsupported";
    const char* spindleReason =
        allReason != nullptr ? allReason
                             : support == OverrideSupport::SpindleUnsupported ? "override.spindle_pwm_unsupported" : nullptr;

    // Nothing is pushed before this test, so the early return leaves the style stack balanced.
    if (!ImGui::BeginTable("StudioOverrides", 3, ImGuiTableFlags_SizingStretchProp)) return;
    // Narrower horizontal padding lets five buttons fit in a column; the theme's vertical padding
    // is kept.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(S(4.0f), ImGui::GetStyle().FramePadding.y));
    ImGui::TableSetupColumn("Feed", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    // The rapid column holds three buttons instead of five, so it gets a 0.8 weight.
    ImGui::TableSetupColumn("Rapid", ImGuiTableColumnFlags_WidthStretch, 0.8f);
    ImGui::TableSetupColumn("Spindle", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableNextColumn();
    percentGroup("override.feed_short", allReason, "studio_feed", status.feedOverride, OverrideCommand::FeedReset,
                 OverrideCommand::FeedMinus10, OverrideCommand::FeedMinus1, OverrideCommand::FeedPlus1,
                 OverrideCommand::FeedPlus10);
    ImGui::TableNextColumn();
    rapidGroup(allReason, status.rapidOverride);
    ImGui::TableNextColumn();
    percentGroup("override.spindle_short", spindleReason, "studio_spindle", status.spindleOverride,
                 OverrideCommand::SpindleReset, OverrideCommand::SpindleMinus10, OverrideCommand::SpindleMinus1,
                 OverrideCommand::SpindlePlus1, OverrideCommand::SpindlePlus10);
    ImGui::PopStyleVar();
    ImGui::EndTable();
}
