/*
 * Draws the serial diagnosis as a modal popup. It shows one row per step from the controller's
 * snapshot, re-read every frame, and a summary with buttons once the run has finished.
 * startSerialDiagnosis starts the run and sets openRequested; the next drawDiagnosisDialog opens
 * the popup and sets open, which the close box and the buttons clear. A successful run offers to
 * select the answering port and baud rate in the connection card and connect to them; an
 * unsuccessful one offers a retry of the same target. Each drawn text is also passed to recordItem
 * under a fixed id.
 */
#include "ui/dialog_room.h"
#include "ui/dialogs/diagnosis_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "serial/network_address.h"
#include "serial/port_selection.h"
#include "ui/dialogs/fitted_size.h"
#include "ui/widget_kit.h"

namespace {

// Sizes of this dialog are in pixels, not scaled.
constexpr float kWidth = 480.0f;
// Offset from the window's left edge where each step's detail text starts, so all details line up
// in one column.
constexpr float kDetailX = 280.0f;
constexpr float kIndent = 30.0f;

const ImVec4 kDoneGlyph(0.2f, 0.85f, 0.3f, 1.0f);
const ImVec4 kFailedGlyph(0.95f, 0.25f, 0.25f, 1.0f);
const ImVec4 kRunningGlyph(0.3f, 0.6f, 1.0f, 1.0f);
const ImVec4 kPendingGlyph(0.4f, 0.4f, 0.4f, 1.0f);
const ImVec4 kDoneDetail(0.5f, 0.9f, 0.5f, 1.0f);
const ImVec4 kFailedDetail(1.0f, 0.4f, 0.4f, 1.0f);
const ImVec4 kOtherDetail(0.6f, 0.7f, 0.9f, 1.0f);
const ImVec4 kExtraText(0.5f, 0.5f, 0.5f, 1.0f);
const ImVec4 kSuccessSummary(0.2f, 0.85f, 0.3f, 1.0f);
const ImVec4 kProblemSummary(1.0f, 0.7f, 0.2f, 1.0f);

// Whether a run asked for the dialog, and whether it is open. The dialog can also be closed without its
// buttons (another dialog opened in its place), so `open` follows what the interface shows.
struct DiagnosisDialogState {
    bool openRequested = false;
    bool open = false;
};

DiagnosisDialogState& dialogState() {
    static DiagnosisDialogState state;
    return state;
}

// The step's status mark, one text line high: a tick, a cross, an hourglass or a ring.
void statusGlyph(DiagStepStatus status) {
    const float size = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 c(at.x + size * 0.5f, at.y + size * 0.5f);
    const float r = size * 0.36f;
    const float stroke = std::max(1.5f, size * 0.1f);
    switch (status) {
        case DiagStepStatus::Done: {
            const ImU32 colour = ImGui::GetColorU32(kDoneGlyph);
            drawList->AddRectFilled(ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), colour, r * 0.35f);
            const ImVec2 tick[3] = {ImVec2(c.x - r * 0.55f, c.y), ImVec2(c.x - r * 0.12f, c.y + r * 0.45f),
                                    ImVec2(c.x + r * 0.6f, c.y - r * 0.5f)};
            drawList->AddPolyline(tick, 3, IM_COL32_WHITE, ImDrawFlags_None, stroke);
            break;
        }
        case DiagStepStatus::Failed: {
            const ImU32 colour = ImGui::GetColorU32(kFailedGlyph);
            drawList->AddLine(ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), colour, stroke * 1.3f);
            drawList->AddLine(ImVec2(c.x - r, c.y + r), ImVec2(c.x + r, c.y - r), colour, stroke * 1.3f);
            break;
        }
        // The hourglass is two horizontal bars at top and bottom, joined by a filled upper
        // triangle and an outlined lower one that meet at the centre.
        case DiagStepStatus::Running: {
            const ImU32 colour = ImGui::GetColorU32(kRunningGlyph);
            const float w = r * 0.75f;
            drawList->AddLine(ImVec2(c.x - w, c.y - r), ImVec2(c.x + w, c.y - r), colour, stroke);
            drawList->AddLine(ImVec2(c.x - w, c.y + r), ImVec2(c.x + w, c.y + r), colour, stroke);
            drawList->AddTriangleFilled(ImVec2(c.x - w * 0.8f, c.y - r), ImVec2(c.x + w * 0.8f, c.y - r), c, colour);
            drawList->AddTriangle(ImVec2(c.x - w * 0.8f, c.y + r), ImVec2(c.x + w * 0.8f, c.y + r), c, colour, stroke * 0.7f);
            break;
        }
        case DiagStepStatus::Pending:
            drawList->AddCircle(c, r * 0.8f, ImGui::GetColorU32(kPendingGlyph), 24, stroke * 0.8f);
            break;
    }
}

void coloredText(const std::string& id, const std::string& text, const ImVec4& colour) {
    ImGui::TextColored(colour, "%s", text.c_str());
    recordItem(id.c_str(), ItemKind::Other, text.c_str());
}

