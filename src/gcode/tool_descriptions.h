// The tool descriptions CAM programs put in comment lines, "(T2 D=0.8 CR=0. - drill)", by tool number.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Every comment line that starts with T and a number, its text without the parentheses; the first
// description of a tool wins. Lines that are not comments are passed over at the cost of one look.
std::map<int, std::string> toolDescriptionsIn(std::string_view text);
