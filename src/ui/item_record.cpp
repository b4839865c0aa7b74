/*
 * Fills the process-wide item record that tests read. Each recording call appends one
 * RecordedItem, built either from the label together with ImGui's data for the last submitted item
 * or from a rectangle the caller gives. Every entry point does nothing while recording is off.
 * Nothing here clears the list, so entries build up until clear() is called.
 */
#include "ui/item_record.h"

#include <imgui_internal.h>

#include <cstring>

ItemRecord& itemRecord() {
    static ItemRecord record;
    return record;
}

namespace {

void record(const char* imguiLabel, ItemKind kind, const char* visibleText) {
    ImGuiContext& g = *GImGui;
    RecordedItem item;
    // "Jog###StudioJogX" gives the id "StudioJogX" and the label "Jog". "##StudioPort" gives the
    // whole label as the id and an empty label. "9600" gives "9600" for both.
    const char* hidden = std::strstr(imguiLabel, "###");
    const char* visibleEnd = std::strstr(imguiLabel, "##");
    item.id = hidden != nullptr ? std::string(hidden + 3) : std::string(imguiLabel);
    item.label = visibleText != nullptr ? std::string(visibleText)
                 : visibleEnd != nullptr ? std::string(imguiLabel, visibleEnd)
                                         : std::string(imguiLabel);
    item.window = g.CurrentWindow != nullptr ? g.CurrentWindow->Name : "";
    // LastItemData describes the item just submitted, so this must run before the next item
    // overwrites it.
    item.imguiId = g.LastItemData.ID;
    item.min = g.LastItemData.Rect.Min;
    item.max = g.LastItemData.Rect.Max;
    item.enabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
    item.kind = kind;
    item.labelWidth = ImGui::CalcTextSize(item.label.c_str()).x;
    item.framePaddingX = g.Style.FramePadding.x;
    // The far corner of the current clip rectangle lets tests tell whether the item is cut off by
    // its window or table cell.
    item.clipRight = g.CurrentWindow != nullptr ? g.CurrentWindow->DrawList->GetClipRectMax().x : 0.0f;
    item.clipBottom = g.CurrentWindow != nullptr ? g.CurrentWindow->DrawList->GetClipRectMax().y : 0.0f;
    itemRecord().items.push_back(std::move(item));
}

}  // namespace

void recordItem(const char* imguiLabel, ItemKind kind) {
    if (itemRecord().enabled) record(imguiLabel, kind, nullptr);
}

void recordItem(const char* imguiLabel, ItemKind kind, const char* visibleText) {
    if (itemRecord().enabled) record(imguiLabel, kind, visibleText);
}

void recordText(const char* id, const char* text, ImVec2 min, ImVec2 max) {
    if (!itemRecord().enabled) return;
    ImGuiContext& g = *GImGui;
    RecordedItem item;
    item.id = id;
    item.label = text;
    item.window = g.CurrentWindow != nullptr ? g.CurrentWindow->Name : "";
    item.min = min;
    item.max = max;
    item.kind = ItemKind::Other;
    // Text drawn straight on a draw list has no ImGui item, so its width comes from the given
    // rectangle and imguiId stays 0.
    item.labelWidth = max.x - min.x;
    item.clipRight = g.CurrentWindow != nullptr ? g.CurrentWindow->DrawList->GetClipRectMax().x : 0.0f;
    item.clipBottom = g.CurrentWindow != nullptr ? g.CurrentWindow->DrawList->GetClipRectMax().y : 0.0f;
    itemRecord().items.push_back(std::move(item));
}
