// The Start button's action and the pre-machining reminder it shows when checks are missing.
#include <imgui.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "app/ui_preferences.h"
#include "grbl/program_document.h"
#include "machine/send_stages_setup.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

std::vector<const char*> missingItems() {
    return missingPreflightItems(studioState().marks, zProbeEvidence(), controller.getFrameState());
}

// What the program's compatibility check means for this start: the lines it cannot run, and the
// conversions that will rewrite lines.
struct StartFindings {
    std::string refused;  // the refused lines' sentence, empty when none
    std::vector<std::pair<Finding, std::size_t>> conversions;  // kind and line count
};

StartFindings startFindings() {
    StartFindings findings;
    const std::shared_ptr<const CompatibilityReport> report = controller.getCompatibility();
    if (!report) return findings;
    const ConversionOptions options = conversionStage().options();
    findings.refused = refusedLinesText(*report, options);
    for (const Finding kind : report->conversionsInForce(options)) {
        findings.conversions.emplace_back(kind, report->findings[int(kind)].size());
    }
    return findings;
}

}  // namespace

void startButtonAction() {
    if (programLoad().busy()) return;  // the job would run the program about to be replaced
    loadUiPreferences();
    const StartFindings findings = startFindings();
    // Refused lines are always named before a start; conversions with the rest of the reminder.
    if (!findings.refused.empty() ||
        (uiPreferences().preflightWarning && (!missingItems().empty() || !findings.conversions.empty()))) {
        studioState().preflightRequested = true;
        return;
    }
    controller.startJob();
}

void drawPreflightDialog() {
    const std::string title = makeLabel("preflight.title", "start_preflight_dialog");
    StudioState& state = studioState();
    if (state.preflightRequested) {
        ImGui::OpenPopup(title.c_str());
        state.preflightRequested = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(460.0f));
    const std::vector<const char*> missing = missingItems();
    const StartFindings findings = startFindings();
    if (!missing.empty()) {
        ImGui::TextUnformatted(tr("preflight.message"));
        ImGui::Spacing();
    }
    for (const char* key : missing) {
        ImGui::Bullet();
        ImGui::TextColored(AccentAmber, "%s", tr(key));
        recordItem(key, ItemKind::Other, tr(key));
    }
    // The machine may have changed since the reminder opened (a lost link, a new connection): Continue
    // works, or the reminder says why it cannot.
    const std::string refusal = controller.startRefusal();
    if (!refusal.empty()) {
        ImGui::Spacing();
        ImGui::TextColored(AccentRed, "%s", refusal.c_str());
        recordItem("preflight_refusal", ItemKind::Other, refusal.c_str());
    }
    if (!findings.refused.empty()) {
        ImGui::Spacing();
        ImGui::TextColored(AccentRed, "%s", findings.refused.c_str());
        recordItem("PreflightRefused", ItemKind::Other, findings.refused.c_str());
    }
    if (!findings.conversions.empty()) {
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("compat.preflight_conversions"));
        for (const auto& [kind, count] : findings.conversions) {
            const std::string text = findingText(kind) + " (" + std::to_string(count) + ")";
            ImGui::Bullet();
            ImGui::TextWrapped("%s", text.c_str());
            recordItem(("PreflightConversion" + std::to_string(int(kind))).c_str(), ItemKind::Other, text.c_str());
        }
    }
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    if (labelledButton("preflight.review", "preflight_review", S(200.0f, 36.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    ImGui::BeginDisabled(!refusal.empty() || !findings.refused.empty());
    if (labelledButton("preflight.continue", "preflight_continue", S(200.0f, 36.0f), AccentGreen)) {
        ImGui::CloseCurrentPopup();
        controller.startJob();
    }
    ImGui::EndDisabled();
    if (refusal.empty() && !findings.refused.empty()) {
        // The job then runs up to the first refused line and halts there with the spindle off.
        if (labelledButton("compat.start_anyway", "preflight_start_anyway", ImVec2(S(408.0f), S(36.0f)), AccentRed)) {
            ImGui::CloseCurrentPopup();
            conversionStage().startAnyway(true);
            controller.startJob();
            conversionStage().startAnyway(false);
        }
    }
    ImGui::EndPopup();
}
