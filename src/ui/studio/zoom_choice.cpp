// The interface size in the header's language menu: the zoom setting, kept in ui_preferences.ini.
#include <imgui.h>

#include <cmath>
#include <string>

#include "app/i18n.h"
#include "app/interface_scale.h"
#include "app/ui_globals.h"
#include "app/ui_preferences.h"
#include "ui/studio/studio_parts.h"
#include "ui/widget_kit.h"

namespace {

constexpr int kZoomSteps[] = {80, 90, 100, 110, 125, 150, 175, 200};
constexpr int kZoomStepCount = static_cast<int>(sizeof kZoomSteps / sizeof kZoomSteps[0]);
const char* const kZoomTexts[kZoomStepCount] = {"80 %", "90 %", "100 %", "110 %", "125 %", "150 %", "175 %", "200 %"};

// The step shown for a zoom read from the file: the nearest one.
int nearestStep(int zoom) {
    int best = 0;
    for (int i = 1; i < kZoomStepCount; ++i) {
        if (std::abs(kZoomSteps[i] - zoom) < std::abs(kZoomSteps[best] - zoom)) best = i;
    }
    return best;
}

}  // namespace

void drawZoomChoice() {
    ImGui::Separator();
    ImGui::TextUnformatted(tr("app.zoom_label"));
    int index = nearestStep(uiPreferences().zoomPercent);
    ImGui::SetNextItemWidth(S(120.0f));
    if (feedbackCombo("##studio_zoom", &index, kZoomTexts, kZoomStepCount) && kZoomSteps[index] != uiPreferences().zoomPercent) {
        uiPreferences().zoomPercent = kZoomSteps[index];  // the next frame is drawn at it
        saveUiPreferences();
    }
    // The scale the window allows may be less than the one asked for.
    const std::string now = std::to_string(static_cast<int>(std::lround(uiScale * 100.0f))) + " %";
    const std::string text = formatMessage("app.zoom_now", now);
    ImGui::TextDisabled("%s", text.c_str());
    recordItem("##studio_zoom_now", ItemKind::Other, text.c_str());
    // A size the window cannot hold says so, instead of seeming to do nothing.
    if (zoomHeldBack(uiScale, uiScaleWanted)) {
        const std::string wanted = std::to_string(static_cast<int>(std::lround(uiScaleWanted * 100.0f))) + " %";
        const std::string held = formatMessage("app.zoom_held_back", wanted);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + S(240.0f));
        ImGui::TextColored(ImVec4(0.72f, 0.40f, 0.02f, 1.0f), "%s", held.c_str());  // amber dark enough to read
        ImGui::PopTextWrapPos();
        recordItem("##studio_zoom_held_back", ItemKind::Other, held.c_str());
    }
}
