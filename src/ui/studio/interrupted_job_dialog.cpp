// The interrupted-job dialog: what cut the job short, the last acknowledged line, the lines sent and
// not confirmed, the last machine position, and the ways on: reconnect once the port is back, continue
// where every answer came after all, resume from the proposed line, or close.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "serial/port_selection.h"
#include "ui/dialogs/fitted_size.h"
#include "ui/studio/studio_parts.h"
#include "ui/widget_kit.h"

namespace {

// Holds the copy of the interruption record the dialog shows, the number of the interruption it
// last opened for, and the cached text of the last acknowledged line.
struct InterruptedJobDialogState {
    std::uint64_t shownNumber = 0;  // the interruption last opened
    JobInterruption record;
    // Cached so that copyProgramLines runs only when the record's number or lastAcknowledgedLine
    // changes, not on every frame.
    std::string lastAcknowledgedText;
};

// A function-local static, so one state lives across frames and is created on the first call.
InterruptedJobDialogState& dialogState() {
    static InterruptedJobDialogState state;
    return state;
}

// Maps a cause to its translation key. None, and any value the switch does not list, fall through
// to the link-lost key.
const char* causeKey(InterruptionCause cause) {
    switch (cause) {
    case InterruptionCause::LinkLost: return "interrupt.cause_link_lost";
    case InterruptionCause::Stalled: return "interrupt.cause_stalled";
    case InterruptionCause::ControllerReset: return "interrupt.cause_reset";
    case InterruptionCause::Alarm: return "interrupt.cause_alarm";
    case InterruptionCause::AnswerLost: return "interrupt.cause_answer_lost";
    case InterruptionCause::None: break;
    }
    return "interrupt.cause_link_lost";
}

// The index is zero-based. It shows the program line's own number and text, for example "120:  G1
// X10". If the copy comes back empty, it shows only index + 1, so index 41 gives "42". A negative
// index gives the "none" text.
std::string lineText(int index) {
    if (index < 0) return tr("interrupt.none");
    const std::vector<ProgramLine> lines = controller.copyProgramLines(index, 1);
    std::string text = std::to_string(lines.empty() ? index + 1 : lines.front().number);
    if (!lines.empty()) text += ":  " + lines.front().text;
    return text;
}

// Turns the zero-based range into one-based text. First 4 and last 4 give "5"; first 4 and last 6
// give "5 - 7". A negative first index gives "none".
std::string unconfirmedText(const JobInterruption& record) {
    if (record.firstUnconfirmed < 0) return tr("interrupt.none");
    if (record.firstUnconfirmed == record.lastUnconfirmed) return std::to_string(record.firstUnconfirmed + 1);
    return std::to_string(record.firstUnconfirmed + 1) + " - " + std::to_string(record.lastUnconfirmed + 1);
}

// Three decimals per axis, for example "X 12.500   Y -3.000   Z 0.250". snprintf cuts the text to
// fit the 96-byte buffer.
std::string positionText(const std::array<float, 3>& position) {
    char text[96];
    std::snprintf(text, sizeof text, "X %.3f   Y %.3f   Z %.3f", position[0], position[1], position[2]);
    return text;
}

// One fact: its name on the left, the value on the right, recorded under `id`.
void fact(const char* key, const std::string& value, const char* id) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextDisabled("%s", tr(key));
    ImGui::TableNextColumn();
    // Wrapped so that a long line text breaks inside the stretch column instead of widening the
    // auto-resizing popup.
    ImGui::TextWrapped("%s", value.c_str());
    recordItem(id, ItemKind::Other, value.c_str());
}

void facts(const InterruptedJobDialogState& d) {
    // When BeginTable returns false, EndTable must not be called, so the function returns straight
    // away.
    if (!ImGui::BeginTable("InterruptedJobFacts", 2, ImGuiTableFlags_SizingStretchProp)) return;
    float nameWidth = 0.0f;
    // The name column is fixed to the widest of the three translated labels plus S(16), so the
    // values line up in any language and take the remaining width.
    for (const char* key : {"interrupt.last_acknowledged", "interrupt.unconfirmed", "interrupt.position"}) {
        nameWidth = std::max(nameWidth, ImGui::CalcTextSize(tr(key)).x);
    }
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthFixed, nameWidth + S(16.0f));
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch);
    fact("interrupt.last_acknowledged", d.lastAcknowledgedText, "InterruptedJobLastAcknowledged");
    fact("interrupt.unconfirmed", unconfirmedText(d.record), "InterruptedJobUnconfirmed");
    fact("interrupt.position", positionText(d.record.machinePosition), "InterruptedJobPosition");
    ImGui::EndTable();
}

