// A per-frame table of the items the interface drew, so tests can find widgets by their id.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

enum class ItemKind { Button, Tile, PadButton, IconButton, Checkbox, Combo, ComboItem, Selectable, Input, Slider, Tab, Other };

struct RecordedItem {
    std::string id;      // the part after "###", else the whole label ("##StudioPort", "9600")
    std::string label;   // the visible text (before "##")
    std::string window;  // the window the item belongs to
    ImGuiID imguiId = 0;
    ImVec2 min, max;     // screen rectangle
    bool enabled = true;
    ItemKind kind = ItemKind::Other;
    float labelWidth = 0.0f;  // width of the visible text in the font it was drawn with
    float framePaddingX = 0.0f;
    float clipRight = 0.0f;  // right edge of what the window (or table cell) shows
    float clipBottom = 0.0f;  // bottom edge of the same
};

struct ItemRecord {
    bool enabled = false;  // off in the program: recording then costs one branch per item
    std::vector<RecordedItem> items;
    std::vector<std::string> tooltips;  // texts of the tooltips shown this frame
    void clear() {
        items.clear();
        tooltips.clear();
    }
};

ItemRecord& itemRecord();

// Notes the item just submitted under the label it was submitted with.
void recordItem(const char* imguiLabel, ItemKind kind);
// A text drawn straight on a draw list, with its rectangle.
void recordText(const char* id, const char* text, ImVec2 min, ImVec2 max);
// Same, for items whose text is drawn separately from the id (icon buttons: the tooltip names them).
void recordItem(const char* imguiLabel, ItemKind kind, const char* visibleText);
