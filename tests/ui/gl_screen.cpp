/*
 * Draws the interface's last draw data through the OpenGL 3 back end into a window, reads the
 * framebuffer back top row first, and writes it as PNG. The constructor makes the window, context
 * and back end; if it fails, the window pointer stays null and every method then does nothing or
 * returns empty. pixels() clears, draws and calls readBack(); save() passes that picture to
 * savePixels(). saveInEachLanguage() goes through each language, runs frames, then saves.
 */
#include "gl_screen.h"

#include "app/i18n.h"
#include "ui_bench.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace uitest {

// The back end is set up only once a window exists and its context is current, so the shutdown in
// the destructor is paired with it.
GlScreen::GlScreen(int width, int height) {
    if (!glfwInit()) return;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    window_ = glfwCreateWindow(width, height, "Brovane Control test", nullptr, nullptr);
    if (window_ == nullptr) return;
    glfwMakeContextCurrent(window_);
    ImGui_ImplOpenGL3_Init("#version 130");
    ImGui_ImplOpenGL3_NewFrame();  // makes the font texture
}

GlScreen::~GlScreen() {
    if (window_ != nullptr) {
        ImGui_ImplOpenGL3_Shutdown();
        glfwDestroyWindow(window_);
    }
    glfwTerminate();
}

void GlScreen::refreshFonts() {
    if (window_ == nullptr) return;
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

std::vector<std::uint32_t> GlScreen::pixels() {
    if (window_ == nullptr || ImGui::GetDrawData() == nullptr) return {};
    glViewport(0, 0, static_cast<int>(ImGui::GetIO().DisplaySize.x), static_cast<int>(ImGui::GetIO().DisplaySize.y));
    glClearColor(0.965f, 0.97f, 0.98f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return readBack();
}

std::vector<std::uint32_t> GlScreen::readBack() {
    if (window_ == nullptr) return {};
    const int width = static_cast<int>(ImGui::GetIO().DisplaySize.x), height = static_cast<int>(ImGui::GetIO().DisplaySize.y);
    // Waits until drawing has finished before the pixels are read.
    glFinish();
    std::vector<std::uint32_t> bottomUp(static_cast<std::size_t>(width) * height);
    // Packs rows with no padding, so each row is exactly width pixels in the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint32_t> topDown(bottomUp.size());
    // OpenGL returns the bottom row first; output row y takes row height-1-y, so with a height of
    // 1080 row 0 takes row 1079.
    for (int y = 0; y < height; ++y) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width, width,
                    topDown.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    return topDown;
}

bool GlScreen::save(const std::string& path) {
    const std::vector<std::uint32_t> picture = pixels();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return !picture.empty() && savePixels(path, picture, static_cast<int>(size.x), static_cast<int>(size.y));
}

bool savePixels(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height) {
    // The size must match exactly: the default 1920 x 1080 needs 2,073,600 pixels, or nothing is
    // written.
    if (pixels.size() != static_cast<std::size_t>(width) * height) return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Rows are already top first, so flipping is turned off; the setting is global and holds for
    // later writes.
    stbi_flip_vertically_on_write(0);
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

std::string screenshotPath(const std::string& name) {
    return std::string(BROVANE_BINARY_DIR) + "/screenshots/" + name + ".png";
}

bool saveInEachLanguage(UiBench& bench, GlScreen& screen, const std::string& name) {
    bool saved = true;
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        bench.frames(3);
        // The save is called before the && test, so one failed picture does not stop the languages
        // after it.
        saved = screen.save(screenshotPath(name + "_" + std::to_string(i))) && saved;
    }
    // Returns to language 1 and runs two frames so the screen is drawn in it again.
    setLanguage(1);
    bench.frames(2);
    return saved;
}

}  // namespace uitest
