/*
 * Paints the interface's draw lists on the processor and hands the finished pixels to an X11
 * presenter. A copy of the font atlas's alpha bytes lives in file-scope storage, and the address
 * of `fontTexture` is registered as the atlas's texture ID; paintSoftware compares each command's
 * texture against that address to decide whether to sample it. initSoftwareRenderer must run
 * before any frame is painted, refreshSoftwareFontTexture after each atlas rebuild, and
 * shutdownSoftwareRenderer puts back the atlas ID and line setting that init changed.
 * presentSoftwareFrame clears, paints, and creates the presenter on its first call.
 */
#include "app/software_renderer_gui.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/render_context_gui.h"
#include "app/x11_presenter_gui.h"

// The index and vertex buffers are handed over by reinterpretation with no copy, so any layout
// mismatch fails the build instead of misreading memory.
static_assert(sizeof(ImDrawIdx) == sizeof(std::uint16_t), "the rasteriser takes 16-bit indices");
static_assert(sizeof(ImDrawVert) == sizeof(RasterVertex) && offsetof(ImDrawVert, pos) == offsetof(RasterVertex, x) &&
                  offsetof(ImDrawVert, uv) == offsetof(RasterVertex, u) &&
                  offsetof(ImDrawVert, col) == offsetof(RasterVertex, color),
              "the rasteriser reads the interface's vertices as they are");

namespace {

// `fontTexture` points into this vector, so it must be rebuilt whenever the vector is reassigned.
std::vector<std::uint8_t> texturePixels;
SoftwareTexture fontTexture;
std::unique_ptr<X11Presenter> presenter;
bool linesUsedTexture = true;

std::uint32_t packColor(const float (&color)[4]) {
    std::uint32_t packed = 0;
    for (int c = 0; c < 4; ++c) {
        // Channel c lands in byte c, so red is the lowest byte, as in 0xAABBGGRR; 0.5 gives 127.5
        // + 0.5, truncated to 128 (0x80).
        packed |= static_cast<std::uint32_t>(std::clamp(color[c], 0.0f, 1.0f) * 255.0f + 0.5f) << (8 * c);
    }
    return packed;
}

// The clip rectangle as the pixel box an OpenGL scissor test with the same rectangle would keep.
ClipBox scissorOf(const ImVec4& rect, int height) {
    // Widths and heights are truncated as differences, not per endpoint: height 600 and rect
    // (10.5, 20.7, 110.2, 80.9) give x 10, width 99, bottom 519, rows 60, so the box is {10, 21,
    // 109, 81}.
    const int x = static_cast<int>(rect.x), width = static_cast<int>(rect.z - rect.x);
    const int bottom = static_cast<int>(static_cast<float>(height) - rect.w), rows = static_cast<int>(rect.w - rect.y);
    return ClipBox{x, height - (bottom + rows), x + width, height - bottom};
}

}  // namespace

GLFWwindow* createSoftwareWindow(int width, int height, bool maximise) {
    // Resetting the hints first keeps settings from an earlier window out of this one; with no
    // client API, GLFW makes no OpenGL context.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_MAXIMIZED, maximise ? GLFW_TRUE : GLFW_FALSE);
    return glfwCreateWindow(width, height, kSoftwareWindowTitle, nullptr, nullptr);
}

void refreshSoftwareFontTexture() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    // One byte per texel, width x height bytes.
    texturePixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
    fontTexture = SoftwareTexture{texturePixels.data(), width, height};
    // The ID is the address of a file-scope object, so it stays the same across refreshes.
    atlas.SetTexID(static_cast<ImTextureID>(&fontTexture));
}

void initSoftwareRenderer() {
    refreshSoftwareFontTexture();
    // The atlas's baked thin lines are shaded by bilinear filtering, which nearest sampling does not do;
    // thin lines are drawn as triangles with faded edges instead.
    linesUsedTexture = ImGui::GetStyle().AntiAliasedLinesUseTex;
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
}

void shutdownSoftwareRenderer() {
    presenter.reset();
    ImGui::GetIO().Fonts->SetTexID(nullptr);
    ImGui::GetStyle().AntiAliasedLinesUseTex = linesUsedTexture;
    fontTexture = SoftwareTexture{};
    // Swapping with an empty vector also releases the capacity, which clear() would keep.
    std::vector<std::uint8_t>().swap(texturePixels);
}

void paintSoftware(const ImDrawData& drawData, std::uint32_t* pixels, int width, int height,
                   const SoftwareOptions& options) {
    const PixelTarget target{pixels, width, height};
    for (int n = 0; n < drawData.CmdListsCount; ++n) {
        const ImDrawList& list = *drawData.CmdLists[n];
        const auto* vertices = reinterpret_cast<const RasterVertex*>(list.VtxBuffer.Data);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            // Callbacks belong to the OpenGL renderer; the resetting one has nothing to reset here.
            if (command.UserCallback != nullptr) continue;
            if (command.ClipRect.z <= command.ClipRect.x || command.ClipRect.w <= command.ClipRect.y) continue;
            // Any other texture ID is drawn untextured, with every texel counting as opaque.
            const SoftwareTexture* texture = command.TextureId == &fontTexture ? &fontTexture : nullptr;
            drawTriangles(target, scissorOf(command.ClipRect, height), vertices + command.VtxOffset,
                          list.VtxBuffer.Size - static_cast<int>(command.VtxOffset),
                          list.IdxBuffer.Data + command.IdxOffset, static_cast<int>(command.ElemCount), texture, options);
        }
    }
}

void presentSoftwareFrame(RenderContext& context, int width, int height) {
    context.pixels.resize(static_cast<std::size_t>(width) * height);
    // Each frame starts from the clear colour because painting blends over whatever the buffer
    // already holds.
    std::fill(context.pixels.begin(), context.pixels.end(), packColor(context.clearColor));
    paintSoftware(*ImGui::GetDrawData(), context.pixels.data(), width, height, SoftwareOptions{});
    if (presenter == nullptr) presenter = std::make_unique<X11Presenter>(context.window);
    if (!presenter->present(context.pixels.data(), width, height)) {
        // Reported once per process so a failing presenter does not print on every frame.
        static bool reported = false;
        if (!reported) std::fprintf(stderr, "Error: the window's X11 visual is not 24- or 32-bit true colour.\n");
        reported = true;
    }
}
