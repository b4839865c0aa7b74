// Renders a bench frame through the program's real OpenGL back end (under Xvfb) and saves it as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

namespace uitest {

class GlScreen {
public:
    // A window (1920 x 1080 unless asked larger) with an OpenGL 3.0 context and the back end bound to
    // the current interface context. ok() is false when no display or no OpenGL 3.0 is available.
    // Pictures are of the interface's display size, from the window's lower left corner.
    explicit GlScreen(int width = 1920, int height = 1080);
    ~GlScreen();
    GlScreen(const GlScreen&) = delete;
    GlScreen& operator=(const GlScreen&) = delete;

    bool ok() const { return window_ != nullptr; }
    // Draws the last rendered frame and writes its pixels to the file (folders are created).
    bool save(const std::string& path);
    // Draws the last rendered frame and reads it back: R,G,B,A pixels of the display size, top row first.
    std::vector<std::uint32_t> pixels();
    // Uploads the interface's font atlas again (after the bench changed or rebuilt it).
    void refreshFonts();
    // Reads back what the window's framebuffer holds now, in the same form.
    std::vector<std::uint32_t> readBack();

private:
    GLFWwindow* window_ = nullptr;
};

// <build folder>/screenshots/<name>.png
std::string screenshotPath(const std::string& name);

class UiBench;
// Saves the bench's screen in each of the five languages as <name>_<language index>; back in English
// afterwards. False when a picture could not be written.
bool saveInEachLanguage(UiBench& bench, GlScreen& screen, const std::string& name);

// Writes R,G,B,A pixels, top row first, as PNG (folders are created).
bool savePixels(const std::string& path, const std::vector<std::uint32_t>& pixels, int width = 1920, int height = 1080);

}  // namespace uitest
