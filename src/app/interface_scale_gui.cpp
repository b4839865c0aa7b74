#include "app/interface_scale_gui.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "app/fonts_gui.h"
#include "app/frame_activity_gui.h"
#include "app/software_renderer_gui.h"
#include "app/theme_gui.h"
#include "app/ui_globals.h"
#include "app/ui_preferences.h"

namespace {

constexpr double kFontSettleSeconds = 0.3;  // a scale held this long gets fonts of its own

float atlasScale = 1.0f;      // the scale the font atlas was built at
double scaleChangedAt = 0.0;  // when uiScale last changed

InterfaceScale windowScale(GLFWwindow* window) {
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    float contentX = 1.0f, contentY = 1.0f;
    glfwGetWindowContentScale(window, &contentX, &contentY);
    return interfaceScale(width, height, contentY, uiPreferences().zoomPercent);
}

void setScale(const InterfaceScale& scale) {
    uiScale = scale.scale;
    compactLayout = scale.mode == LayoutMode::Compact;
    uiScaleWanted = scale.wanted;
    applyInterfaceStyle(uiScale);
}

void rebuildFonts(bool softwareMode) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    loadFonts(uiScale);
    if (softwareMode) {
        refreshSoftwareFontTexture();
    } else {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    atlas.ClearTexData();  // the texture holds the pixels now
    atlasScale = uiScale;
}

}  // namespace

OpeningSize openingWindowSize() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) return openingWindowSize(1.0f, 0, 0);
    float contentX = 1.0f, contentY = 1.0f;
    glfwGetMonitorContentScale(monitor, &contentX, &contentY);
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    return openingWindowSize(contentY, width, height);
}

void startInterfaceScale(GLFWwindow* window) {
    loadUiPreferences();
    setScale(windowScale(window));
    loadFonts(uiScale);
    atlasScale = uiScale;
    ImGui::GetIO().FontGlobalScale = 1.0f;
}

void followInterfaceScale(GLFWwindow* window, bool softwareMode) {
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    // A minimised window keeps the scale it had.
    if (width <= 0 || height <= 0 || glfwGetWindowAttrib(window, GLFW_ICONIFIED)) return;
    const InterfaceScale scale = windowScale(window);
    uiScaleWanted = scale.wanted;
    if (scale.scale != uiScale || (scale.mode == LayoutMode::Compact) != compactLayout) {
        setScale(scale);
        scaleChangedAt = glfwGetTime();
    }
    if (uiScale != atlasScale && glfwGetTime() - scaleChangedAt >= kFontSettleSeconds) rebuildFonts(softwareMode);
    // Until then the atlas's glyphs are drawn at the new size, and frames keep coming to rebuild them.
    ImGui::GetIO().FontGlobalScale = uiScale / atlasScale;
    if (uiScale != atlasScale) requestAnimationFrames();
}
