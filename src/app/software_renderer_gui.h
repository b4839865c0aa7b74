// Software renderer mode: the window without a graphics API, and the interface painted on the processor
// into the frame's pixel buffer and copied to the window.
#pragma once

#include <cstdint>

#include "app/software_raster.h"

struct GLFWwindow;
struct ImDrawData;
struct RenderContext;

inline constexpr const char* kSoftwareWindowTitle = "Brovane Control (Software Renderer Mode)";
// The window for software mode, titled kSoftwareWindowTitle; null when it cannot be made.
GLFWwindow* createSoftwareWindow(int width, int height, bool maximise);

// Makes a copy of the font atlas as 8-bit alpha (building the atlas) and registers it as the atlas's texture.
void initSoftwareRenderer();
// Copies the rebuilt font atlas again (a new interface scale).
void refreshSoftwareFontTexture();
// Releases the texture and the window copy, and clears the atlas's texture.
void shutdownSoftwareRenderer();

// Rasterises the draw data over the pixels, which already hold the background.
void paintSoftware(const ImDrawData& drawData, std::uint32_t* pixels, int width, int height,
                   const SoftwareOptions& options);

// One software frame: the context's pixels sized and cleared, the finished frame painted, and the
// result copied to the window.
void presentSoftwareFrame(RenderContext& context, int width, int height);
