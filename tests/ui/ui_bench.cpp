/*
 * Runs a draw function inside its own headless interface context, one fixed-length frame per step,
 * and turns test actions into input: mouse position and buttons, the wheel, typed text and keys.
 * Every action ends by stepping at least one frame. Tests then read the items that frame recorded.
 * Fonts are built once per scale and shared by every bench. Before each frame, step works out the
 * program's interface scale and layout mode and copies them into its globals. The free functions
 * check a frame's items for labels that do not fit, shared ids and controls outside the window.
 */
#include "ui_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "app/fonts_gui.h"
#include "app/i18n.h"
#include "app/interface_scale.h"
#include "app/ui_preferences.h"
#include "app/theme_gui.h"
#include "machine/key_chord.h"
#include "app/ui_globals.h"
#include "support/wait_until.h"
#include "ui/click_pulse.h"

namespace uitest {

namespace {

constexpr float kStep = 1.0f / 60.0f;

// The program's fonts at their real sizes, so text widths are those a user sees. Built once per scale:
// the CJK atlas takes a moment, and every bench context shares it.
ImFontAtlas& fontsAt(float scale) {
    // Atlases are never freed, so font pointers taken from them stay valid for the whole process
    // and every later bench.
    static std::map<float, ImFontAtlas*> atlases;
    ImFontAtlas*& atlas = atlases[scale];
    if (atlas == nullptr) {
        ImGuiContext* current = ImGui::GetCurrentContext();
        // loadFonts works on the current context, so a throwaway context over the new atlas is
        // made current for it; destroying that context leaves the atlas alive, since the atlas was
        // passed in rather than created by the context.
        atlas = new ImFontAtlas();
        ImGuiContext* context = ImGui::CreateContext(atlas);
        ImGui::SetCurrentContext(context);  // creating one keeps the current context current
        loadFonts(scale);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Asking for the texture data builds the atlas, which sets glyph sizes before any bench
        // measures text.
        atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(current);
    }
    // The program's two font handles name this atlas's fonts.
    regularFont = atlas->Fonts[0];
    // With only one font loaded, the large handle falls back to the regular font rather than
    // indexing past the end.
    largeFont = atlas->Fonts.Size > 1 ? atlas->Fonts[1] : atlas->Fonts[0];
    return *atlas;
}

}  // namespace

UiBench::UiBench(std::function<void()> draw) : draw_(std::move(draw)) {
    ImFontAtlas& fonts = fontsAt(1.0f);
    context_ = ImGui::CreateContext(&fonts);
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // No settings file is read or written, so window positions cannot carry over from one test run
    // to the next.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920.0f, 1080.0f);
    io.DeltaTime = kStep;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // The window system's key numbering, as the program's back end maps it.
    const std::pair<ImGuiKey, int> keyMap[] = {
        {ImGuiKey_Tab, keycode::Tab},         {ImGuiKey_LeftArrow, keycode::Left}, {ImGuiKey_RightArrow, keycode::Right},
        {ImGuiKey_UpArrow, keycode::Up},      {ImGuiKey_DownArrow, keycode::Down}, {ImGuiKey_PageUp, keycode::PageUp},
        {ImGuiKey_PageDown, keycode::PageDown}, {ImGuiKey_Home, keycode::Home},    {ImGuiKey_End, keycode::End},
        {ImGuiKey_Insert, keycode::Insert},   {ImGuiKey_Delete, keycode::Delete},  {ImGuiKey_Backspace, keycode::Backspace},
        {ImGuiKey_Space, keycode::Space},     {ImGuiKey_Enter, keycode::Enter},    {ImGuiKey_Escape, keycode::Escape},
        {ImGuiKey_KeyPadEnter, keycode::KeypadEnter}, {ImGuiKey_A, keycode::A},    {ImGuiKey_C, keycode::A + 2},
        {ImGuiKey_V, keycode::A + 21},        {ImGuiKey_X, keycode::A + 23},       {ImGuiKey_Y, keycode::A + 24},
        {ImGuiKey_Z, keycode::A + 25}};
    // Letter codes are offsets from A in alphabetical order: C is A + 2, V is A + 21, Z is A + 25.
    for (const auto& [key, code] : keyMap) io.KeyMap[key] = code;
    // The pointer starts off the display, so no item is hovered in the first frame.
    io.MousePos = ImVec2(-1.0f, -1.0f);
    applyInterfaceStyle(1.0f);
    // The click pulses, the item record and the quit flag are process-wide, so each bench resets
    // them and a test never sees another test's leftovers.
    pulseList.clear();
    itemRecord().enabled = true;
    itemRecord().clear();
    quitRequested = false;
}

UiBench::~UiBench() {
    // Recording is turned off before the context goes, in the reverse order of the constructor.
    itemRecord().clear();
    itemRecord().enabled = false;
    pulseList.clear();
    ImGui::DestroyContext(context_);
}

void UiBench::setDisplay(float width, float height, float contentScale) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().DisplaySize = ImVec2(width, height);
    contentScale_ = contentScale;
}

