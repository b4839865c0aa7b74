/*
 * Draws icon buttons by hand over an invisible ImGui button. iconItem does the hit test and
 * records the item; each button then paints its own frame, an icon from drawIcon, an optional
 * tooltip and the click feedback. A click registers a pulse under the item's id before drawing
 * starts. drawItemFeedback comes last with the same colour, so the feedback is drawn above the
 * icon. Tiles and coloured buttons take their frame from the style's button colours, while pad,
 * header and toolbar buttons use fixed colours of their own.
 */
#include "ui/icon_buttons.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/i18n.h"
#include "ui/click_pulse.h"
#include "ui/draw_icon.h"
#include "ui/item_feedback.h"
#include "ui/item_record.h"
#include "ui/make_label.h"
#include "ui/palette.h"
#include "ui/scale.h"

namespace {

// One frame's state of a button, captured right after its hit test, so later drawing does not
// depend on which item ImGui saw last.
struct IconItem {
    bool clicked = false;
    bool hovered = false;
    bool active = false;
    bool disabled = false;
    ImGuiID id = 0;
    ImVec2 min, max;
};

// The hit-test shared by every icon button.
IconItem iconItem(const char* label, const ImVec2& size, ItemKind kind, const char* visibleText) {
    IconItem item;
    // The invisible button takes the click and sets the item rect. recordItem and the queries
    // below all read this last item, so they must follow it directly.
    item.clicked = ImGui::InvisibleButton(label, size);
    recordItem(label, kind, visibleText);
    item.hovered = lastItemHovered();
    item.active = ImGui::IsItemActive();
    item.disabled = lastItemDisabled();
    item.id = ImGui::GetItemID();
    item.min = ImGui::GetItemRectMin();
    item.max = ImGui::GetItemRectMax();
    return item;
}

ImVec2 centreOf(const IconItem& item) { return ImVec2((item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f); }

// Icon side is the short side less a 2-pixel margin on each side, capped at 32, all scaled. At
// scale 1, a 40 by 30 button gets min(26, 32) = 26.
float iconSizeFor(const ImVec2& size) {
    return std::min(std::min(size.x, size.y) - 4.0f * uiScale, 32.0f * uiScale);
}

// Resolves the size as ImGui widgets do, with a default of zero, so a negative component fills the
// rest of the available width or height.
ImVec2 resolvedSize(const ImVec2& size) { return ImGui::CalcItemSize(size, 0.0f, 0.0f); }

}  // namespace

// The translated key serves as both the tooltip and the recorded label.
bool tileButton(const char* key, const char* id, IconId icon, const ImVec2& size, const ImVec4& pulseColour) {
    return tileButton(key, id, icon, size, pulseColour, tr(key));
}

// The button's background in the style's button colours (faded when disabled) and its border; the draw
// list to put its icon on.
static ImDrawList* drawButtonFrame(const IconItem& item) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Active takes precedence over hovered, and hovered over idle.
    ImVec4 background = style.Colors[item.active ? ImGuiCol_ButtonActive : item.hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button];
    // Disabled fades only the background's alpha, to 45 percent; the border keeps its colour.
    if (item.disabled) background.w *= 0.45f;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(item.min, item.max, ImGui::GetColorU32(background), style.FrameRounding);
    if (style.FrameBorderSize > 0.0f) {
        drawList->AddRect(item.min, item.max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding, 0,
                          style.FrameBorderSize);
    }
    return drawList;
}

bool tileButton(const char* key, const char* id, IconId icon, const ImVec2& size, const ImVec4& pulseColour,
                const char* tooltip) {
    const std::string label = makeLabel(key, id);
    // The tooltip also serves as the visible text recorded for the item.
    const IconItem item = iconItem(label.c_str(), resolvedSize(size), ItemKind::Tile, tooltip);
    if (item.clicked) registerPulse(item.id, pulseColour);

    ImDrawList* drawList = drawButtonFrame(item);
    // The icon is sized from the drawn rect, that is, the resolved size.
    const float iconSize = iconSizeFor(ImVec2(item.max.x - item.min.x, item.max.y - item.min.y));
    drawIcon(drawList, icon, centreOf(item), iconSize, iconStyleFor(iconSize, item.hovered, item.active, item.disabled));
    if (item.hovered) showTooltip(tooltip);
    drawItemFeedback(item.id, pulseColour);
    return item.clicked;
}

bool colouredIconButton(const char* key, const char* id, IconId icon, const ImVec2& size, const ImVec4& colour) {
    const std::string label = makeLabel(key, id);
    const IconItem item = iconItem(label.c_str(), resolvedSize(size), ItemKind::IconButton, tr(key));
    // Feedback always uses FocusBlue here, whatever colour the icon has.
    if (item.clicked) registerPulse(item.id, FocusBlue);

    ImDrawList* drawList = drawButtonFrame(item);
    const float iconSize = iconSizeFor(ImVec2(item.max.x - item.min.x, item.max.y - item.min.y));
    // The icon keeps the given colour in every state; only the frame changes on hover and press.
    drawIcon(drawList, icon, centreOf(item), iconSize, iconStyleFromColour(colour, iconSize));
    if (item.hovered) showTooltip(tr(key));
    drawItemFeedback(item.id, FocusBlue);
    return item.clicked;
}

