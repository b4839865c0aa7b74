// The required agreement and privacy notice, drawn every frame until consent is current.
#pragma once

void drawConsentDialog();
