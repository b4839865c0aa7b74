// The loaded program checked against the controller in use: per kind, the file lines it would refuse
// and what is done with them, the conversions switched on or off, and what a dry run refused.
#include <imgui.h>

#include <cfloat>
#include <memory>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "machine/send_stages_setup.h"
#include "ui/icon_buttons.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

constexpr std::size_t kLinesShown = 12;  // file lines named per kind; the rest are counted

// "9 (G64), 24 (G81), … +310"
std::string fileLinesText(const std::vector<FindingEntry>& entries) {
    // Names at most kLinesShown lines, each followed by its detail, and counts the rest. For 15
    // entries that is the first 12 followed by ", … +3".
    std::string text;
    for (std::size_t i = 0; i < entries.size() && i < kLinesShown; ++i) {
        if (!text.empty()) text += ", ";
        text += std::to_string(entries[i].fileLine) + " (" + entries[i].detail + ")";
    }
    if (entries.size() > kLinesShown) text += ", \xE2\x80\xA6 +" + std::to_string(entries.size() - kLinesShown);
    return formatMessage("compat.file_lines", text);
}

// Draws nothing for a kind with no entries. A convertible kind gets a checkbox bound to its
// option; any other kind gets red text. The indented file lines follow in both cases. changed is
// or-ed, so it stays true once any row's box is toggled.
void kindRow(const CompatibilityReport& report, Finding kind, ConversionOptions& options, bool& changed) {
    const auto& entries = report.findings[int(kind)];
    if (entries.empty()) return;
    const std::string id = std::to_string(int(kind));
    // Scopes the ids of this kind's widgets by the kind's number.
    ImGui::PushID(int(kind));
    const std::string text = findingText(kind) + " (" + std::to_string(entries.size()) + ")";
    if (isConvertible(kind)) {
        bool* on = nullptr;
        switch (kind) {
        case Finding::CannedCycle: on = &options.cannedCycles; break;
        case Finding::ToolLengthTable: on = &options.toolLength; break;
        case Finding::PathControl: on = &options.pathControl; break;
        case Finding::FullCircleArc: on = &options.fullCircles; break;
        case Finding::OutputMCode: on = &options.outputMCodes; break;
        // Every convertible kind not named above is bound to the mist coolant option.
        default: on = &options.mistCoolant; break;
        }
        changed |= feedbackCheckbox("compat.convert", ("compat_convert_" + id).c_str(), on);
        ImGui::SameLine();
        ImGui::TextWrapped("%s", text.c_str());
        // The mist-as-flood choice is shown only while mist conversion is switched on.
        if (kind == Finding::MistCoolant && options.mistCoolant) {
            changed |= feedbackCheckbox("compat.mist_as_flood", "compat_mist_as_flood", &options.mistAsFlood);
        }
    } else {
        ImGui::TextColored(AccentRed, "%s", text.c_str());
    }
    // Tests find the rows by the kind's number, for example CompatKind3 and CompatLines3 for the
    // kind numbered 3.
    recordItem(("CompatKind" + id).c_str(), ItemKind::Other, text.c_str());
    const std::string lines = fileLinesText(entries);
    ImGui::Indent(S(24.0f));
    ImGui::TextDisabled("%s", lines.c_str());
    ImGui::Unindent(S(24.0f));
    recordItem(("CompatLines" + id).c_str(), ItemKind::Other, lines.c_str());
    ImGui::PopID();
}

void groupHeading(const char* key, const ImVec4& colour) {
    ImGui::Spacing();
    ImGui::TextColored(colour, "%s", tr(key));
    recordItem(key, ItemKind::Other, tr(key));
    ImGui::Separator();
}

}  // namespace

// The button is red when the report has a line the current options would still refuse, and amber
// otherwise. A click only sets a request flag, which drawCompatibilityDialog acts on.
void drawCompatibilityButton() {
    const std::shared_ptr<const CompatibilityReport> report = controller.getCompatibility();
    const ConversionOptions options = conversionStage().options();
    const bool refused = report && report->firstRefused(options);
    const ImVec2 size(-FLT_MIN, ImGui::GetFrameHeight());
    if (colouredIconButton("compat.title", "studio_compatibility", IconId::Warn, size, refused ? AccentRed : AccentAmber)) {
        studioState().compatibilityDialogRequested = true;
    }
}

