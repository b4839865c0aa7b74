/*
 * Draws the modal that shows the machine settings as an editable table, with a status line and
 * buttons to refresh, write, import, export and close. drawConfigDialog runs every frame: it opens
 * the popup when asked, hands finished transfers to the dialog state, then draws the table, status
 * and button row inside the modal. While a transfer runs or the machine is not idle, editing and
 * the machine-facing buttons are disabled. Write, and Close with unsaved edits, each go through a
 * nested confirmation modal; closing after a discard goes through a flag so that it closes the
 * outer dialog.
 */
#include "ui/dialog_room.h"
#include "ui/dialogs/config_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "config/grbl_settings_catalogue.h"
#include "ui/dialogs/config_dialog_state.h"
#include "ui/dialogs/config_file_requests.h"
#include "ui/file_dialog/file_dialog.h"
#include "ui/widget_kit.h"

namespace {

// Only the part after ### is the popup's ID, so the translated title can change without the popup
// losing its identity; popupLabel joins the two.
constexpr const char* kPopupId = "###MachineConfiguration";
const ImVec4 kInvalidField(1.0f, 0.82f, 0.82f, 1.0f);
const ImVec4 kErrorText(0.86f, 0.16f, 0.16f, 1.0f);
const ImVec4 kSuccessText(0.05f, 0.55f, 0.3f, 1.0f);
const ImVec4 kModifiedText(0.95f, 0.55f, 0.05f, 1.0f);
const ImVec4 kProgressText(0.12f, 0.42f, 0.9f, 1.0f);

std::string popupLabel() { return std::string(tr("config.dialog_title")) + kPopupId; }

void recordedText(const std::string& id, const std::string& text, const ImVec4& colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    recordItem(id.c_str(), ItemKind::Other, text.c_str());
}

void valueCell(ConfigRow& row) {
    std::string error;
    const bool valid = rowValid(row, &error);
    const std::string label = "##ConfigValue" + std::to_string(row.id);
    // All three frame colours get the tint, so the field stays marked while hovered or being typed
    // in; PopStyleColor(3) below must match.
    if (!valid) {
        ImGui::PushStyleColor(ImGuiCol_FrameBg, kInvalidField);
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, kInvalidField);
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, kInvalidField);
    }
    // -FLT_MIN stretches the field to the column's right edge; sizeof gives InputText the fixed
    // capacity of the row's edit buffer.
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText(label.c_str(), row.editBuffer, sizeof row.editBuffer);
    recordItem(label.c_str(), ItemKind::Input, row.editBuffer);
    if (!valid) {
        ImGui::PopStyleColor(3);
        if (lastItemHovered()) showTooltip(error.c_str());
    }
}