// Where the port stands while the link is gone; the path it is back under, or "".
std::string portState(const InterruptedJobDialogState& d) {
    // While connected it draws nothing and returns "", which keeps Reconnect disabled. Otherwise
    // the port watch is sampled at the current time. An empty result shows the waiting text with
    // the recorded port; a path shows the back text with that path.
    if (controller.isConnected()) return "";
    const std::string back = connectedPortWatch().look(std::chrono::steady_clock::now());
    const std::string text = back.empty() ? formatMessage("interrupt.port_waiting", d.record.port)
                                          : formatMessage("interrupt.port_back", back);
    ImGui::TextWrapped("%s", text.c_str());
    recordItem("InterruptedJobPort", ItemKind::Other, text.c_str());
    return back;
}

void alarmAdvice() {
    // rfind with position 0 is a prefix test, so "Alarm:1" shows the advice and "Idle" does not.
    // Nothing is shown while disconnected.
    if (!controller.isConnected() || controller.getStateText().rfind("Alarm", 0) != 0) return;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.86f, 0.16f, 0.16f, 1.0f));
    ImGui::TextWrapped("%s", tr("interrupt.alarm_advice"));
    ImGui::PopStyleColor();
    recordItem("InterruptedJobAlarmAdvice", ItemKind::Other, tr("interrupt.alarm_advice"));
}

// Where the halt's safe hold stands, as the controller has confirmed it: in the alarm colour until the
// machine is confirmed held with its spindle and coolant off.
void haltStep() {
    // The step is a translation key, and an empty one draws nothing. The text uses the normal
    // colour once safeConfirmed holds and red otherwise. Each push is paired with a pop.
    const std::string step = controller.lastHaltStep();
    if (step.empty()) return;
    const bool safe = controller.safeHaltSnapshot().safeConfirmed();
    ImGui::PushStyleColor(ImGuiCol_Text, safe ? ImGui::GetStyleColorVec4(ImGuiCol_Text) : ImVec4(0.86f, 0.16f, 0.16f, 1.0f));
    ImGui::TextWrapped("%s", tr(step.c_str()));
    ImGui::PopStyleColor();
    recordItem("InterruptedJobHaltStep", ItemKind::Other, tr(step.c_str()));
}