// True only when a report exists and it has at least one finding.
bool programHasCompatibilityFindings() {
    const std::shared_ptr<const CompatibilityReport> report = controller.getCompatibility();
    return report && !report->empty();
}

void drawCompatibilityDialog() {
    const std::string title = makeLabel("compat.title", "compatibility_dialog");
    StudioState& state = studioState();
    // The request is consumed when the popup is opened, so the dialog opens once per request.
    if (state.compatibilityDialogRequested) {
        ImGui::OpenPopup(title.c_str());
        state.compatibilityDialogRequested = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // The width is fixed at 680 scaled units, and the height is capped at 90% of the viewport.
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(680.0f), 0.0f), ImVec2(S(680.0f), ImGui::GetMainViewport()->Size.y * 0.9f));
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const std::shared_ptr<const CompatibilityReport> report = controller.getCompatibility();
    // This is a working copy: the checkboxes edit it, and it is applied only after every row has
    // been drawn and only if something changed.
    ConversionOptions options = conversionStage().options();
    bool changed = false;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(650.0f));
    if (report) {
        const std::string checked = formatMessage("compat.checked_for", report->dialect.name);
        ImGui::TextDisabled("%s", checked.c_str());
        recordItem("CompatCheckedFor", ItemKind::Other, checked.c_str());
    }
    if (!report || report->empty()) {
        ImGui::TextUnformatted(tr("compat.all_taken"));
        recordItem("compat.all_taken", ItemKind::Other, tr("compat.all_taken"));
    } else {
        bool anyConverted = false, anyRefused = false;
        // Sorts the kinds that have entries into the two groups, so a group with no entries gets
        // no heading.
        for (int kind = 0; kind < kFindingCount; ++kind) {
            if (report->findings[kind].empty()) continue;
            (isConvertible(Finding(kind)) ? anyConverted : anyRefused) = true;
        }
        if (anyConverted) {
            groupHeading("compat.converted", AccentGreen);
            // Both groups walk kind numbers, split at kConvertibleFindings; kindRow skips any kind
            // without entries.
            for (int kind = 0; kind < kConvertibleFindings; ++kind) kindRow(*report, Finding(kind), options, changed);
        }
        if (anyRefused) {
            groupHeading("compat.refused", AccentRed);
            for (int kind = kConvertibleFindings; kind < kFindingCount; ++kind) kindRow(*report, Finding(kind), options, changed);
        }
    }
    // Dry-run refusals are listed even when the report is missing or empty. They use the same cap
    // of kLinesShown and remainder count as fileLinesText, with the controller's answer in place
    // of a detail.
    const DryRunRecord run = controller.dryRunSnapshot();
    if (!run.errors.empty()) {
        groupHeading("compat.dry_run_refused", AccentRed);
        std::string text;
        for (std::size_t i = 0; i < run.errors.size() && i < kLinesShown; ++i) {
            if (!text.empty()) text += ", ";
            text += std::to_string(run.errors[i].fileLine) + " (" + run.errors[i].answer + ")";
        }
        if (run.errors.size() > kLinesShown) text += ", \xE2\x80\xA6 +" + std::to_string(run.errors.size() - kLinesShown);
        const std::string lines = formatMessage("compat.file_lines", text);
        ImGui::TextDisabled("%s", lines.c_str());
        recordItem("CompatDryRunLines", ItemKind::Other, lines.c_str());
    }
    ImGui::PopTextWrapPos();
    // A single call applies every box toggled in this frame.
    if (changed) setConversionOptions(controller, options);
    ImGui::Spacing();
    // Closing only hides the popup; option changes have already been applied above.
    if (labelledButton("common.close", "compatibility_close", S(160.0f, 36.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
