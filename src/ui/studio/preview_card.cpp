// The toolpath preview card: the 3D view with its toolbar and overlay, following the loaded program,
// the tool position and the job's progress, its cuts coloured by tool on request with a legend, the height
// map and probing buttons; a placeholder while no view can be drawn.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "app/application_controller.h"
#include "app/frame_activity_gui.h"
#include "app/i18n.h"
#include "app/ui_preferences.h"
#include "grbl/program_document.h"
#include "grbl/program_tools.h"
#include "preview/overlay_text.h"
#include "preview/tool_palette.h"
#include "preview/toolpath_scene.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_rules.h"
#include "ui/widget_kit.h"

namespace {

constexpr float kPlaceholderGrey = 0.47f;

struct ViewRect {
    ImVec2 min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

ImU32 colour(float r, float g, float b, float a = 1.0f) { return ImGui::GetColorU32(ImVec4(r, g, b, a)); }

void centredText(const ViewRect& rect, const char* text, float alpha) {
    const ImVec2 size = ImGui::CalcTextSize(text);
    const ImVec2 at(rect.min.x + (rect.width() - size.x) * 0.5f, rect.min.y + (rect.height() - size.y) * 0.5f);
    ImGui::GetWindowDrawList()->AddText(at, colour(kPlaceholderGrey, kPlaceholderGrey, kPlaceholderGrey, alpha), text);
}

void drawPlaceholder(const ViewRect& rect, const ImVec2& avail) {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(rect.min, rect.max, colour(1, 1, 1), S(6.0f));
    drawList->AddRect(rect.min, rect.max, colour(0.784f, 0.784f, 0.784f), S(6.0f), 0, S(1.0f));
    centredText(rect, tr("label.no_toolpath"), 0.78f);
    ImGui::Dummy(avail);
}

void drawToolbar(const ViewRect& rect, preview::ToolpathScene& scene) {
    ImGui::SetNextWindowPos(ImVec2(rect.max.x - S(72.0f), rect.min.y));
    ImGui::SetNextWindowSize(S(72.0f, 104.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, S(8.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, S(8.0f, 8.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##ToolpathViewToolbar", nullptr, flags)) {
        preview::ToolpathView& view = scene.view;
        if (toolbarIconButton(IconId::ViewTop, tr("toolpath.view_top"), false, "top")) view.showTop();
        ImGui::SameLine();
        if (toolbarIconButton(IconId::ViewIso, tr("toolpath.view_isometric"), false, "iso")) view.showIsometric();
        if (toolbarIconButton(IconId::ViewFront, tr("toolpath.view_front"), false, "front")) view.showFront();
        ImGui::SameLine();
        if (toolbarIconButton(IconId::ViewLeft, tr("toolpath.view_left"), false, "left")) view.showLeft();
        const bool perspective = view.camera.perspective;
        if (toolbarIconButton(IconId::ViewPersp, tr("toolpath.view_perspective"), perspective, "persp")) {
            view.setPerspective(!perspective);
        }
        ImGui::SameLine();
        if (toolbarIconButton(IconId::ViewFit, tr("toolpath.view_fit"), false, "fit")) view.fitTo(&scene.gcodeDrawer);
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
}

// The overlay's texts; returns where the lines at its top left end.
float drawOverlay(const ViewRect& rect, const preview::ToolpathScene* scene) {
    static preview::FrameRateCounter frameRate;
    frameRate.frame(ImGui::GetTime());
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImU32 black = colour(0, 0, 0);
    const float lineStep = ImGui::GetFontSize();
    const float margin = S(10.0f);
    const float bottom = rect.max.y - S(8.0f);

    const preview::ExtentLines extents = preview::extentLines(scene ? &scene->toolpath : nullptr);
    const std::string* left[] = {&extents.x, &extents.y, &extents.z, &extents.sizes};
    for (int i = 0; i < 4; ++i) {
        drawList->AddText(ImVec2(rect.min.x + margin, bottom - float(4 - i) * lineStep), black, left[i]->c_str());
    }
    const ImVec2 extentsAt(rect.min.x + margin, bottom - 4.0f * lineStep);
    recordText("StudioPreviewExtents", left[0]->c_str(), extentsAt,
               ImVec2(extentsAt.x + ImGui::CalcTextSize(left[0]->c_str()).x, bottom));

    char rxText[96], verticesText[96], fpsText[32];
    // The controller's own receive buffer: the size its "[OPT:" line reported (grblHAL 1024, FluidNC 256),
    // else GRBL's 128 bytes.
    const FirmwareInfo firmware = controller.getFirmwareInfo();
    const int receiveBuffer = firmware.receiveBufferBytes > 0 ? firmware.receiveBufferBytes : RX_BUFFER_SIZE;
    std::snprintf(rxText, sizeof rxText, tr("label.rx_buffer"), controller.getRxBytesInFlight(), receiveBuffer);
    std::snprintf(verticesText, sizeof verticesText, "%s: %d", tr("toolpath.vertices"),
                  scene ? scene->view.vertexCount : 0);
    std::snprintf(fpsText, sizeof fpsText, "FPS: %d", frameRate.value());
    std::string clock =
        preview::clockText(controller.getElapsedSeconds()) + " / " + preview::clockText(controller.remainingSeconds());
    // The estimate leaves the operator's time out: the changes it does not count are named after it.
    if (const std::size_t changes = programToolChangeCount(); changes > 0) {
        clock += " " + formatMessage("tool_change.estimate", std::to_string(changes));
    }
    const char* right[] = {clock.c_str(), rxText, verticesText, fpsText};
    for (int i = 0; i < 4; ++i) {
        const float width = ImGui::CalcTextSize(right[i]).x;
        drawList->AddText(ImVec2(rect.max.x - margin - width, bottom - float(4 - i) * lineStep), black, right[i]);
    }
    recordItem("StudioPreviewClock", ItemKind::Other, clock.c_str());
    const ImVec2 rxAt(rect.max.x - margin - ImGui::CalcTextSize(rxText).x, bottom - 3.0f * lineStep);
    recordText("StudioPreviewRxBuffer", rxText, rxAt, ImVec2(rect.max.x - margin, bottom - 2.0f * lineStep));

    // A controller that does not respond: since when, and its last state and feed greyed.
    const StatusReport status = controller.statusSnapshot();
    const std::optional<std::time_t> silentSince = controller.notRespondingSince();
    const ImU32 stateColour = silentSince ? ImGui::GetColorU32(ImGuiCol_TextDisabled) : black;
    const std::string state = stateLabelOf(status.stateText);
    float top = rect.min.y + S(6.0f);
    if (silentSince) {
        const std::string silent = notRespondingLabel(*silentSince);
        drawList->AddText(ImVec2(rect.min.x + margin, top), ImGui::GetColorU32(AccentRed), silent.c_str());
        recordItem("StudioPreviewNotResponding", ItemKind::Other, silent.c_str());
        top += lineStep;
    }
    if (!state.empty()) {
        drawList->AddText(ImVec2(rect.min.x + margin, top), stateColour, state.c_str());
        top += lineStep;
    }
    char feedText[64];
    std::snprintf(feedText, sizeof feedText, "F: %d  S: %d", status.feedRate, status.spindleSpeed);
    drawList->AddText(ImVec2(rect.min.x + margin, top), stateColour, feedText);
    return top + lineStep;
}

// The comment the program gives the tool, or empty.
std::string toolComment(int tool) {
    for (const ProgramTool& listed : programToolList()) {
        if (listed.tool == tool && !listed.comment.empty()) return listed.comment;
    }
    return {};
}

// One legend row: the tool's colour, its T number and as much of its comment as fits.
void legendRow(int tool, std::size_t slot) {
    const float side = ImGui::GetFontSize() * 0.8f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float inset = (ImGui::GetTextLineHeight() - side) * 0.5f;
    const preview::Rgb c = preview::toolPaletteColour(slot);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, at.y + inset), ImVec2(at.x + side, at.y + inset + side),
                                              colour(c.r, c.g, c.b));
    ImGui::Dummy(ImVec2(side, ImGui::GetTextLineHeight()));
    ImGui::SameLine();
    std::string text = "T" + std::to_string(tool);
    const std::string comment = toolComment(tool);
    if (!comment.empty()) text += " \xC2\xB7 " + comment;
    const std::string shown = fittedText(text, S(260.0f));
    ImGui::TextUnformatted(shown.c_str());
    if (itemRecord().enabled) {
        recordItem(("StudioToolLegend" + std::to_string(slot)).c_str(), ItemKind::Other, shown.c_str());
    }
    if (shown != text && lastItemHovered()) showTooltip(text.c_str());
}

// The colour-by-tool switch and, while it is on, the legend of the tools drawn, as many rows as the view has
// room for above its bottom lines.
void drawToolColours(const ViewRect& rect, preview::ToolpathScene& scene) {
    // In a short view the switch would cover the extents lines at the bottom: it waits for more room.
    const float extentsTop = rect.max.y - S(8.0f) - 4.0f * ImGui::GetFontSize();
    if (ImGui::GetCursorScreenPos().y + ImGui::GetFrameHeight() > extentsTop) return;
    bool on = uiPreferences().colourByTool;
    if (feedbackCheckbox("toolpath.colour_by_tool", "studio_colour_by_tool", &on)) {
        uiPreferences().colourByTool = on;
        saveUiPreferences();
        scene.gcodeDrawer.setColourByTool(on);
    }
    const std::vector<int16_t>& tools = scene.gcodeDrawer.toolsInPaletteOrder();
    if (on && !tools.empty()) {
        const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
        const float room = rect.max.y - S(8.0f) - 5.0f * ImGui::GetFontSize() - ImGui::GetCursorScreenPos().y;
        const std::size_t fit = room > rowHeight ? std::size_t(room / rowHeight) : 0;
        const std::size_t rows = tools.size() <= fit ? tools.size() : (fit > 0 ? fit - 1 : 0);
        for (std::size_t i = 0; i < rows; ++i) legendRow(tools[i], i);
        if (rows < tools.size()) ImGui::TextDisabled("+%zu", tools.size() - rows);
    }
}

// The view's top left under the state and feed lines: the height map and probing buttons, then the colour-by-tool
// switch when a program is drawn. A window of its own, so the view's mouse handling does not take their clicks.
void drawViewCorner(const ViewRect& rect, float top, preview::ToolpathScene* drawnScene) {
    ImGui::SetNextWindowPos(ImVec2(rect.min.x + S(4.0f), top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, S(6.0f, 2.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin("##ToolpathViewCorner", nullptr, flags)) {
        drawHeightMapButton();
        ImGui::SameLine();
        drawProbingButton();
        if (drawnScene) drawToolColours(rect, *drawnScene);
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

}  // namespace

void drawPreviewCard(float height) {
    beginCard("StudioToolpathPreview", tr("panel.toolpath_preview"), ImVec2(0.0f, height));
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    preview::ToolpathScene* scene = preview::toolpathScene();
    if (scene) {
        scene->gcodeDrawer.setColourByTool(uiPreferences().colourByTool);
        preview::followClient(*scene, controller);
    }
    const bool loaded = !currentProgramPath.empty();

    ViewRect rect;
    rect.min = ImGui::GetCursorScreenPos();
    rect.max = ImVec2(rect.min.x + avail.x, rect.min.y + avail.y);
    const bool drawn = scene && avail.x > 8 && avail.y > 8 && scene->view.render(avail.x, avail.y);
    // The reduced detail of a moving view stays only until the view rests: the frame that draws the full one must come.
    if (drawn && scene->view.coarseShown()) requestAnimationFrames();
    if (drawn) {
        rect.min = ImGui::GetItemRectMin();
        rect.max = ImGui::GetItemRectMax();
        if (!loaded) {
            ImGui::GetWindowDrawList()->AddRectFilled(rect.min, rect.max, colour(1, 1, 1));
            centredText(rect, tr("label.no_toolpath"), 0.82f);
        }
    } else {
        drawPlaceholder(rect, avail);
    }
    float cornerTop = rect.min.y + S(6.0f) + 2.0f * ImGui::GetFontSize();
    preview::ToolpathScene* drawnScene = nullptr;
    if (loaded) {
        if (scene && rect.width() >= 60 && rect.height() >= 60) drawToolbar(rect, *scene);
        if (avail.x > 60 && avail.y > 60) {
            cornerTop = drawOverlay(rect, scene);
            if (scene && drawn) drawnScene = scene;
        }
    }
    if (rect.width() >= 60 && rect.height() >= 60) drawViewCorner(rect, cornerTop, drawnScene);
    endCard();
}
