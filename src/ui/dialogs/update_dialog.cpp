/*
 * Draws the manual update check as a modal popup, opened once each time takeUpdateDialogRequest
 * reports a request. Every frame it shows the installed version, polls background tasks and then
 * renders the shared update state. The status is shown as a coloured line, or as version, build,
 * release notes and a download button when an update is available. The check button starts
 * checkForUpdates and is hidden while a check is running, and Close only closes the popup.
 */
#include "ui/dialog_room.h"
#include "ui/dialogs/update_dialog.h"

#include <imgui.h>

#include <string>

#include "app/i18n.h"
#include "consent/background_tasks.h"
#include "consent/environment_report.h"
#include "consent/update_check.h"
#include "consent/url_opener.h"
#include "ui/dialogs/fitted_size.h"
#include "ui/widget_kit.h"

namespace {

// Text colours for the not-configured, up-to-date and failed states; the checking state uses the
// style's disabled text colour.
const ImVec4 kNotConfigured(0.78f, 0.52f, 0.05f, 1.0f);
const ImVec4 kUpToDate(0.05f, 0.55f, 0.3f, 1.0f);
const ImVec4 kFailed(0.82f, 0.18f, 0.18f, 1.0f);

// Records under the same "update_status" id as availableUpdate, so exactly one status entry exists
// whichever state is shown.
void statusText(const char* key, const ImVec4& colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", tr(key));
    ImGui::PopStyleColor();
    recordItem("update_status", ItemKind::Other, tr(key));
}

// The status reads as the translated "available" text, the latest version, and the build number in
// parentheses. The release notes are drawn only when non-empty.
void availableUpdate(const UpdateState& state) {
    const std::string text =
        std::string(tr("update.available")) + " " + state.latestVersion + " (" + std::to_string(state.latestBuildNumber) + ")";
    ImGui::TextWrapped("%s", text.c_str());
    recordItem("update_status", ItemKind::Other, text.c_str());
    if (!state.releaseNotes.empty()) {
        ImGui::Spacing();
        ImGui::TextWrapped("%s", state.releaseNotes.c_str());
    }
    // The short-circuit means the download button is not even drawn when there is no URL.
    if (!state.downloadUrl.empty() && labelledButton("update.download", "download_update", fittedSize("update.download", S(150.0f, 34.0f)), FocusBlue)) {
        openUrl(state.downloadUrl);
    }
}

// Idle draws no status line, so before the first check only the notice, version and buttons
// appear.
void result(const UpdateState& state) {
    switch (state.status) {
        case UpdateStatus::Idle: break;
        case UpdateStatus::Checking: statusText("update.checking", ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]); break;
        case UpdateStatus::NotConfigured: statusText("update.not_configured", kNotConfigured); break;
        case UpdateStatus::Available: availableUpdate(state); break;
        case UpdateStatus::UpToDate: statusText("update.up_to_date", kUpToDate); break;
        case UpdateStatus::Failed: statusText("update.failed", kFailed); break;
    }
}

}  // namespace

void drawUpdateDialog() {
    const std::string title = makeLabel("update.dialog_title", "UpdateCheckDialog");
    if (takeUpdateDialogRequest()) ImGui::OpenPopup(title.c_str());
    ImGui::SetNextWindowSize(S(520.0f, 260.0f), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    keepNextDialogInWindow();
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) return;
    ImGui::TextUnformatted(tr("update.dialog_title"));
    ImGui::Separator();
    ImGui::TextWrapped("%s", tr("update.manual_notice"));
    const std::string installed = formatMessage("update.installed_version", kApplicationVersion);
    ImGui::TextDisabled("%s", installed.c_str());
    recordItem("update_installed_version", ItemKind::Other, installed.c_str());
    ImGui::Spacing();
    // Polling happens before the state is read, so a check that finished in the background shows
    // its result in this same frame.
    pollBackgroundTasks();
    const UpdateState& state = updateState();
    result(state);
    // Hiding the check button while Checking prevents a second check from starting. SameLine is
    // applied only when the button was drawn, so Close sits beside it or alone.
    if (state.status != UpdateStatus::Checking) {
        if (labelledButton("update.check_button", "dialog_check_update", S(180.0f, 36.0f), FocusBlue)) checkForUpdates();
        ImGui::SameLine();
    }
    if (labelledButton("common.close", "close_update_dialog", S(120.0f, 36.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
