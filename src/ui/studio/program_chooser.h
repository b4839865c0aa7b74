// The open-file dialog of the file card: asks for a G-code file and hands the choice over once.
#pragma once

#include <optional>
#include <string>

// Opens the file chooser for a G-code program.
void requestProgramFile();
// The chosen path once after the chooser closed ("" when cancelled); nothing while it is open.
std::optional<std::string> takeChosenProgramFile();
