// The UI test bench: the program's own drawing code run in a headless interface context, driven like
// a person would (mouse, keys, text) and inspected through the kit's per-frame item record.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/item_record.h"

namespace uitest {

class UiBench {
public:
    // A fresh interface context over the program's fonts (built once per process) and theme, a
    // 1920 x 1080 display and a fixed 1/60 s step. `draw` is called inside every frame.
    explicit UiBench(std::function<void()> draw);
    ~UiBench();
    UiBench(const UiBench&) = delete;
    UiBench& operator=(const UiBench&) = delete;

    void setDraw(std::function<void()> draw) { draw_ = std::move(draw); }

    // The display as a window of this size on a monitor of this content scale: from the next frame on,
    // the interface scale, style and layout mode are the program's for it (with the zoom setting of
    // uiPreferences()). The glyphs are the scale-1 atlas's drawn at the scale, as the program draws them
    // until its fonts are rebuilt; text widths are the same.
    void setDisplay(float width, float height, float contentScale = 1.0f);
    float scale() const { return scale_; }
    // Fonts built at the display's scale, as the program's are once a scale has held (for pictures).
    void useFontsBuiltAtScale();

    // Steps one frame (or n) with the current input.
    void frame();
    void frames(int count);
    // Steps frames until the condition holds or the deadline passes (real time; the worker of a
    // client runs on its own thread). Returns whether it held.
    bool framesUntil(const std::function<bool()>& condition, double seconds = 5.0);

    // Items of the last frame.
    const std::vector<RecordedItem>& items() const { return itemRecord().items; }
    const std::vector<std::string>& tooltips() const { return itemRecord().tooltips; }
    const RecordedItem* find(const std::string& id) const;
    // Like find, but only items whose visible label is the text (combo entries, selectables).
    const RecordedItem* findLabel(const std::string& label) const;
    bool has(const std::string& id) const { return find(id) != nullptr; }

    // Mouse: move over an item (one frame), then press and release across frames.
    void hover(const std::string& id);
    void hoverAt(ImVec2 point);
    void press();
    void release();
    // Hover, press, release: the click lands in the releasing frame. Fails the test when the item is missing.
    void click(const std::string& id);
    void clickLabel(const std::string& label);
    void clickAt(ImVec2 point);
    void rightClickAt(ImVec2 point);
    // Turns the mouse wheel over a point for one frame: negative lines scroll down.
    void wheel(ImVec2 point, float lines);
    // Opens a combo, then clicks the entry with the visible text.
    void pickCombo(const std::string& comboId, const std::string& entry);

    // Keyboard: text into the active field, and single keys (down for one frame, up in the next).
    void type(const std::string& text);
    void key(ImGuiKey key);
    // Holds a key by its window-system code (the program's key numbering) down in every frame until
    // released; the release lands in the next frame.
    void holdKey(int keyCode);
    void releaseKey(int keyCode);

    ImGuiContext* context() const { return context_; }

private:
    void step();

    std::function<void()> draw_;
    ImGuiContext* context_ = nullptr;
    std::vector<int> heldKeys_;
    float contentScale_ = 1.0f;
    float scale_ = 1.0f;
    float atlasScale_ = 1.0f;
    bool compact_ = false;
};

// Problems of the last frame that every screen must be free of: a labelled button whose text does not
// fit it, a labelled item cut off by its window or table cell, and two items of one window sharing an id. Empty when there are none.
std::vector<std::string> layoutProblems(const std::vector<RecordedItem>& items);

// Controls (buttons, tiles, pads, check boxes, combos, sliders, fields, tabs) that are not wholly inside
// the display and inside what their window shows: a control cut off or pushed out of a too small window.
std::vector<std::string> controlsOutsideWindow(const std::vector<RecordedItem>& items, ImVec2 display);

// Draws the screen in each of the five languages and adds a failure for every layout problem, named
// with `situation` and the language (and, with `controlsInside`, every control outside the window);
// back in English afterwards.
void expectLayoutFitsInEachLanguage(UiBench& bench, const std::string& situation, bool controlsInside = false);

// The items' centre.
inline ImVec2 centreOf(const RecordedItem& item) {
    return ImVec2((item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f);
}

}  // namespace uitest
