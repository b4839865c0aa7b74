#include "ui/file_dialog/overwrite_question.h"

#include <imgui.h>

#include <cfloat>
#include <filesystem>

#include "app/i18n.h"
#include "ui/widget_kit.h"

namespace {

const char* const kQuestionId = "###ConfirmOverwrite";

std::string questionTitle() { return makeLabel("file_dialog.overwrite_title", "ConfirmOverwrite"); }

}  // namespace

void openOverwriteQuestion() { ImGui::OpenPopup(kQuestionId); }

bool overwriteQuestionOpen() { return ImGui::IsPopupOpen(kQuestionId); }

OverwriteAnswer drawOverwriteQuestion(const std::string& path) {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(420.0f), 0.0f), ImVec2(S(640.0f), FLT_MAX));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse;
    if (!ImGui::BeginPopupModal(questionTitle().c_str(), nullptr, flags)) return OverwriteAnswer::Pending;

    const std::string name = std::filesystem::path(path).filename().string();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(600.0f));
    ImGui::TextUnformatted(formatMessage("file_dialog.overwrite_question", name).c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();

    OverwriteAnswer answer = OverwriteAnswer::Pending;
    if (labelledButton("common.cancel", "file_overwrite_cancel", S(105.0f, 34.0f), FocusBlue)) {
        answer = OverwriteAnswer::Keep;
    }
    ImGui::SameLine();
    if (labelledButton("file_dialog.replace", "file_overwrite_confirm", S(105.0f, 34.0f), FocusBlue)) {
        answer = OverwriteAnswer::Replace;
    }
    if (answer != OverwriteAnswer::Pending) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return answer;
}