void UiBench::useFontsBuiltAtScale() {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // The scale is computed from the same display size, content scale and zoom that step uses, so
    // the atlas matches the scale the next frame draws at.
    atlasScale_ = interfaceScale(static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y), contentScale_,
                                 uiPreferences().zoomPercent).scale;
    io.Fonts = &fontsAt(atlasScale_);
}

void UiBench::step() {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Between frames, as the program's frame loop does: the scale for the display and the zoom.
    const InterfaceScale scale = interfaceScale(static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y),
                                                contentScale_, uiPreferences().zoomPercent);
    // The style is re-applied only when the scale changes, so the frames of a steady run do not
    // rebuild it.
    if (scale.scale != scale_) applyInterfaceStyle(scale.scale);
    scale_ = scale.scale;
    compact_ = scale.mode == LayoutMode::Compact;
    // Glyphs from an atlas built at one scale are stretched to the current one: at scale 1.5 with
    // the scale-1 atlas this is 1.5, and after useFontsBuiltAtScale it is 1.
    io.FontGlobalScale = scale_ / atlasScale_;
    // The record is cleared before drawing, so items() always holds the items of the latest frame
    // only.
    itemRecord().clear();
    // Held keys are set again in every frame because the end of the previous frame cleared all
    // keys.
    for (int code : heldKeys_) io.KeysDown[code] = true;
    ImGui::NewFrame();
    // The program's globals are set after NewFrame and before drawing, so the draw code reads this
    // frame's scale and layout mode.
    uiScale = scale_;
    uiScaleWanted = scale.wanted;
    compactLayout = compact_;
    if (draw_) draw_();
    ImGui::Render();
    // Clearing every key after rendering makes a key set by key() stay down for exactly one frame.
    for (bool& down : io.KeysDown) down = false;
}

void UiBench::frame() { step(); }

void UiBench::frames(int count) {
    for (int i = 0; i < count; ++i) step();
}

bool UiBench::framesUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * testsupport::kDeadlineStretch);
    // This waits on real time rather than a frame count, because the condition may depend on
    // another thread; the deadline is stretched for slow machines.
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (condition()) return true;
    }
    // One last check after the deadline catches a condition that came true during the final frame;
    // with zero seconds no frame is stepped at all.
    return condition();
}

const RecordedItem* UiBench::find(const std::string& id) const {
    for (const RecordedItem& item : items()) {
        // The first match wins. The pointer points into the record and becomes invalid at the next
        // step, which clears the record.
        if (item.id == id) return &item;
    }
    return nullptr;
}

const RecordedItem* UiBench::findLabel(const std::string& label) const {
    for (const RecordedItem& item : items()) {
        if (item.label == label) return &item;
    }
    return nullptr;
}

void UiBench::hoverAt(ImVec2 point) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().MousePos = point;
    step();
}

void UiBench::hover(const std::string& id) {
    const RecordedItem* item = find(id);
    if (item == nullptr) {
        // The failure does not stop the test, so later checks still run and report.
        ADD_FAILURE() << "no item \"" << id << "\" in the last frame";
        return;
    }
    hoverAt(centreOf(*item));
}

void UiBench::press() {
    ImGui::SetCurrentContext(context_);
    // Only the button state changes here; the frame is what lets the interface see the press.
    ImGui::GetIO().MouseDown[0] = true;
    step();
}

void UiBench::release() {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().MouseDown[0] = false;
    step();
}

void UiBench::clickAt(ImVec2 point) {
    hoverAt(point);
    press();
    // A click takes three frames: move, press, then release, and the click registers in the
    // release frame.
    release();
}

void UiBench::rightClickAt(ImVec2 point) {
    hoverAt(point);
    // The right button goes down for one frame and up in the next, like the left button in
    // clickAt.
    ImGui::GetIO().MouseDown[1] = true;
    step();
    ImGui::GetIO().MouseDown[1] = false;
    step();
}

void UiBench::wheel(ImVec2 point, float lines) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    io.MouseWheel = lines;
    step();
    // The wheel is reset after its frame so the scroll is applied once, not again in every later
    // frame.
    io.MouseWheel = 0.0f;
}

void UiBench::click(const std::string& id) {
    // The position is read after this frame, so click targets where the item is now rather than
    // where it was.
    step();  // a window that appeared in the last frame may still move into place
    const RecordedItem* item = find(id);
    if (item == nullptr) {
        ADD_FAILURE() << "no item \"" << id << "\" to click in the last frame";
        return;
    }
    clickAt(centreOf(*item));
}

void UiBench::clickLabel(const std::string& label) {
    step();
    const RecordedItem* item = findLabel(label);
    if (item == nullptr) {
        ADD_FAILURE() << "no item labelled \"" << label << "\" to click in the last frame";
        return;
    }
    clickAt(centreOf(*item));
}

