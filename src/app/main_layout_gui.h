// The root of the interface, drawn once per frame.
#pragma once

void MainLayout();
