/*
 * Shows a modal asking whether to replace an existing file, under one fixed popup id that both the
 * opener and the drawer use. openOverwriteQuestion opens it and returns its id.
 * drawOverwriteQuestion must then run each frame at the same popup level. It returns Pending until
 * a button is pressed, then closes the popup and returns the answer.
 */
#include "ui/file_dialog/overwrite_question.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>

#include "app/i18n.h"
#include "ui/widget_kit.h"

namespace {

// With "###", ImGui builds the id from the text after it only, so the translated visible title can
// change without changing the popup's identity.
const char* const kQuestionId = "###ConfirmOverwrite";

std::string questionTitle() {
    return makeLabel("file_dialog.overwrite_title", "ConfirmOverwrite");
}

// Both answers share one width that fits the longer text.
ImVec2 answerButtonSize() {
    // The width is the larger of a scaled minimum and the longer caption plus both frame paddings
    // and a scaled margin, so neither translation gets clipped.
    const float text = std::max(ImGui::CalcTextSize(tr("common.cancel")).x,
                                ImGui::CalcTextSize(tr("file_dialog.replace")).x);
    return ImVec2(std::max(S(105.0f), text + 2.0f * ImGui::GetStyle().FramePadding.x + S(16.0f)), S(34.0f));
}

}  // namespace

ImGuiID openOverwriteQuestion() {
    ImGui::OpenPopup(kQuestionId);
    // GetID hashes in the current ID stack, as OpenPopup does, so the returned id matches the
    // popup only when this is called inside the window that draws it.
    return ImGui::GetID(kQuestionId);
}

bool overwriteQuestionOpen() {
    return ImGui::IsPopupOpen(kQuestionId);
}

OverwriteAnswer drawOverwriteQuestion(const std::string& path) {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(S(420.0f), 0.0f), ImVec2(S(640.0f), FLT_MAX));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse;
    // Pending is returned when the popup is not open, both before it opens and after it closes.
    if (!ImGui::BeginPopupModal(questionTitle().c_str(), nullptr, flags)) return OverwriteAnswer::Pending;

    const std::string name = std::filesystem::path(path).filename().string();
    // Text wraps at 600 scaled units, inside the window's 640 maximum width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(600.0f));
    ImGui::TextUnformatted(formatMessage("file_dialog.overwrite_question", name).c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();

    OverwriteAnswer answer = OverwriteAnswer::Pending;
    if (labelledButton("common.cancel", "file_overwrite_cancel", answerButtonSize(), FocusBlue)) {
        answer = OverwriteAnswer::Keep;
    }
    ImGui::SameLine();
    if (labelledButton("file_dialog.replace", "file_overwrite_confirm", answerButtonSize(), FocusBlue)) {
        answer = OverwriteAnswer::Replace;
    }
    // The popup is closed before EndPopup in the same frame as the answer, so the answer is
    // reported exactly once.
    if (answer != OverwriteAnswer::Pending) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return answer;
}