void UiBench::pickCombo(const std::string& comboId, const std::string& entry) {
    click(comboId);
    // An extra frame lets the opened popup lay out its entries before they are looked up by label.
    step();
    clickLabel(entry);
    step();
}

void UiBench::type(const std::string& text) {
    ImGui::SetCurrentContext(context_);
    // The characters are queued and reach the active field in the frame stepped next.
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    step();
}

void UiBench::key(ImGuiKey key) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().KeysDown[ImGui::GetIO().KeyMap[key]] = true;
    // The first frame sees the key down; step clears it, so the second frame sees it go up.
    step();
    step();
}

void UiBench::holdKey(int keyCode) {
    // Each code is kept at most once, so a key held twice is released by a single releaseKey.
    if (std::find(heldKeys_.begin(), heldKeys_.end(), keyCode) == heldKeys_.end()) heldKeys_.push_back(keyCode);
}

// Removes every copy of the code; releasing a key that is not held does nothing.
void UiBench::releaseKey(int keyCode) { heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), keyCode), heldKeys_.end()); }

std::vector<std::string> layoutProblems(const std::vector<RecordedItem>& items) {
    std::vector<std::string> problems;
    std::map<std::pair<std::string, ImGuiID>, std::string> seen;
    for (const RecordedItem& item : items) {
        if (item.kind == ItemKind::Button && !item.label.empty()) {
            // The room is the button width minus the padding on both sides: a 100 px button with 8
            // px padding has 84 px, so an 84.4 px label passes and an 84.6 px label fails.
            const float room = item.max.x - item.min.x - 2.0f * item.framePaddingX;
            if (item.labelWidth > room + 0.5f) {
                problems.push_back("\"" + item.label + "\" (" + item.id + ") is " + std::to_string(item.labelWidth) +
                                   " px wide in a button with room for " + std::to_string(room));
            }
        }
        const bool labelled = item.kind == ItemKind::Button || item.kind == ItemKind::Checkbox || item.kind == ItemKind::Tab ||
                              (item.kind == ItemKind::Other && !item.label.empty());
        // A clip edge of zero or less means no clip edge was recorded; otherwise the item may pass
        // it by up to 1 px.
        if (labelled && item.clipRight > 0.0f && item.max.x > item.clipRight + 1.0f) {
            problems.push_back("\"" + item.label + "\" (" + item.id + ") is cut off at x " + std::to_string(item.clipRight) +
                               ", it ends at " + std::to_string(item.max.x));
        }
        // Items without an interface id cannot collide, so they are left out of the duplicate
        // check.
        if (item.imguiId == 0) continue;
        const auto key = std::make_pair(item.window, item.imguiId);
        // Ids are compared per window; the message names the item that already held the id.
        const auto [at, inserted] = seen.emplace(key, item.id);
        if (!inserted) problems.push_back("\"" + item.id + "\" and \"" + at->second + "\" share an id in " + item.window);
    }
    return problems;
}

std::vector<std::string> controlsOutsideWindow(const std::vector<RecordedItem>& items, ImVec2 display) {
    std::vector<std::string> problems;
    for (const RecordedItem& item : items) {
        // Decoration, combo entries and selectables are not checked, so rows that scroll inside a
        // list do not count as controls outside the window.
        if (item.kind == ItemKind::Other || item.kind == ItemKind::ComboItem || item.kind == ItemKind::Selectable) continue;
        // The bound is whichever is nearer, the display edge or the window's clip edge: a 1000 px
        // clip edge on a 1920 px display makes 1000 the limit, and an item ending at 1002 is
        // reported.
        const float right = std::min(display.x, item.clipRight), bottom = std::min(display.y, item.clipBottom);
        if (item.min.x < -1.0f || item.min.y < -1.0f || item.max.x > right + 1.0f || item.max.y > bottom + 1.0f) {
            problems.push_back("\"" + item.label + "\" (" + item.id + ") at (" + std::to_string(item.min.x) + ", " +
                               std::to_string(item.min.y) + ")-(" + std::to_string(item.max.x) + ", " +
                               std::to_string(item.max.y) + ") is not inside its window, shown up to (" +
                               std::to_string(right) + ", " + std::to_string(bottom) + ")");
        }
    }
    return problems;
}

void expectLayoutFitsInEachLanguage(UiBench& bench, const std::string& situation, bool controlsInside) {
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        // Windows that size themselves to their content use the previous frame's sizes, so two
        // frames pass before measuring the new language's texts.
        bench.frames(2);
        SCOPED_TRACE(situation + ", " + languageName(languageAt(i)));
        for (const std::string& problem : layoutProblems(bench.items())) ADD_FAILURE() << problem;
        if (!controlsInside) continue;
        for (const std::string& problem : controlsOutsideWindow(bench.items(), ImGui::GetIO().DisplaySize)) ADD_FAILURE() << problem;
    }
    // Language 1 is restored and drawn, so the next test starts with that language.
    setLanguage(1);
    bench.frames(2);
}

}  // namespace uitest