void statusCell(const ConfigRow& row) {
    const std::string id = "config_status_" + std::to_string(row.id);
    // Invalid takes precedence over unchanged, and unchanged over modified, so a row edited to a
    // bad value reads as invalid.
    if (!rowValid(row)) {
        recordedText(id, tr("config.invalid"), kErrorText);
    } else if (!rowChanged(row)) {
        recordedText(id, tr("config.unchanged"), ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    } else {
        recordedText(id, tr("config.modified"), kModifiedText);
    }
}

void settingsTable(ConfigDialog& dialog, bool ready) {
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders |
                                  ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
    // Leaves S(92) below the table for the status line and the button row; the rows scroll within
    // the remaining height.
    const ImVec2 size(0.0f, ImGui::GetContentRegionAvail().y - S(92.0f));
    if (!ImGui::BeginTable("MachineConfigTable", 6, flags, size)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, S(70.0f));
    ImGui::TableSetupColumn(tr("config.column_parameter"), ImGuiTableColumnFlags_WidthFixed, S(180.0f));
    ImGui::TableSetupColumn(tr("config.column_value"), ImGuiTableColumnFlags_WidthFixed, S(130.0f));
    ImGui::TableSetupColumn(tr("config.column_unit"), ImGuiTableColumnFlags_WidthFixed, S(110.0f));
    ImGui::TableSetupColumn(tr("config.column_description"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("config.column_status"), ImGuiTableColumnFlags_WidthFixed, S(90.0f));
    ImGui::TableHeadersRow();
    // Rows stay visible but cannot be edited while a transfer runs or the machine is not idle.
    ImGui::BeginDisabled(!ready);
    for (ConfigRow& row : dialog.rows) {
        // Pushing the setting number keeps each row's widgets distinct.
        ImGui::PushID(row.id);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::Text("$%d", static_cast<int>(row.id));
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextWrapped("%s", grblSettingName(row.id));
        recordItem(("config_name_" + std::to_string(row.id)).c_str(), ItemKind::Other, grblSettingName(row.id));
        ImGui::TableNextColumn();
        valueCell(row);
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(grblSettingUnit(row.id));
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextWrapped("%s", grblSettingDescription(row.id));
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        statusCell(row);
        ImGui::PopID();
    }
    ImGui::EndDisabled();
    ImGui::EndTable();
    recordText("MachineConfigTable", "", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void statusLine(const ConfigDialog& dialog, const ConfigOperation& transfer, bool ready) {
    std::string text;
    ImVec4 colour = kErrorText;
    // A running transfer wins over a stored message, which wins over the idle hint; with none of
    // them nothing is drawn.
    if (transfer.status == ConfigOpStatus::Running) {
        const char* key = transfer.kind == ConfigOpKind::Write ? "config.writing" : "config.reading";
        // The total shows as at least 1, so a total of 0 reads as 0/1.
        text = std::string(tr(key)) + "  " + std::to_string(transfer.completed) + "/" + std::to_string(std::max(transfer.total, 1));
        colour = kProgressText;
    } else if (!dialog.message.empty()) {
        text = dialog.message;
        colour = dialog.messageIsError ? kErrorText : kSuccessText;
    } else if (!ready) {
        text = tr("config.connect_idle_hint");
    }
    if (text.empty()) return;
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
    recordItem("config_message", ItemKind::Other, text.c_str());
}

// Cancel and Confirm under a question; true when Confirm was pressed (the popup is then closed).
bool confirmation(const char* popupId, const std::string& question, const char* cancelId, const char* confirmId) {
    // Built the same way as the OpenPopup calls in buttonRow and called from the same window, so
    // the IDs match and the confirmation appears.
    const std::string label = std::string(tr("config.dialog_title")) + "###" + popupId;
    if (!ImGui::BeginPopupModal(label.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(420.0f));
    ImGui::TextUnformatted(question.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    if (labelledButton("common.cancel", cancelId, S(100.0f, 34.0f), FocusBlue)) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    const bool confirmed = labelledButton("common.confirm", confirmId, S(100.0f, 34.0f), FocusBlue);
    if (confirmed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return confirmed;
}

void buttonRow(ConfigDialog& dialog, bool ready) {
    const ImVec2 size = S(105.0f, 36.0f);
    // Computed before any button, so a Write click captures the changes as they stand in this
    // frame.
    const std::vector<SettingValue> changes = changedValues(dialog.rows);
    ImGui::BeginDisabled(!ready);
    if (labelledButton("config.refresh", "config_refresh", size, FocusBlue)) controller.startConfigRead();
    ImGui::SameLine();
    ImGui::BeginDisabled(!canWriteChanges(dialog.rows));
    if (labelledButton("config.write", "config_write", size, FocusBlue)) {
        // The confirmation writes this captured list and its question counts it, so both describe
        // the same changes.
        dialog.pendingWrites = changes;
        ImGui::OpenPopup((std::string(tr("config.dialog_title")) + "###ConfirmConfigWrite").c_str());
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (labelledButton("config.import", "config_import", size, FocusBlue)) requestConfigImportPath();
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Export only needs rows to exist, so it sits outside the ready block and stays usable while
    // the machine is busy.
    ImGui::BeginDisabled(dialog.rows.empty());
    if (labelledButton("config.export", "config_export", size, FocusBlue)) requestConfigExportPath();
    ImGui::EndDisabled();
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - size.x);
    if (labelledButton("common.close", "config_close", size, FocusBlue)) {
        // With unsaved edits Close asks first; otherwise it closes the dialog at once.
        if (anyRowChanged(dialog.rows)) {
            ImGui::OpenPopup((std::string(tr("config.dialog_title")) + "###DiscardConfigChanges").c_str());
        } else {
            ImGui::CloseCurrentPopup();
        }
    }

    const std::string writeQuestion = formatNumberMessage("config.write_confirm", static_cast<long>(dialog.pendingWrites.size()));
    if (confirmation("ConfirmConfigWrite", writeQuestion, "config_write_cancel", "config_write_confirm")) {
        controller.startConfigWrite(dialog.pendingWrites);
    }
    if (confirmation("DiscardConfigChanges", tr("config.discard_confirm"), "config_discard_cancel", "config_discard_confirm")) {
        // CloseCurrentPopup here would target the confirmation, which has already closed itself,
        // so the flag lets drawConfigDialog close the settings dialog after buttonRow returns.
        dialog.closeAfterDiscard = true;
    }
}

}  // namespace

void openConfigDialog() { configDialog().openRequested = true; }

void drawConfigDialog() {
    ConfigDialog& dialog = configDialog();
    const std::string label = popupLabel();
    // Opening the popup and preparing the dialog state happen together, in the frame the request
    // is seen.
    if (dialog.openRequested) {
        ImGui::OpenPopup(label.c_str());
        beginConfigDialog(dialog, controller);
    }
    // Runs before BeginPopupModal, so it also runs while the dialog is closed; the flag tells it
    // whether the dialog is open.
    takeTransferResult(dialog, controller, ImGui::IsPopupOpen(label.c_str()));

    // The Appearing conditions size and centre the dialog only when it opens;
    // keepNextDialogInWindow then caps that size to the window and centres it again after a window
    // resize.
    ImGui::SetNextWindowSize(S(1040.0f, 650.0f), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    keepNextDialogInWindow();
    if (!ImGui::BeginPopupModal(label.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) return;

    // Paths chosen in the file browser are picked up here, while the dialog is open.
    if (const auto path = takeConfigImportPath()) importConfigFile(dialog, *path);
    if (const auto path = takeConfigExportPath()) exportConfigFile(dialog, *path);
    const ConfigOperation transfer = controller.configSnapshot();
    // One snapshot of the controller feeds the table, status line and buttons, so they agree
    // within the frame.
    const bool ready = transfer.status != ConfigOpStatus::Running && controller.isReadyIdle();
    settingsTable(dialog, ready);
    statusLine(dialog, transfer, ready);
    buttonRow(dialog, ready);
    if (dialog.closeAfterDiscard) {
        dialog.closeAfterDiscard = false;
        ImGui::CloseCurrentPopup();
    }
    drawFileBrowser();  // the in-app chooser of import and export opens over this dialog
    ImGui::EndPopup();
}
