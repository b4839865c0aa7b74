// Step 1 of the workflow rail: port and baud rate, connect or disconnect, and the diagnosis.
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "serial/network_address.h"
#include "serial/port_selection.h"
#include "ui/dialogs/diagnosis_dialog.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

// Below the ports: a network controller typed as host:port, checked when it is added.
void networkEntry(StudioState& state) {
    // Drawn inside the open port list, at its bottom, so a successful add closes that list through
    // CloseCurrentPopup.
    ImGui::Separator();
    ImGui::TextDisabled("%s", tr("network.add_title"));
    // The button is at least S(64) wide, or else its label plus the frame padding on both sides
    // and S(8). With a scale of 1, an 80-pixel label and a padding of 4, that gives 80 + 8 + 8 =
    // 96.
    const float buttonWidth = std::max(S(64.0f), ImGui::CalcTextSize(tr("button.add_network")).x +
                                                     ImGui::GetStyle().FramePadding.x * 2.0f + S(8.0f));
    ImGui::SetNextItemWidth(S(230.0f));
    // With EnterReturnsTrue, `entered` is true only on the frame Enter is pressed, so Enter works
    // the same as the add button. The text is edited in place in the fixed-size buffer held in the
    // studio state.
    const bool entered = ImGui::InputTextWithHint("##StudioNetworkAddress", tr("network.address_hint"),
                                                  state.networkAddress.data(), state.networkAddress.size(),
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    recordItem("##StudioNetworkAddress", ItemKind::Input, state.networkAddress.data());
    ImGui::SameLine();
    const bool add = labelledButton("button.add_network", "studio_add_network", ImVec2(buttonWidth, 0.0f), FocusBlue);
    if (entered || add) {
        // The result is a translation key kept in the state. When it is empty the address was
        // taken, so the field is emptied and the list closes. Otherwise the key stays and is shown
        // on every frame until the next attempt.
        state.networkProblem = addNetworkPort(state.networkAddress.data());
        if (*state.networkProblem == '\0') {
            state.networkAddress.fill('\0');
            ImGui::CloseCurrentPopup();
        }
    }
    if (*state.networkProblem != '\0') {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(300.0f));
        ImGui::TextColored(AccentRed, "%s", tr(state.networkProblem));
        ImGui::PopTextWrapPos();
        recordItem("studio_network_problem", ItemKind::Other, tr(state.networkProblem));
    }
}

void portCombo() {
    // The index may be -1 or may lie past the end after the list shrank, so it is checked before
    // it is used for the preview or the tooltip.
    const bool valid = selectedPort >= 0 && selectedPort < static_cast<int>(portNames.size());
    // The narrow field shows the path; the list and the field's tooltip name the port in full.
    const bool labelled = portLabels.size() == portNames.size();
    const std::vector<std::string>& shown = labelled ? portLabels : portNames;
    const char* preview = valid ? portNames[static_cast<std::size_t>(selectedPort)].c_str() : tr("common.no_ports");
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool open = ImGui::BeginCombo("##StudioPort", preview, ImGuiComboFlags_HeightLargest);
    // A closed combo is recorded with its preview. An open one records each entry it lists
    // instead.
    if (!open) recordItem("##StudioPort", ItemKind::Combo, preview);
    if (valid && !open && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", shown[static_cast<std::size_t>(selectedPort)].c_str());
    if (open) {
        for (int i = 0; i < static_cast<int>(portNames.size()); ++i) {
            // PushID(i) keeps two entries with the same text apart as separate items.
            ImGui::PushID(i);
            const bool selected = i == selectedPort;
            // Choosing an entry only moves the index. Connecting happens only through the connect
            // button.
            if (ImGui::Selectable(shown[static_cast<std::size_t>(i)].c_str(), selected)) selectedPort = i;
            recordItem(shown[static_cast<std::size_t>(i)].c_str(), ItemKind::ComboItem);
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        networkEntry(studioState());
        ImGui::EndCombo();
    }
}

void connectButton() {
    // These arguments are worked out once for this frame. The button stays disabled without them,
    // and they are checked again before connecting.
    const std::optional<ConnectArguments> arguments = selectedConnectArguments();
    ImGui::PushStyleColor(ImGuiCol_Button, AccentBlue);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.10f, 0.48f, 1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.03f, 0.34f, 0.82f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    ImGui::BeginDisabled(!arguments.has_value());
    if (labelledButton("button.connect", "studio_connect", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue) && arguments) {
        connectToSelectedPort();
    }
    ImGui::EndDisabled();
    // This pops the four colours pushed above.
    ImGui::PopStyleColor(4);
}

}  // namespace

// The port is noted before the attempt, whatever its outcome. Only a connection that succeeds
// makes the port remembered, preferred and saved as the last used. The result is false when
// nothing usable is selected or when the controller refuses to connect.
bool connectToSelectedPort() {
    const std::optional<ConnectArguments> arguments = selectedConnectArguments();
    if (!arguments) return false;
    noteConnectedPort(arguments->port);
    if (!controller.connect(arguments->port, arguments->baud)) return false;
    rememberConnectedPort(arguments->port);
    return true;
}

void drawConnectionCard() {
    // This is read once at the top, so the whole card is drawn from one state even if the
    // connection changes during the frame.
    const bool connected = controller.isConnected();
    beginCard("StudioConnection", "", ImVec2(0.0f, S(180.0f)));
    stepHeader(1, tr("workflow.connection"), connected);
    ImGui::Dummy(ImVec2(0.0f, S(3.0f)));

    ImGui::BeginDisabled(connected);
    // A network controller has no baud rate: its host takes the whole row.
    const std::optional<ConnectArguments> selection = selectedConnectArguments();
    // The current selection decides the layout: a network address gets a one-column table, and a
    // serial port gets a second column for the baud rate.
    const bool network = selection && serial::isNetworkAddress(selection->port);
    if (network && ImGui::BeginTable("StudioNetworkSettings", 1, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", tr("label.port"));
        ImGui::TableNextColumn();
        portCombo();
        ImGui::EndTable();
    } else if (!network && ImGui::BeginTable("StudioSerialSettings", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", tr("label.port"));
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", tr("label.baudrate"));
        ImGui::TableNextColumn();
        portCombo();
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(-FLT_MIN);
        // `selectedBaud` is an index into `baudRates`.
        feedbackCombo("##StudioBaud", &selectedBaud, baudRates.data(), static_cast<int>(baudRates.size()));
        ImGui::EndTable();
    }
    ImGui::EndDisabled();

    // When connected, only the disconnect button is shown, in the first column. Otherwise connect
    // and diagnose share the row.
    if (ImGui::BeginTable("StudioConnectionActions", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        if (connected) {
            ImGui::PushStyleColor(ImGuiCol_Text, AccentBlue);
            if (labelledButton("button.disconnect", "studio_disconnect", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue)) {
                controller.disconnect();
            }
            ImGui::PopStyleColor();
        } else {
            connectButton();
            ImGui::TableNextColumn();
            if (labelledButton("button.diagnose", "studio_diagnose", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue)) {
                startSerialDiagnosis();
            }
        }
        ImGui::EndTable();
    }
    endCard();
}
