// The job completion dialog: which file finished and how long it took.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "grbl/program_document.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_rules.h"
#include "ui/widget_kit.h"

namespace {

struct CompletedJob {
    std::string fileName;
    std::string duration;
};

CompletedJob& completedJob() {
    static CompletedJob job;
    return job;
}

}  // namespace

void drawJobCompletionDialog() {
    const std::string title = makeLabel("job.completed_title", "JobCompletion");
    if (!ImGui::IsPopupOpen(title.c_str())) {
        double seconds = 0.0;
        // Checked only while the popup is closed. A completion that arrives while it is open stays
        // with the controller until the popup closes.
        if (controller.consumeJobCompletion(seconds)) {
            // The file name is taken when the completion is consumed, so the dialog keeps it even
            // if the current program path changes later. An empty path shows the "not selected"
            // text.
            completedJob().fileName = currentProgramPath.empty() ? tr("common.not_selected") : fileNameOf(currentProgramPath);
            completedJob().duration = durationText(seconds);
            ImGui::OpenPopup(title.c_str());
        }
    }
    const float width = std::min(S(460.0f), ImGui::GetIO().DisplaySize.x - S(32.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
    // ImGuiCond_Appearing centres the popup once when it opens and leaves it where it is
    // afterwards.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // A false result means the popup is closed; the function returns without calling EndPopup.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        return;
    }
    const CompletedJob& job = completedJob();
    ImGui::TextUnformatted(tr("job.completed_title"));
    ImGui::TextWrapped("%s", job.fileName.c_str());
    recordItem("JobCompletionFile", ItemKind::Other, job.fileName.c_str());
    ImGui::Text("%s  %s", tr("job.actual_duration"), job.duration.c_str());
    recordItem("JobCompletionDuration", ItemKind::Other, job.duration.c_str());
    ImGui::Separator();
    // Close only closes the popup. The next completion overwrites the stored name and duration.
    if (labelledButton("common.close", "job_completion_close", S(120.0f, 36.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
