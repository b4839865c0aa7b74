#include "ui/studio/program_chooser.h"

void requestProgramFile() {}

std::optional<std::string> takeChosenProgramFile() { return std::nullopt; }
