/*
 * Decodes the embedded PNG to four-channel RGBA and gives it to GLFW as the window's single icon.
 */
#include "app/app_icon_gui.h"

#include <GLFW/glfw3.h>
#include <stb_image.h>

#include <cstddef>

extern const unsigned char kAppIconPng[];
extern const std::size_t kAppIconPngSize;

void setApplicationIcon(GLFWwindow* window) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(kAppIconPng, static_cast<int>(kAppIconPngSize), &width,
                                                  &height, &channels, 4);
    if (pixels == nullptr) return;
    GLFWimage image{width, height, pixels};
    glfwSetWindowIcon(window, 1, &image);
    // Freeing right after the call works because GLFW copies the image data before
    // glfwSetWindowIcon returns.
    stbi_image_free(pixels);
}