void stepRow(int index, const DiagStep& step) {
    // Ids count from 1, so the first step's items are diagnosis_step_1_title,
    // diagnosis_step_1_detail and diagnosis_step_1_extra.
    const std::string id = "diagnosis_step_" + std::to_string(index + 1);
    ImGui::Spacing();
    statusGlyph(step.status);
    ImGui::SameLine();
    ImGui::TextUnformatted(step.title.c_str());
    recordItem((id + "_title").c_str(), ItemKind::Other, step.title.c_str());
    if (!step.detail.empty()) {
        // Only Done and Failed have their own detail colour; Running and Pending share
        // kOtherDetail.
        ImGui::SameLine(kDetailX);
        const ImVec4& colour = step.status == DiagStepStatus::Done     ? kDoneDetail
                               : step.status == DiagStepStatus::Failed ? kFailedDetail
                                                                       : kOtherDetail;
        coloredText(id + "_detail", step.detail, colour);
    }
    if (!step.extra.empty()) {
        ImGui::Indent(kIndent);
        coloredText(id + "_extra", step.extra, kExtraText);
        ImGui::Unindent(kIndent);
    }
    if (step.status == DiagStepStatus::Running) {
        ImGui::Indent(kIndent);
        // The bar does not measure real progress. It fills over 2.5 seconds of ImGui's clock (0.4
        // per second, wrapped by fmod) and then starts again.
        const float fraction = static_cast<float>(std::fmod(0.4 * ImGui::GetTime(), 1.0));
        ImGui::ProgressBar(fraction, ImVec2(200.0f, 6.0f), "");
        ImGui::Unindent(kIndent);
    }
}

// Selects the port and baud rate that answered in the connection card, then connects to them.
void connectToDiagnosedPort(const DiagnosisSnapshot& result) {
    refreshPortList(true);
    const bool network = serial::isNetworkAddress(result.port);  // "host:23" must not pick "host:2323"
    for (std::size_t i = 0; i < portNames.size(); ++i) {
        // A serial entry matches when it starts with the result's port; a network address needs
        // the whole entry to be equal. When nothing matches, selectedPort keeps its old value,
        // while connect still uses result.port.
        if (network ? portNames[i] == result.port : portNames[i].rfind(result.port, 0) == 0) {
            selectedPort = static_cast<int>(i);
            break;
        }
    }
    // There is no break here, so the last baud entry whose number equals the result wins. When
    // none matches, selectedBaud is unchanged.
    for (std::size_t i = 0; i < baudRates.size(); ++i) {
        if (std::atoi(baudRates[i]) == result.baud) selectedBaud = static_cast<int>(i);
    }
    controller.connect(result.port, result.baud);
}

void resultButtons(const DiagnosisSnapshot& result) {
    DiagnosisDialogState& state = dialogState();
    // Three colours are pushed here, matching PopStyleColor(3) below.
    if (result.success) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.65f, 0.27f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.2f, 0.75f, 0.3f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.12f, 0.55f, 0.22f, 1.0f));
        const bool connect = labelledButton("button.connect_now", "diagnosis_connect_now", fittedSize("button.connect_now", ImVec2(120.0f, 32.0f)),
                                            ImVec4(0.35f, 0.95f, 0.45f, 1.0f));
        ImGui::PopStyleColor(3);
        if (connect) {
            connectToDiagnosedPort(result);
            state.open = false;
            ImGui::CloseCurrentPopup();
            // Returns right after closing, so the Close button is not drawn in a popup already
            // closed this frame.
            return;
        }
    } else if (labelledButton("button.retry_diagnose", "diagnosis_retry", fittedSize("button.retry_diagnose", ImVec2(120.0f, 32.0f)), FocusBlue)) {
        // Retries with the same target, so a network run stays a network run. The popup stays open
        // and shows the new run's steps.
        controller.startDiagnosis(result.target);
    }
    ImGui::SameLine();
    if (labelledButton("common.close", "diagnosis_close", fittedSize("common.close", ImVec2(80.0f, 32.0f)), FocusBlue)) {
        state.open = false;
        ImGui::CloseCurrentPopup();
    }
}

}  // namespace

void startSerialDiagnosis() {
    // A network controller chosen in the port list is examined itself; otherwise the serial ports are.
    const std::optional<ConnectArguments> chosen = selectedConnectArguments();
    controller.startDiagnosis(chosen && serial::isNetworkAddress(chosen->port) ? chosen->port : std::string());
    dialogState().openRequested = true;
}

void drawDiagnosisDialog() {
    DiagnosisDialogState& state = dialogState();
    const std::string title = makeLabel("dialog.serial_diagnosis", "serial_diagnosis");
    // OpenPopup is called once per request, and resetting the flag keeps later frames from
    // reopening the popup.
    if (state.openRequested) {
        ImGui::OpenPopup(title.c_str());
        state.openRequested = false;
        state.open = true;
    }

    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(S(kWidth), 0.0f), ImGuiCond_Appearing);
    keepNextDialogInWindow(ImVec2(S(kWidth), 0.0f));
    // Passing &state.open gives the popup a close box that clears the flag. When the popup is not
    // drawn and is no longer open, for example because another popup took its place, open is
    // cleared as well.
    if (!ImGui::BeginPopupModal(title.c_str(), &state.open, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) {
        if (!ImGui::IsPopupOpen(title.c_str())) state.open = false;
        return;
    }
    const DiagnosisSnapshot result = controller.diagnosisSnapshot();
    for (std::size_t i = 0; i < result.steps.size(); ++i) stepRow(static_cast<int>(i), result.steps[i]);
    // The summary and buttons appear only once the run has finished and is not running again, so a
    // retry hides them until its own end.
    if (result.finished && !result.running) {
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, result.success ? kSuccessSummary : kProblemSummary);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(result.summary.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        recordItem("diagnosis_summary", ItemKind::Other, result.summary.c_str());
        ImGui::Spacing();
        resultButtons(result);
    }
    ImGui::EndPopup();
}
