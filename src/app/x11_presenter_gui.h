// Copies a frame of R,G,B,A pixels to an X11 window: through a shared-memory image when the X server
// offers MIT-SHM to this client, else with XPutImage.
#pragma once

#include <cstdint>
#include <memory>

struct GLFWwindow;

class X11Presenter {
public:
    explicit X11Presenter(GLFWwindow* window);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Converts the pixels to the window's B,G,R,X order and puts them at the window's top-left corner.
    // False when the window's visual is not a 24- or 32-bit true-colour one with 8 bits per channel.
    bool present(const std::uint32_t* pixels, int width, int height);
    bool usesSharedMemory() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
