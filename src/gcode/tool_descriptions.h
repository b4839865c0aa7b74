// The tool descriptions CAM programs put in comment lines, by tool number: "(T2 D=0.8 CR=0. - drill)",
// FreeCAD's "(ToolController T1 D3 Spot Drill)" and "(TC: 3-16_Endmill)" before its change, and
// pcb2gcode's "(MSG, Change tool bit to drill size 0.32mm)" after its T word.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Every such comment line's text without the parentheses; the first description of a tool wins.
// Lines that are not comments are read only for a T word.
std::map<int, std::string> toolDescriptionsIn(std::string_view text);