bool padButton(const char* id, IconId icon, const ImVec2& size, const char* tooltip) {
    // Every pad key shares this fixed pulse colour.
    const ImVec4 pulseColour(0.70f, 0.84f, 1.00f, 1.0f);
    const IconItem item = iconItem(id, resolvedSize(size), ItemKind::PadButton, tooltip);
    if (item.clicked) registerPulse(item.id, pulseColour);

    const float rounding = ImGui::GetStyle().FrameRounding;
    // The inner ring sits 1 pixel inside the border, so its rounding is 1 less and never negative:
    // rounding 4 gives 3, and rounding 0.5 gives 0.
    const float innerRounding = rounding > 1.0f ? rounding - 1.0f : 0.0f;
    ImVec4 fill, border, inner;
    // When pressed, the key gets the accent fill, a darker border and a white inner ring.
    // Otherwise the fill is white or pale, and the border and inner ring darken on hover.
    if (item.active) {
        fill = AccentBlue;
        border = ImVec4(0.05f, 0.36f, 0.86f, 1.0f);
        inner = ImVec4(1.0f, 1.0f, 1.0f, 0.18f);
    } else {
        fill = item.hovered ? ImVec4(0.92f, 0.95f, 1.0f, 1.0f) : ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
        border = item.hovered ? ImVec4(0.36f, 0.56f, 0.92f, 1.0f) : ImVec4(0.82f, 0.85f, 0.91f, 1.0f);
        inner = ImVec4(0.30f, 0.50f, 0.90f, item.hovered ? 0.12f : 0.06f);
    }
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(item.min, item.max, ImGui::GetColorU32(fill), rounding);
    drawList->AddRect(item.min, item.max, ImGui::GetColorU32(border), rounding, 0, 1.0f);
    drawList->AddRect(ImVec2(item.min.x + 1.0f, item.min.y + 1.0f), ImVec2(item.max.x - 1.0f, item.max.y - 1.0f),
                      ImGui::GetColorU32(inner), innerRounding, 0, 1.0f);

    const float iconSize = iconSizeFor(ImVec2(item.max.x - item.min.x, item.max.y - item.min.y));
    ImVec2 centre = centreOf(item);
    if (item.active) {
        // While pressed, the icon moves one pixel right and down and turns white, so the key looks
        // pushed in.
        centre = ImVec2(centre.x + 1.0f, centre.y + 1.0f);
        drawIcon(drawList, icon, centre, iconSize, iconStyleFromColour(ImVec4(1.0f, 1.0f, 1.0f, 1.0f), iconSize));
    } else {
        drawIcon(drawList, icon, centre, iconSize, iconStyleFor(iconSize, item.hovered, false, item.disabled));
    }
    // A null or empty tooltip shows nothing.
    if (item.hovered && tooltip != nullptr && tooltip[0] != '\0') showTooltip(tooltip);
    drawItemFeedback(item.id, pulseColour);
    return item.clicked;
}

bool headerIconButton(const char* id, IconId icon, const char* tooltip) {
    // A fixed scaled size, whatever the caller's layout.
    const IconItem item = iconItem(id, S(42.0f, 34.0f), ItemKind::IconButton, tooltip);
    if (item.clicked) registerPulse(item.id, FocusBlue);

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec4 fill = item.active ? AccentBlue : item.hovered ? ImVec4(0.92f, 0.95f, 1.0f, 1.0f) : ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    drawList->AddRectFilled(item.min, item.max, ImGui::GetColorU32(fill), S(6.0f));
    drawList->AddRect(item.min, item.max, ImGui::GetColorU32(ImVec4(0.76f, 0.82f, 0.93f, 1.0f)), S(6.0f), 0, 1.0f);
    const float iconSize = S(22.0f);
    // The icon centre sits 21 scaled pixels from the left edge, half of the 42-wide button, and is
    // centred vertically.
    const ImVec2 centre(item.min.x + S(21.0f), (item.min.y + item.max.y) * 0.5f);
    const ImVec4 colour = item.active ? ImVec4(1.0f, 1.0f, 1.0f, 1.0f) : AccentBlue;
    drawIcon(drawList, icon, centre, iconSize, iconStyleFromColour(colour, iconSize));
    if (item.hovered && tooltip != nullptr && tooltip[0] != '\0') showTooltip(tooltip);
    drawItemFeedback(item.id, FocusBlue);
    return item.clicked;
}

bool toolbarIconButton(IconId icon, const char* tooltip, bool selected, const char* name) {
    // The id carries no visible label, so the name alone must tell toolbar buttons apart.
    const std::string id = std::string("##viewicon_") + name;
    const IconItem item = iconItem(id.c_str(), S(24.0f, 24.0f), ItemKind::IconButton, tooltip);
    if (item.clicked) registerPulse(item.id, FocusBlue);

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // The selected fill is darker than the hover fill. The hover outline is drawn after the icon,
    // so it lies on top.
    if (selected) {
        drawList->AddRectFilled(item.min, item.max, ImGui::GetColorU32(ImVec4(0.804f, 0.804f, 0.804f, 1.0f)));
    } else if (item.hovered) {
        drawList->AddRectFilled(item.min, item.max, ImGui::GetColorU32(ImVec4(0.922f, 0.922f, 0.922f, 1.0f)));
    }
    const float iconSize = S(20.0f);
    // selected is passed in the active slot, and toolbar buttons are never drawn as disabled.
    drawIcon(drawList, icon, centreOf(item), iconSize, iconStyleFor(iconSize, item.hovered, selected, false));
    if (item.hovered) {
        drawList->AddRect(item.min, item.max, ImGui::GetColorU32(ImVec4(0.588f, 0.588f, 0.588f, 1.0f)), 0.0f, 0, 1.0f);
        if (tooltip != nullptr && tooltip[0] != '\0') showTooltip(tooltip);
    }
    drawItemFeedback(item.id, FocusBlue);
    return item.clicked;
}
