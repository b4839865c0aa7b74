// The program's one client, as the application defines it; the screens under test reach it by name.
#include "app/application_controller.h"

CncController controller;
