// The MDI line: one command typed by hand, sent with Enter or the send button, with its history.
#include <imgui.h>

#include <imgui_internal.h>

#include <algorithm>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "machine/mdi_input.h"
#include "ui/studio/studio_parts.h"
#include "ui/widget_kit.h"

namespace {

// Acts only on history events. When recallHistory reports no change, the buffer is left as it is.
// Otherwise the buffer is replaced with the recalled text, cut to kMdiBufferSize - 1 characters to
// leave room for the terminator. It always returns 0.
int onHistoryKey(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory) return 0;
    auto& line = *static_cast<MdiLine*>(data->UserData);
    const HistoryKey key = data->EventKey == ImGuiKey_UpArrow ? HistoryKey::Up : HistoryKey::Down;
    const HistoryRecall recall = recallHistory(line.history, line.historyCursor, key);
    if (!recall.changed) return 0;
    line.historyCursor = recall.cursor;
    data->DeleteChars(0, data->BufTextLen);
    const std::size_t room = kMdiBufferSize - 1;
    const std::string text = recall.text.substr(0, room);
    data->InsertChars(0, text.c_str());
    return 0;
}

// An invisible button with the icon drawn over it at 70% of the size. A click registers a feedback
// pulse, and hovering shows the tooltip.
bool iconButton(const char* id, IconId icon, const char* tooltip, float size) {
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(size, size));
    recordItem(id, ItemKind::IconButton, tooltip);
    const bool hovered = lastItemHovered();
    const bool active = ImGui::IsItemActive();
    const ImGuiID itemId = ImGui::GetItemID();
    if (clicked) registerPulse(itemId, FocusBlue);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float iconSize = size * 0.7f;
    drawIcon(ImGui::GetWindowDrawList(), icon, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), iconSize,
             iconStyleFor(iconSize, hovered, active, lastItemDisabled()));
    if (hovered) showTooltip(tooltip);
    drawItemFeedback(itemId, FocusBlue);
    return clicked;
}

void historyPopup(MdiLine& line, ImVec2 below, float width) {
    ImGui::SetNextWindowPos(below);
    // The width is fixed to the MDI box, and the height grows with the history up to S(320).
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, S(320.0f)));
    if (!ImGui::BeginPopup("MDI_History_Popup")) return;
    if (line.history.empty()) ImGui::TextDisabled("%s", tr("mdi.no_history"));
    for (std::size_t i = 0; i < line.history.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string entry = line.history[i];
        const bool chosen = ImGui::Selectable(entry.c_str());
        recordItem(entry.c_str(), ItemKind::Selectable);
        ImGui::PopID();
        // The chosen entry replaces the typed text, resets the recall cursor and asks for input
        // focus on the next frame. The loop then stops because the popup is closing.
        if (chosen) {
            setMdiText(line, entry);
            line.historyCursor = -1;
            line.refocusInput = true;
            ImGui::CloseCurrentPopup();
            break;
        }
    }
    ImGui::EndPopup();
}

}  // namespace

void drawMdiLine() {
    MdiLine& line = mdiLine();
    loadHistory(line);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float inset = S(4.0f);
    const float buttonSize = ImGui::GetFrameHeight();
    const float height = buttonSize + 2.0f * inset;

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // The controls are drawn on channel 1 first. The box behind them is drawn on channel 0
    // afterwards, once the focus and hover state is known, and merging puts the box underneath.
    drawList->ChannelsSplit(2);
    drawList->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + inset, start.y + inset));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    // The input leaves room for the two square buttons and their spacing inside the inset box.
    ImGui::SetNextItemWidth(width - 2.0f * inset - 2.0f * (buttonSize + ImGui::GetStyle().ItemSpacing.x));
    if (line.refocusInput) {
        // The flag is consumed here, so focus is requested only once per selection.
        ImGui::SetKeyboardFocusHere();
        line.refocusInput = false;
    }
    const bool entered = ImGui::InputTextWithHint("##MDI", tr("mdi.placeholder"), line.buffer, kMdiBufferSize,
                                                  ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory,
                                                  onHistoryKey, &line);
    recordItem("##MDI", ItemKind::Input, line.buffer);
    const bool focused = ImGui::IsItemActive();
    const bool inputHovered = ImGui::IsItemHovered();
    ImGui::PopStyleColor();
    ImGui::SameLine();
    const bool openHistory = iconButton("##MDI_Drop", IconId::ComboArrow, tr("mdi.history"), buttonSize);
    ImGui::SameLine();
    const bool send = iconButton("##MDI_Send", IconId::Send, tr("button.send"), buttonSize);

    drawList->ChannelsSetCurrent(0);
    const ImVec2 end(start.x + width, start.y + height);
    const float rounding = ImGui::GetStyle().FrameRounding + S(2.0f);
    const ImVec4 border = focused        ? FocusBlue
                          : inputHovered ? ImVec4(0.36f, 0.56f, 0.92f, 1.0f)
                                         : ImVec4(0.82f, 0.85f, 0.91f, 1.0f);
    drawList->AddRectFilled(start, end, ImGui::GetColorU32(ImVec4(1.0f, 1.0f, 1.0f, 1.0f)), rounding);
    // The border is blue and thicker while typing, a lighter blue on hover, and grey otherwise.
    drawList->AddRect(start, end, ImGui::GetColorU32(border), rounding, 0, focused ? 1.6f : 1.0f);
    drawList->ChannelsMerge();
    ImGui::SetCursorScreenPos(ImVec2(start.x, end.y));
    // The cursor is placed at the box's bottom and a zero-height dummy is added, so the layout
    // accounts for the full box height.
    ImGui::Dummy(ImVec2(width, 0.0f));

    // Enter or the send button both submit, and readiness for MDI is passed along for submitMdi to
    // apply.
    if (entered || send) submitMdi(controller, line, controller.isReadyForMdi());
    if (openHistory) ImGui::OpenPopup("MDI_History_Popup");
    // Drawn every frame so the popup can render once opened. It sits directly under the box at the
    // box's width.
    historyPopup(line, ImVec2(start.x, end.y), width);
}
