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

GlScreen::GlScreen() {
    if (!glfwInit()) return;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    window_ = glfwCreateWindow(1920, 1080, "Brovane Control test", nullptr, nullptr);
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

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

}  // namespace

std::vector<std::uint32_t> GlScreen::pixels() {
    if (window_ == nullptr || ImGui::GetDrawData() == nullptr) return {};
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.965f, 0.97f, 0.98f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return readBack();
}

std::vector<std::uint32_t> GlScreen::readBack() {
    if (window_ == nullptr) return {};
    glFinish();
    std::vector<std::uint32_t> bottomUp(static_cast<std::size_t>(kWidth) * kHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint32_t> topDown(bottomUp.size());
    for (int y = 0; y < kHeight; ++y) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(kHeight - 1 - y) * kWidth, kWidth,
                    topDown.begin() + static_cast<std::ptrdiff_t>(y) * kWidth);
    }
    return topDown;
}

bool GlScreen::save(const std::string& path) {
    const std::vector<std::uint32_t> picture = pixels();
    return !picture.empty() && savePixels(path, picture);
}

bool savePixels(const std::string& path, const std::vector<std::uint32_t>& pixels) {
    if (pixels.size() != static_cast<std::size_t>(kWidth) * kHeight) return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    stbi_flip_vertically_on_write(0);
    return stbi_write_png(path.c_str(), kWidth, kHeight, 4, pixels.data(), kWidth * 4) != 0;
}

std::string screenshotPath(const std::string& name) {
    return std::string(BROVANE_BINARY_DIR) + "/screenshots/" + name + ".png";
}

bool saveInEachLanguage(UiBench& bench, GlScreen& screen, const std::string& name) {
    bool saved = true;
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        bench.frames(3);
        saved = screen.save(screenshotPath(name + "_" + std::to_string(i))) && saved;
    }
    setLanguage(1);
    bench.frames(2);
    return saved;
}

}  // namespace uitest
