// Step 1 of the workflow rail: port and baud rate, connect or disconnect, and the diagnosis.
#include <imgui.h>

#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "serial/port_selection.h"
#include "ui/dialogs/diagnosis_dialog.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

namespace {

void portCombo() {
    const bool valid = selectedPort >= 0 && selectedPort < static_cast<int>(portNames.size());
    // The narrow field shows the path; the list and the field's tooltip name the port in full.
    const bool labelled = portLabels.size() == portNames.size();
    const std::vector<std::string>& shown = labelled ? portLabels : portNames;
    const char* preview = valid ? portNames[static_cast<std::size_t>(selectedPort)].c_str() : tr("common.no_ports");
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::BeginDisabled(portNames.empty());
    const bool open = ImGui::BeginCombo("##StudioPort", preview);
    if (!open) recordItem("##StudioPort", ItemKind::Combo, preview);
    if (valid && !open && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", shown[static_cast<std::size_t>(selectedPort)].c_str());
    if (open) {
        for (int i = 0; i < static_cast<int>(portNames.size()); ++i) {
            ImGui::PushID(i);
            const bool selected = i == selectedPort;
            if (ImGui::Selectable(shown[static_cast<std::size_t>(i)].c_str(), selected)) selectedPort = i;
            recordItem(shown[static_cast<std::size_t>(i)].c_str(), ItemKind::ComboItem);
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

void connectButton() {
    const std::optional<ConnectArguments> arguments = selectedConnectArguments();
    ImGui::PushStyleColor(ImGuiCol_Button, AccentBlue);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.10f, 0.48f, 1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.03f, 0.34f, 0.82f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    ImGui::BeginDisabled(!arguments.has_value());
    if (labelledButton("button.connect", "studio_connect", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue) && arguments) {
        if (controller.connect(arguments->port, arguments->baud)) rememberConnectedPort(arguments->port);
    }
    ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
}

}  // namespace

void drawConnectionCard() {
    const bool connected = controller.isConnected();
    beginCard("StudioConnection", "", ImVec2(0.0f, S(180.0f)));
    stepHeader(1, tr("workflow.connection"), connected);
    ImGui::Dummy(ImVec2(0.0f, S(3.0f)));

    ImGui::BeginDisabled(connected);
    if (ImGui::BeginTable("StudioSerialSettings", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", tr("label.port"));
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", tr("label.baudrate"));
        ImGui::TableNextColumn();
        portCombo();
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(-FLT_MIN);
        feedbackCombo("##StudioBaud", &selectedBaud, baudRates.data(), static_cast<int>(baudRates.size()));
        ImGui::EndTable();
    }
    ImGui::EndDisabled();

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
