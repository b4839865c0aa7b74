#include "app/render_context_gui.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "app/bottom_inset.h"
#include "app/draw_hash_gui.h"
#include "app/interface_scale_gui.h"
#include "app/main_layout_gui.h"
#include "app/software_renderer_gui.h"
#include "app/ui_globals.h"
#include "app/window_copy_gui.h"
#include "preview/toolpath_scene.h"

namespace {

void updateBottomInset(GLFWwindow* window) {
    int windowX = 0, windowY = 0, width = 0, height = 0;
    glfwGetWindowPos(window, &windowX, &windowY);
    glfwGetWindowSize(window, &width, &height);
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorWorkarea(monitor, &workX, &workY, &workWidth, &workHeight);
    }
    bottomInset = workHeight > 0 ? computeBottomInset(windowY, height, workY, workHeight) : 8.0f;
}

void repaintFromCallback(GLFWwindow* window) {
    auto* context = static_cast<RenderContext*>(glfwGetWindowUserPointer(window));
    if (context == nullptr) return;
    context->forcePaint = true;
    if (!context->rendering) renderFrame(*context);
}

// Everything that decides the picture: the size, and each window's drawing.
unsigned long long drawDataHash(const ImDrawData* data, int width, int height) {
    unsigned long long hash = hashBytes(kDrawHashStart, &width, sizeof width);
    hash = hashBytes(hash, &height, sizeof height);
    for (int i = 0; i < data->CmdListsCount; ++i) hash = hashDrawList(hash, *data->CmdLists[i]);
    return hash;
}

void onRefresh(GLFWwindow* window) { repaintFromCallback(window); }

void onFramebufferSize(GLFWwindow* window, int, int) { repaintFromCallback(window); }

// Moved to a monitor of another content scale (or the desktop's scale changed): re-laid at once.
void onContentScale(GLFWwindow* window, float, float) { repaintFromCallback(window); }

}  // namespace

RedrawnTexture redrawnViewPicture(preview::ToolpathView& view) {
    RedrawnTexture redrawn;
    redrawn.texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(view.colourTexture));
    const preview::PictureDamage damage = view.takeDamage();
    redrawn.all = damage.all || view.targetWidth <= 0 || view.targetHeight <= 0;
    if (redrawn.all) return redrawn;
    // Texture coordinates: the picture's pixels over its size (rows from the bottom in both).
    const float w = float(view.targetWidth), h = float(view.targetHeight);
    for (const PaintRect& r : damage.parts.rects()) redrawn.parts.push_back(PaintRect{r.x0 / w, r.y0 / h, r.x1 / w, r.y1 / h});
    return redrawn;
}

void renderFrame(RenderContext& context) {
    if (context.rendering) return;
    context.rendering = true;
    if (!context.softwareMode) glfwMakeContextCurrent(context.window);
    followInterfaceScale(context.window, context.softwareMode);
    if (!context.softwareMode) ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();

    updateBottomInset(context.window);
    MainLayout();
    ImGui::Render();

    int width = 0, height = 0;
    glfwGetFramebufferSize(context.window, &width, &height);
    // A minimised window keeps its size under X11, but nothing of it is seen.
    if (glfwGetWindowAttrib(context.window, GLFW_ICONIFIED)) width = height = 0;
    // An unchanged picture is not painted again: on the processor painting is what costs.
    // The 3D view draws into a texture of its own: a new picture there changes no draw data.
    preview::ToolpathScene* scene = preview::toolpathScene();
    const unsigned long long pictureVersion = scene != nullptr ? scene->view.pictureVersion : 0;
    const bool pictureChanged = pictureVersion != context.lastPictureVersion;
    const unsigned long long hash = drawDataHash(ImGui::GetDrawData(), width, height);
    const bool everything = context.forcePaint;
    const bool unchanged = !everything && hash == context.lastFrameHash && !pictureChanged;
    context.forcePaint = false;
    context.lastFrameHash = hash;
    context.lastPictureVersion = pictureVersion;
    if (width > 0 && height > 0 && !unchanged && context.softwareMode) {
        presentSoftwareFrame(context, width, height);
    } else if (width > 0 && height > 0 && !unchanged) {
        const RedrawnTexture viewPicture = pictureChanged && scene != nullptr ? redrawnViewPicture(scene->view) : RedrawnTexture();
        const float* c = context.clearColor;
        if (context.windowCopy == nullptr) context.windowCopy = std::make_shared<WindowCopy>(context.window);
        const bool copyParts = context.windowCopy->usable();
        context.partialPaint.intoWindow = copyParts;
        if (paintChanged(context.partialPaint, ImGui::GetDrawData(), c, everything, viewPicture,
                         copyParts && context.windowHoldsLastPaint)) {
            // Parts are copied at the size they were painted at; while the window changes size the whole
            // buffer is swapped instead, and the frame after it is painted whole.
            const bool copied = copyParts && context.windowCopy->present(context.partialPaint.copiedToWindow,
                                                                         context.partialPaint.width, context.partialPaint.height);
            if (!copied) glfwSwapBuffers(context.window);
            context.windowHoldsLastPaint = copied;
        } else {
            glViewport(0, 0, width, height);
            glClearColor(c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(context.window);
            context.windowHoldsLastPaint = false;
        }
    }
    context.rendering = false;
}

void installRenderCallbacks(RenderContext& context) {
    glfwSetWindowUserPointer(context.window, &context);
    glfwSetWindowRefreshCallback(context.window, onRefresh);
    glfwSetFramebufferSizeCallback(context.window, onFramebufferSize);
    glfwSetWindowContentScaleCallback(context.window, onContentScale);
}
