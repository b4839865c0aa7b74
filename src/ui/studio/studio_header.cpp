// The Studio header card: brand link, language and update buttons, job progress and the status line.
#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/application_controller.h"
#include "app/fonts_gui.h"
#include "app/i18n.h"
#include "consent/update_check.h"
#include "consent/url_opener.h"
#include "serial/port_selection.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_rules.h"
#include "ui/widget_kit.h"

namespace {

constexpr const char* kBrand = "Brovane Control";

// Any other state colour is drawn grey.
ImVec4 colourOf(StateColour colour) {
    switch (colour) {
        case StateColour::Red: return AccentRed;
        case StateColour::Blue: return AccentBlue;
        case StateColour::Amber: return AccentAmber;
        case StateColour::Green: return AccentGreen;
        default: return NeutralGrey;
    }
}

void brandCell() {
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // An invisible button over the whole cell takes the click and the hover; the brand text is
    // drawn onto the draw list afterwards.
    const bool clicked = ImGui::InvisibleButton("##StudioBrandWebsite", ImVec2(width, S(34.0f)));
    recordItem("##StudioBrandWebsite", ItemKind::Other, kBrand);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered()) {
        drawList->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                ImGui::GetColorU32(ImVec4(0.10f, 0.45f, 0.95f, 0.08f)), S(7.0f));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        showTooltip(tr("tooltip.website"));
    }
    // Falls back to the current font when no large font is loaded; the size is scaled by
    // FontGlobalScale like the width measured in drawStudioHeader.
    ImFont* font = largeFont != nullptr ? largeFont : ImGui::GetFont();
    const float fontSize = font->FontSize * ImGui::GetIO().FontGlobalScale;
    // Vertically centred in the 34-unit cell: a 24-unit font starts 5 units down, before scaling.
    drawList->AddText(font, fontSize, ImVec2(at.x, at.y + (S(34.0f) - fontSize) * 0.5f), ImGui::GetColorU32(ImGuiCol_Text), kBrand);
    if (clicked) openUrl(kProductWebsiteUrl);
}

void languageCell() {
    // The icon button opens the popup; choosing an entry calls setLanguage, and the current
    // language gets the default focus.
    if (headerIconButton("##studio_language", IconId::Globe, tr("app.language_label"))) ImGui::OpenPopup("StudioLanguageMenu");
    if (!ImGui::BeginPopup("StudioLanguageMenu")) return;
    for (int i = 0; i < languageCount(); ++i) {
        const Language language = languageAt(i);
        const bool selected = language == getLanguage();
        if (ImGui::Selectable(languageName(language), selected)) setLanguage(language);
        recordItem(languageName(language), ItemKind::Selectable);
        if (selected) ImGui::SetItemDefaultFocus();
    }
    // The zoom choice shares the language popup.
    drawZoomChoice();
    ImGui::EndPopup();
}

// What the controller confirmed; what was sent beyond it only in the tooltip.
void progressCell(int confirmed, int sent, int total) {
    // Both the bar and its overlay use the confirmed count only.
    const std::string overlay = progressOverlay(confirmed, total);
    ImGui::ProgressBar(progressFraction(confirmed, total), ImVec2(-FLT_MIN, 0.0f), overlay.c_str());
    recordItem("##StudioProgress", ItemKind::Other, overlay.c_str());
    if (lastItemHovered()) showTooltip(progressDetail(confirmed, sent, total).c_str());
}

// One piece of the status line: a text in a colour, with the space that follows it.
struct StatusPiece {
    std::string text;
    ImVec4 colour;
    // Gap in pixels drawn after this piece's text.
    float spaceAfter = 0.0f;
};

// A controller that does not respond: its last state and position are greyed, as nothing confirms them.
std::vector<StatusPiece> statusPieces(bool connected, const StatusReport& status, std::optional<std::time_t> silentSince) {
    // A set silentSince means the controller is not responding: texts are muted and the leading
    // marker is red whatever the state.
    const ImVec4 muted = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    const ImVec4 text = silentSince ? muted : ImGui::GetStyle().Colors[ImGuiCol_Text];
    std::vector<StatusPiece> pieces;
    pieces.push_back({"\xE2\x97\x8F", silentSince ? AccentRed : colourOf(stateColourOf(status.stateText, connected)), S(3.0f)});
    if (!connected) {
        pieces.push_back({tr("common.disconnected"), text, 0.0f});
    } else {
        // The port name is shown only when selectedPort indexes into portNames; otherwise "GRBL"
        // is shown.
        const bool validPort = selectedPort >= 0 && selectedPort < static_cast<int>(portNames.size());
        pieces.push_back({validPort ? portNames[static_cast<std::size_t>(selectedPort)] : std::string("GRBL"), text, S(5.0f)});
        pieces.push_back({"\xC2\xB7", muted, S(5.0f)});
        // The not-responding label goes before the state label.
        if (silentSince) pieces.push_back({notRespondingLabel(*silentSince), AccentRed, S(5.0f)});
        pieces.push_back({stateLabelOf(status.stateText), text, 0.0f});
    }
    const char* axes[3] = {"X", "Y", "Z"};
    // Widens the gap after the piece before it to 20, then adds a label and three axis letter and
    // value pairs. Each value ends with no gap; the next axis, or the next call, widens it to 6 or
    // 20.
    const auto coordinates = [&](const char* key, const std::array<float, 3>& values) {
        pieces.back().spaceAfter = S(20.0f);
        pieces.push_back({tr(key), muted, 0.0f});
        for (int i = 0; i < 3; ++i) {
            pieces.back().spaceAfter = S(6.0f);
            pieces.push_back({axes[i], AccentBlue, S(3.0f)});
            char value[32];
            // Three decimals, e.g. 12.5 becomes "12.500".
            std::snprintf(value, sizeof value, "%.3f", static_cast<double>(values[static_cast<std::size_t>(i)]));
            pieces.push_back({value, silentSince ? muted : ImGui::GetStyle().Colors[ImGuiCol_Text], 0.0f});
        }
    };
    coordinates("table.mpos", status.machinePos);
    coordinates("table.wpos", status.workPos);
    return pieces;
}

