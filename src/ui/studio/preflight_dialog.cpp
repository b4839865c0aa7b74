// The Start button's action and the pre-machining reminder it shows when checks are missing.
#include <imgui.h>

#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "app/ui_preferences.h"
#include "grbl/program_document.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

std::vector<const char*> missingItems() {
    return missingPreflightItems(studioState().marks, zProbeEvidence(), controller.getFrameState());
}

}  // namespace

void startButtonAction() {
    if (programLoad().busy()) return;  // the job would run the program about to be replaced
    loadUiPreferences();
    if (uiPreferences().preflightWarning && !missingItems().empty()) {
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
    ImGui::TextUnformatted(tr("preflight.message"));
    ImGui::Spacing();
    for (const char* key : missingItems()) {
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
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    if (labelledButton("preflight.review", "preflight_review", S(200.0f, 36.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    ImGui::BeginDisabled(!refusal.empty());
    if (labelledButton("preflight.continue", "preflight_continue", S(200.0f, 36.0f), AccentGreen)) {
        ImGui::CloseCurrentPopup();
        controller.startJob();
    }
    ImGui::EndDisabled();
    ImGui::EndPopup();
}
