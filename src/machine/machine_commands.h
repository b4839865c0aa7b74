// The command lines that the machine operations send: jog, work zero, laser test, frame and Z probe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "$J=G91" with the X, Y and Z words of the axes that move (6 significant digits), " F" feed, "\n".
std::string buildJogCommand(float dx, float dy, float dz, std::int32_t feed);

// "G10 P0 L20 X0 Y0 Z0\n" for "ALL", "G10 P0 L20 X0 Y0\n" for "XY", else "G10 P0 L20 " + axes + "0\n".
std::string buildWorkZeroCommand(const std::string& axes);

// "M4 S" + power clamped to 0..1000 + "\n".
std::string buildLaserCommand(int power);

// The six lines that trace the rectangle counter-clockwise from its lower-left corner, in G90 rapids.
std::vector<std::string> buildFrameCommands(float minX, float maxX, float minY, float maxY);

// The eight probe lines as one text: seek, back off, slow probe, set Z to the plate thickness, retract.
std::string buildProbeCommands(float plateThickness, float maxTravel);
