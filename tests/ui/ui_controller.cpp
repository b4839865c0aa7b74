// The program's one client, as the application defines it; the screens under test reach it by name.
// A quick worker pace keeps the screen tests short.
#include "app/application_controller.h"
#include "grbl/client_test_support.h"

CncController controller(testsupport::fastTiming());
