// The question asked before a save replaces a file that already exists.
#pragma once

#include <imgui.h>

#include <string>

enum class OverwriteAnswer { Pending, Keep, Replace };

// Opens the question; call it in the frame the save was chosen, at the level drawOverwriteQuestion runs.
// Returns the popup's id.
ImGuiID openOverwriteQuestion();
// Whether the question is showing at the current popup level.
bool overwriteQuestionOpen();
// Draws the modal question naming the file; Keep or Replace in the frame the user answers.
OverwriteAnswer drawOverwriteQuestion(const std::string& path);
