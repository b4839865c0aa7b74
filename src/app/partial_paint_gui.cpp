#include "app/partial_paint_gui.h"

#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "preview/gl_api_gui.h"

namespace {

unsigned long long listHash(const ImDrawList& list, int order, bool redrawn) {
    unsigned long long hash = 1469598103934665603ULL;
    const auto mix = [&hash](const void* bytes, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ULL;
    };
    mix(&order, sizeof order);
    mix(&redrawn, sizeof redrawn);
    mix(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    mix(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& command : list.CmdBuffer) {
        mix(&command.ClipRect, sizeof command.ClipRect);
        mix(&command.TextureId, sizeof command.TextureId);
        mix(&command.ElemCount, sizeof command.ElemCount);
        mix(&command.IdxOffset, sizeof command.IdxOffset);
        mix(&command.VtxOffset, sizeof command.VtxOffset);
    }
    return hash;
}

// Each window's drawing, named by its window (a name seen again gets a count, so it stays unique).
std::vector<DrawnWindow> drawnWindows(const ImDrawData& data, ImTextureID redrawnTexture, unsigned long long salt) {
    std::vector<DrawnWindow> windows;
    std::map<std::string, int> seen;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        DrawnWindow window;
        window.name = list._OwnerName != nullptr ? list._OwnerName : "";
        const int before = seen[window.name]++;
        if (before > 0) window.name += "#" + std::to_string(before);
        bool redrawn = false;
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback != nullptr) continue;
            window.rect.add(PaintRect{command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w});
            redrawn = redrawn || (redrawnTexture != nullptr && command.TextureId == redrawnTexture);
        }
        window.hash = listHash(list, i, redrawn) ^ (redrawn ? salt : 0);
        windows.push_back(std::move(window));
    }
    return windows;
}

bool ensurePicture(PartialPaint& paint, int width, int height) {
    if (paint.framebuffer != 0 && paint.width == width && paint.height == height) return true;
    const preview::GlApi* gl = preview::glApi();
    if (gl == nullptr) return false;
    releasePartialPaint(paint);
    glGenTextures(1, &paint.colour);
    glBindTexture(GL_TEXTURE_2D, paint.colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl->genFramebuffers(1, &paint.framebuffer);
    gl->bindFramebuffer(GL_FRAMEBUFFER, paint.framebuffer);
    gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, paint.colour, 0);
    const bool complete = gl->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl->bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releasePartialPaint(paint);
        return false;
    }
    paint.width = width;
    paint.height = height;
    return true;
}

// Limits every command to the damage (in interface coordinates); commands outside it are skipped.
void clipToDamage(ImDrawData& data, const PaintRect& damage) {
    for (int i = 0; i < data.CmdListsCount; ++i) {
        for (ImDrawCmd& command : data.CmdLists[i]->CmdBuffer) {
            if (command.UserCallback != nullptr) continue;
            ImVec4& clip = command.ClipRect;
            clip = ImVec4(std::max(clip.x, damage.x0), std::max(clip.y, damage.y0), std::min(clip.z, damage.x1),
                          std::min(clip.w, damage.y1));
            if (clip.z <= clip.x || clip.w <= clip.y) clip = ImVec4(0, 0, 0, 0);
        }
    }
}

}  // namespace

bool paintChanged(PartialPaint& paint, ImDrawData* data, const float clearColour[4], bool everything,
                  ImTextureID redrawnTexture) {
    const int width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    if (width <= 0 || height <= 0) return false;
    const bool fresh = paint.framebuffer == 0 || paint.width != width || paint.height != height;
    if (!ensurePicture(paint, width, height)) return false;

    static unsigned long long salt = 0;
    PaintRect damage = paint.damage.update(drawnWindows(*data, redrawnTexture, ++salt));
    const PaintRect whole{data->DisplayPos.x, data->DisplayPos.y, data->DisplayPos.x + data->DisplaySize.x,
                          data->DisplayPos.y + data->DisplaySize.y};
    if (everything || fresh) damage = whole;
    // Whole pixels, inside the window.
    damage = PaintRect{std::max(whole.x0, std::floor(damage.x0)), std::max(whole.y0, std::floor(damage.y0)),
                       std::min(whole.x1, std::ceil(damage.x1)), std::min(whole.y1, std::ceil(damage.y1))};

    const preview::GlApi& gl = *preview::glApi();
    const ImVec2 scale = data->FramebufferScale;
    const int x0 = static_cast<int>((damage.x0 - whole.x0) * scale.x), x1 = static_cast<int>((damage.x1 - whole.x0) * scale.x);
    const int y0 = static_cast<int>((damage.y0 - whole.y0) * scale.y), y1 = static_cast<int>((damage.y1 - whole.y0) * scale.y);
    paint.lastPainted = damage.empty() ? PaintRect{} : PaintRect{float(x0), float(y0), float(x1), float(y1)};
    gl.bindFramebuffer(GL_FRAMEBUFFER, paint.framebuffer);
    if (!damage.empty()) {
        glViewport(0, 0, width, height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, height - y1, x1 - x0, y1 - y0);
        glClearColor(clearColour[0] * clearColour[3], clearColour[1] * clearColour[3], clearColour[2] * clearColour[3],
                     clearColour[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        clipToDamage(*data, damage);
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, paint.framebuffer);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void releasePartialPaint(PartialPaint& paint) {
    const preview::GlApi* gl = preview::glApi();
    if (gl != nullptr && paint.framebuffer != 0) gl->deleteFramebuffers(1, &paint.framebuffer);
    if (paint.colour != 0) glDeleteTextures(1, &paint.colour);
    paint.framebuffer = paint.colour = 0;
    paint.width = paint.height = 0;
    paint.damage = PaintDamage();
}
