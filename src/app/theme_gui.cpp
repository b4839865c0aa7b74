/*
 * Gives the interface a light look. applyLightTheme starts from the dark preset so that every
 * colour slot has a value, then writes its own sizes and colours over it. applyInterfaceStyle
 * rebuilds the whole style from defaults, applies the theme and the first-frame values in that
 * order, and scales the result. The one shared setting it preserves is the software renderer's
 * choice of textured lines.
 */
#include "app/theme_gui.h"

#include <imgui.h>

void applyLightTheme() {
    // The preset fills every colour slot, so slots not written below, such as resize grips, plot
    // lines and text selection, keep their dark values.
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.ChildRounding = 10.0f;
    style.ChildBorderSize = 1.0f;
    style.PopupRounding = 10.0f;
    style.FramePadding = ImVec2(10.0f, 7.0f);
    style.FrameRounding = 8.0f;
    style.FrameBorderSize = 1.0f;
    style.ItemSpacing = ImVec2(10.0f, 7.0f);
    style.ScrollbarRounding = 8.0f;
    style.GrabRounding = 8.0f;
    style.TabRounding = 8.0f;

    ImVec4* colors = style.Colors;
    colors[ImGuiCol_Text] = ImVec4(0.09f, 0.12f, 0.17f, 1.0f);
    colors[ImGuiCol_TextDisabled] = ImVec4(0.48f, 0.52f, 0.60f, 1.0f);
    colors[ImGuiCol_WindowBg] = ImVec4(0.965f, 0.97f, 0.98f, 1.0f);
    colors[ImGuiCol_ChildBg] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    // The slight transparency lets a trace of the content beneath show through popups.
    colors[ImGuiCol_PopupBg] = ImVec4(1.0f, 1.0f, 1.0f, 0.98f);
    colors[ImGuiCol_Border] = ImVec4(0.86f, 0.88f, 0.92f, 1.0f);
    // Only five percent opaque, so the shadow is a faint edge rather than a visible line.
    colors[ImGuiCol_BorderShadow] = ImVec4(0.10f, 0.16f, 0.26f, 0.05f);
    colors[ImGuiCol_FrameBg] = ImVec4(0.965f, 0.972f, 0.985f, 1.0f);
    colors[ImGuiCol_FrameBgHovered] = ImVec4(0.93f, 0.95f, 0.985f, 1.0f);
    colors[ImGuiCol_FrameBgActive] = ImVec4(0.89f, 0.92f, 0.98f, 1.0f);
    colors[ImGuiCol_TitleBg] = ImVec4(0.98f, 0.985f, 0.995f, 1.0f);
    // Same as TitleBg, so a title bar looks the same whether or not its window has focus.
    colors[ImGuiCol_TitleBgActive] = ImVec4(0.98f, 0.985f, 0.995f, 1.0f);
    colors[ImGuiCol_TitleBgCollapsed] = ImVec4(0.95f, 0.96f, 0.98f, 1.0f);
    colors[ImGuiCol_MenuBarBg] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    colors[ImGuiCol_ScrollbarBg] = ImVec4(0.96f, 0.97f, 0.98f, 1.0f);
    colors[ImGuiCol_ScrollbarGrab] = ImVec4(0.76f, 0.80f, 0.87f, 1.0f);
    colors[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.61f, 0.68f, 0.80f, 1.0f);
    colors[ImGuiCol_ScrollbarGrabActive] = ImVec4(0.16f, 0.43f, 0.95f, 1.0f);
    // This blue is the accent that SeparatorActive and PlotHistogram also use; change all three
    // together to keep a single accent.
    colors[ImGuiCol_CheckMark] = ImVec4(0.05f, 0.42f, 0.96f, 1.0f);
    colors[ImGuiCol_SliderGrab] = ImVec4(0.18f, 0.48f, 0.96f, 1.0f);
    colors[ImGuiCol_SliderGrabActive] = ImVec4(0.05f, 0.38f, 0.92f, 1.0f);
    colors[ImGuiCol_Button] = ImVec4(0.98f, 0.985f, 0.995f, 1.0f);
    colors[ImGuiCol_ButtonHovered] = ImVec4(0.92f, 0.95f, 1.0f, 1.0f);
    colors[ImGuiCol_ButtonActive] = ImVec4(0.86f, 0.91f, 1.0f, 1.0f);
    colors[ImGuiCol_Header] = ImVec4(0.91f, 0.94f, 1.0f, 1.0f);
    colors[ImGuiCol_HeaderHovered] = ImVec4(0.86f, 0.91f, 1.0f, 1.0f);
    colors[ImGuiCol_HeaderActive] = ImVec4(0.80f, 0.87f, 1.0f, 1.0f);
    colors[ImGuiCol_Separator] = ImVec4(0.87f, 0.89f, 0.93f, 1.0f);
    colors[ImGuiCol_SeparatorHovered] = ImVec4(0.45f, 0.62f, 0.92f, 1.0f);
    colors[ImGuiCol_SeparatorActive] = ImVec4(0.05f, 0.42f, 0.96f, 1.0f);
    // ImGui 1.86 names: Tab/TabHovered/TabActive/TabUnfocused/TabUnfocusedActive. The overline
    // colours of newer versions have no slot here.
    colors[ImGuiCol_TabHovered] = ImVec4(0.88f, 0.92f, 1.0f, 1.0f);
    colors[ImGuiCol_Tab] = ImVec4(0.95f, 0.97f, 1.0f, 1.0f);
    colors[ImGuiCol_TabActive] = ImVec4(0.82f, 0.89f, 1.0f, 1.0f);
    colors[ImGuiCol_TabUnfocused] = ImVec4(0.97f, 0.98f, 1.0f, 1.0f);
    colors[ImGuiCol_TabUnfocusedActive] = ImVec4(0.87f, 0.92f, 1.0f, 1.0f);
    colors[ImGuiCol_PlotHistogram] = ImVec4(0.05f, 0.42f, 0.96f, 1.0f);
    colors[ImGuiCol_PlotHistogramHovered] = ImVec4(0.12f, 0.50f, 1.0f, 1.0f);
    colors[ImGuiCol_TableHeaderBg] = ImVec4(0.94f, 0.96f, 0.99f, 1.0f);
    colors[ImGuiCol_TableBorderStrong] = ImVec4(0.80f, 0.83f, 0.89f, 1.0f);
    colors[ImGuiCol_TableBorderLight] = ImVec4(0.88f, 0.90f, 0.94f, 1.0f);
    colors[ImGuiCol_TableRowBg] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    colors[ImGuiCol_TableRowBgAlt] = ImVec4(0.975f, 0.982f, 0.995f, 1.0f);
}

void applyFirstFrameStyle() {
    ImGuiStyle& style = ImGui::GetStyle();
    // Disabled widgets are drawn at 36 percent of their usual alpha.
    style.DisabledAlpha = 0.36f;
    // A vertical value of 0.42 places button labels slightly above the centre, where 0.5 would
    // centre them.
    style.ButtonTextAlign = ImVec2(0.5f, 0.42f);
}

void applyInterfaceStyle(float scale) {
    ImGuiStyle& style = ImGui::GetStyle();
    // Resetting to ImGuiStyle() brings back the default line setting, which would undo the
    // software renderer's change from init, so the value is saved first.
    const bool linesUseTexture = style.AntiAliasedLinesUseTex;  // the software renderer's choice
    style = ImGuiStyle();
    applyLightTheme();
    applyFirstFrameStyle();
    // ScaleAllSizes multiplies whatever sizes are current; because the style was reset first,
    // repeated calls do not compound, and scale 1.5 always turns FrameRounding 8 into 12.
    style.ScaleAllSizes(scale);
    style.AntiAliasedLinesUseTex = linesUseTexture;
}