// Drawn over the header's first row, centred in the header.
void statusLine(float headerLeft, float availWidth, float rowY, const std::vector<StatusPiece>& pieces) {
    float total = 0.0f;
    for (const StatusPiece& piece : pieces) total += ImGui::CalcTextSize(piece.text.c_str()).x + piece.spaceAfter;
    // Centred over the available width and clamped at the left edge when too wide: 800 available
    // and 500 of pieces start 150 to the right.
    float x = headerLeft + std::max(0.0f, (availWidth - total) * 0.5f);
    // Offset by the frame padding so the text lines up with the buttons of the first row.
    const float y = rowY + ImGui::GetStyle().FramePadding.y;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    std::string whole;
    for (const StatusPiece& piece : pieces) {
        drawList->AddText(ImVec2(x, y), ImGui::GetColorU32(piece.colour), piece.text.c_str());
        x += ImGui::CalcTextSize(piece.text.c_str()).x + piece.spaceAfter;
        whole += piece.text;
        whole += ' ';
    }
    // Recorded only while recording is on, as one item whose label is the pieces joined by spaces.
    if (itemRecord().enabled) {
        RecordedItem item;
        item.id = "StudioStatusLine";
        item.label = whole;
        item.window = "StudioHeader";
        itemRecord().items.push_back(item);
    }
}

}  // namespace

void drawStudioHeader(float height) {
    // All controller values are read once, before anything is drawn.
    const bool connected = controller.isConnected();
    const StatusReport status = controller.statusSnapshot();
    const int sent = controller.getLinesSent();
    const int confirmed = controller.getLinesAcked();
    const int total = controller.programLineCount();

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, S(14.0f, 12.0f));
    ImGui::BeginChild("StudioHeader", ImVec2(0.0f, height), true,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float availWidth = ImGui::GetContentRegionAvail().x;
    // The table is built in a lambda so a table that fails to begin still yields a cursor
    // position.
    const ImVec2 tableEnd = [&] {
        if (!ImGui::BeginTable("StudioHeaderLayout", 5, ImGuiTableFlags_SizingStretchProp)) return ImGui::GetCursorPos();
        ImFont* font = largeFont != nullptr ? largeFont : ImGui::GetFont();
        // The brand column is the brand text's width in the large font plus 16 units, so the brand
        // cell fits its text.
        const float brandWidth = font->CalcTextSizeA(font->FontSize * ImGui::GetIO().FontGlobalScale, FLT_MAX, 0.0f, kBrand).x + S(16.0f);
        ImGui::TableSetupColumn("Brand", ImGuiTableColumnFlags_WidthFixed, brandWidth);
        ImGui::TableSetupColumn("Language", ImGuiTableColumnFlags_WidthFixed, S(48.0f));
        ImGui::TableSetupColumn("Update", ImGuiTableColumnFlags_WidthFixed, S(48.0f));
        // The stretching spacer column stays empty; the status line is drawn over the row
        // afterwards.
        ImGui::TableSetupColumn("HeaderSpacer", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Progress", ImGuiTableColumnFlags_WidthFixed, S(260.0f));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        brandCell();
        ImGui::TableSetColumnIndex(1);
        languageCell();
        ImGui::TableSetColumnIndex(2);
        if (headerIconButton("##studio_update", IconId::Reset, tr("update.check_button"))) openUpdateDialog();
        ImGui::TableSetColumnIndex(4);
        progressCell(confirmed, sent, total);
        ImGui::EndTable();
        return ImGui::GetCursorPos();
    }();
    // Drawn after the table over the full header width, so it is centred in the header and not in
    // any column.
    statusLine(start.x, availWidth, start.y, statusPieces(connected, status, controller.notRespondingSince()));
    ImGui::SetCursorPos(tableEnd);
    ImGui::EndChild();
    // Popped in reverse order of the pushes before BeginChild.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}
