#include "app/scroll_move_gui.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/drawing_diff_gui.h"

namespace {

bool wholePixels(float value, float origin, float scale) {
    const float pixels = (value - origin) * scale;
    return pixels == std::round(pixels);
}

// The move of a window's pixels within `area` by dy: where they land, and what must still be painted
// of the window. False when the frames cannot be compared over where they land.
bool moveWithin(const PaintRect& area, float dy, const DrawingCopy& old, const DrawingView& drawing,
                const std::vector<DrawingView>& last, const std::vector<DrawingView>& now, ScrollMove& move) {
    move.dy = dy;
    move.area = area;
    move.to = dy < 0.0f ? PaintRect{area.x0, area.y0, area.x1, area.y1 + dy} : PaintRect{area.x0, area.y0 + dy, area.x1, area.y1};
    if (!drawingDifference(last, now, dy, move.to, true, move.changed)) return false;
    addOutside(area, move.to, move.changed);  // the rows that came into view
    // Around the area (its frozen rows, scroll bar, borders) the window's own drawing is compared in place.
    PaintRect window = rectOf(viewOf(old));
    window.add(rectOf(drawing));
    DamageRegion around;
    addOutside(window, area, around);
    for (const PaintRect& part : around.rects()) {
        if (!drawingDifference({viewOf(old)}, {drawing}, 0.0f, part, false, move.changed)) move.changed.add(part);
    }
    return true;
}

}  // namespace

void noteScroll(const ImDrawList& list, DrawingCopy& copy) {
    copy.scrolls = false;
    if (list._OwnerName == nullptr || ImGui::GetCurrentContext() == nullptr) return;
    const ImGuiWindow* window = ImGui::FindWindowByName(list._OwnerName);
    if (window == nullptr || window->DrawList != &list || window->ScrollMax.y <= 0.0f) return;
    copy.scrolls = true;
    copy.scroll = window->Scroll;
    // Rows reach across the whole inner width (a table's row backgrounds pass under its side padding).
    const ImRect& clip = window->InnerClipRect;
    copy.scrollArea = PaintRect{std::floor(window->InnerRect.Min.x), clip.Min.y, std::floor(window->InnerRect.Max.x), clip.Max.y};
}

std::vector<ScrollMove> findScrollMoves(const ImDrawData& data, const std::vector<std::string>& names,
                                        const std::map<std::string, DrawingCopy>& before) {
    std::vector<ScrollMove> moves;
    const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;
    std::vector<DrawingView> now, last;
    for (int i = 0; i < data.CmdListsCount; ++i) now.push_back(viewOf(*data.CmdLists[i]));
    std::vector<const DrawingCopy*> lastInOrder;
    for (const auto& entry : before) lastInOrder.push_back(&entry.second);
    std::sort(lastInOrder.begin(), lastInOrder.end(), [](const DrawingCopy* a, const DrawingCopy* b) { return a->order < b->order; });
    for (const DrawingCopy* copy : lastInOrder) last.push_back(viewOf(*copy));

    for (int i = 0; i < data.CmdListsCount; ++i) {
        const auto found = before.find(names[static_cast<std::size_t>(i)]);
        if (found == before.end() || !found->second.scrolls) continue;
        const DrawingCopy& old = found->second;
        DrawingCopy fresh;
        noteScroll(*data.CmdLists[i], fresh);
        const PaintRect area = fresh.scrollArea;
        const float dy = old.scroll.y - fresh.scroll.y;
        if (!fresh.scrolls || !(area == old.scrollArea) || fresh.scroll.x != old.scroll.x || dy == 0.0f || area.empty() ||
            std::fabs(dy) >= area.y1 - area.y0 || !wholePixels(dy, 0.0f, scale.y) || !wholePixels(area.x0, origin.x, scale.x) ||
            !wholePixels(area.x1, origin.x, scale.x) || !wholePixels(area.y0, origin.y, scale.y) ||
            !wholePixels(area.y1, origin.y, scale.y)) {
            continue;
        }
        // Frozen rows at the top (a table's header) stay where they are: what scrolls may begin below
        // them, where one of the window's clips begins. The choice that leaves least to paint wins.
        std::vector<float> tops{area.y0};
        const DrawingView& drawing = now[static_cast<std::size_t>(i)];
        for (int c = 0; c < drawing.commandCount; ++c) {
            const float top = drawing.commands[c].ClipRect.y;
            if (top > area.y0 && top < area.y1 - std::fabs(dy) && wholePixels(top, origin.y, scale.y) &&
                std::find(tops.begin(), tops.end(), top) == tops.end()) {
                tops.push_back(top);
            }
        }
        std::optional<ScrollMove> best;
        for (const float top : tops) {
            ScrollMove move;
            if (!moveWithin(PaintRect{area.x0, top, area.x1, area.y1}, dy, old, drawing, last, now, move)) continue;
            if (!best || move.changed.area() < best->changed.area()) best = std::move(move);
        }
        if (!best) continue;
        best->list = i;
        moves.push_back(std::move(*best));
    }
    // Windows scrolling inside each other: their moves would take each other's pixels.
    std::vector<ScrollMove> apart;
    for (const ScrollMove& move : moves) {
        const bool alone = std::none_of(moves.begin(), moves.end(), [&](const ScrollMove& other) {
            return &other != &move && overlap(other.area, move.area);
        });
        if (alone) apart.push_back(move);
    }
    return apart;
}
