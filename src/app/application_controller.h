// The program's one GRBL client, defined by the application (tests construct their own).
#pragma once

#include "grbl/cnc_controller.h"

extern CncController controller;
