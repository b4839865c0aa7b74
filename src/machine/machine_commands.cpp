// The command lines that the machine operations send.
#include "machine/machine_commands.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

// Relative jog (G91): each delta moves from where the machine stands, and a zero delta leaves its
// axis out, so (0, 2.5, 0, 500) gives "$J=G91 Y2.5 F500\n".
std::string buildJogCommand(float dx, float dy, float dz, std::int32_t feed) {
    std::ostringstream command;
    command << "$J=G91";
    if (dx != 0) command << " X" << dx;
    if (dy != 0) command << " Y" << dy;
    if (dz != 0) command << " Z" << dz;
    command << " F" << feed << "\n";
    return command.str();
}

std::string buildWorkZeroCommand(const std::string& axes) {
    // L20 makes the current position the given value in the active work system (P0). Any other
    // text goes in front of the "0", so "Z" gives "G10 P0 L20 Z0\n".
    if (axes == "ALL") return "G10 P0 L20 X0 Y0 Z0\n";
    if (axes == "XY") return "G10 P0 L20 X0 Y0\n";
    return "G10 P0 L20 " + axes + "0\n";
}

// A power of -5 becomes "M4 S0\n" and 1500 becomes "M4 S1000\n".
std::string buildLaserCommand(int power) { return "M4 S" + std::to_string(std::clamp(power, 0, 1000)) + "\n"; }

// The value printed with `format` ("%f" or "%.3f"); large enough for every float.
static std::string formatNumber(const char* format, float value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, static_cast<double>(value));
    return text;
}

std::vector<std::string> buildFrameCommands(float minX, float maxX, float minY, float maxY) {
    auto rapid = [](float x, float y) { return "G0 X" + formatNumber("%f", x) + " Y" + formatNumber("%f", y) + "\n"; };
    // The leading G90 makes the rapids absolute, and the fifth rapid returns to the first corner
    // to close the rectangle.
    return {"G90\n", rapid(minX, minY), rapid(maxX, minY), rapid(maxX, maxY), rapid(minX, maxY), rapid(minX, minY)};
}

std::string buildProbeCommands(float plateThickness, float maxTravel) {
    // G21 puts the distances in millimetres. The seek runs down at most maxTravel at F100, backs
    // off 1 mm and probes again at F10 over at most 2 mm. Work Z is then set at the contact to the
    // plate thickness, the tool lifts 5 mm and G90 restores absolute moves.
    return "G21\n"
           "G91\n"
           "G38.2 Z-" + formatNumber("%.3f", maxTravel) + " F100\n"
           "G0 Z1\n"
           "G38.2 Z-2 F10\n"
           "G10 P0 L20 Z" + formatNumber("%.3f", plateThickness) + "\n"
           "G0 Z5\n"
           "G90\n";
}