void actions(const std::string& portBack) {
    const ImVec2 least = S(130.0f, 36.0f);
    // A hold nobody has confirmed: the soft reset aborts the motion and stops the spindle.
    const SafeHalt halt = controller.safeHaltSnapshot();
    // Soft reset is offered only while the port is open, a halt is active and its hold is not
    // confirmed.
    if (controller.isPortOpen() && halt.active() && !halt.holdConfirmed()) {
        if (labelledButton("button.soft_reset", "interrupted_soft_reset", fittedSize("button.soft_reset", least),
                           AccentRed)) {
            controller.softReset();
        }
        ImGui::Spacing();
    }
    // Reconnect is enabled only when portState returned a path and there is no connection.
    ImGui::BeginDisabled(portBack.empty() || controller.isConnected());
    if (labelledButton("interrupt.reconnect", "interrupted_reconnect", fittedSize("interrupt.reconnect", least),
                       FocusBlue)) {
        const std::optional<ConnectArguments> selected = selectedConnectArguments();
        // The baud comes from the selected connection arguments, or 115200 when none are selected.
        // The port is remembered only when connect reports success.
        const int baud = selected ? selected->baud : 115200;
        if (controller.connect(portBack, baud)) rememberConnectedPort(portBack);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!controller.canContinueInterruptedJob());
    if (labelledButton("interrupt.continue", "interrupted_continue", fittedSize("interrupt.continue", least),
                       AccentGreen)) {
        // The popup closes only when continueInterruptedJob succeeds. On failure the dialog stays
        // open with its facts.
        if (controller.continueInterruptedJob()) ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Read once, so the disabled test and the resume request use the same line. A negative value
    // keeps Resume disabled.
    const int proposed = controller.proposedResumeLine();
    ImGui::BeginDisabled(!controller.canResumeFromLine() || proposed < 0);
    if (labelledButton("interrupt.resume", "interrupted_resume", fittedSize("interrupt.resume", least), FocusBlue)) {
        // The resume dialog takes over with the proposed line, and this popup closes.
        requestResumeDialog(proposed);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Closing leaves shownNumber in place, so the same interruption does not reopen; only a record
    // with a new number does.
    if (labelledButton("common.close", "interrupted_close", fittedSize("common.close", least), FocusBlue)) {
        ImGui::CloseCurrentPopup();
    }
}

}  // namespace

void drawInterruptedJobDialog() {
    const std::string title = makeLabel("interrupt.title", "InterruptedJob");
    InterruptedJobDialogState& d = dialogState();
    const JobInterruption record = controller.jobInterruption();
    // The popup opens only for a record with a cause whose number differs from the one last opened
    // and while it is not already open. shownNumber is stored first, so closing the popup does not
    // trigger a reopen on the next frame.
    if (record.cause != InterruptionCause::None && record.number != d.shownNumber && !ImGui::IsPopupOpen(title.c_str())) {
        d.shownNumber = record.number;
        ImGui::OpenPopup(title.c_str());
    }
    // The facts follow the record while it lasts (answers may still arrive after a stall halt).
    if (record.cause != InterruptionCause::None && record.number == d.shownNumber) {
        // Example: after a stall halt, a late answer moves lastAcknowledgedLine from 41 to 43. The
        // number stays the same, but the line text is rebuilt.
        if (d.record.number != record.number || d.record.lastAcknowledgedLine != record.lastAcknowledgedLine) {
            d.lastAcknowledgedText = lineText(record.lastAcknowledgedLine);
        }
        // Once the controller's record has no cause, or carries a number not yet opened, this copy
        // is left as it was, so the dialog keeps showing the facts it had.
        d.record = record;
    }
    // Minimum and maximum width are equal, which fixes the width and lets the height follow the
    // content. It is S(640), or the display width less S(32) when that is smaller; a 500-pixel
    // display at scale 1 gives 468.
    const float width = std::min(S(640.0f), ImGui::GetIO().DisplaySize.x - S(32.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
    // ImGuiCond_Always re-centres the popup on every frame, so it stays centred as auto-resize
    // changes its height.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // BeginPopupModal returns false while the popup is closed, and EndPopup must then not be
    // called.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        return;
    }
    // The warning icon is drawn straight onto the draw list, not as an item. Its centre is S(9) in
    // from the left and half a font height down.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    drawIcon(ImGui::GetWindowDrawList(), IconId::Warn, ImVec2(at.x + S(9.0f), at.y + ImGui::GetFontSize() * 0.5f),
             S(18.0f), iconStyleFromColour(AccentAmber, S(18.0f)));
    // Moving the cursor S(24) right keeps the cause text clear of the icon drawn at the same spot.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + S(24.0f));
    ImGui::TextWrapped("%s", tr(causeKey(d.record.cause)));
    recordItem("InterruptedJobCause", ItemKind::Other, tr(causeKey(d.record.cause)));
    // The detail is shown in the disabled text colour only when the record has one.
    if (!d.record.detail.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", d.record.detail.c_str());
        ImGui::PopStyleColor();
        recordItem("InterruptedJobDetail", ItemKind::Other, d.record.detail.c_str());
    }
    haltStep();
    ImGui::Separator();
    facts(d);
    ImGui::Separator();
    // Must run before actions, because the path it returns decides whether Reconnect is enabled.
    const std::string portBack = portState(d);
    alarmAdvice();
    ImGui::Spacing();
    actions(portBack);
    ImGui::EndPopup();
}
