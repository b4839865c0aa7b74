#include "gl_screen.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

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

bool GlScreen::save(const std::string& path) {
    if (window_ == nullptr || ImGui::GetDrawData() == nullptr) return false;
    const int width = 1920, height = 1080;
    glViewport(0, 0, width, height);
    glClearColor(0.965f, 0.97f, 0.98f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

std::string screenshotPath(const std::string& name) {
    return std::string(BROVANE_BINARY_DIR) + "/screenshots/" + name + ".png";
}

}  // namespace uitest
