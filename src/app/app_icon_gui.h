// The application icon, compiled into the program, for the window and the task bar.
#pragma once

struct GLFWwindow;

void setApplicationIcon(GLFWwindow* window);
