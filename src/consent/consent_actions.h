// What the consent dialog's controls do, apart from drawing: language choice and Agree.
#pragma once

#include "app/i18n.h"

// The dialog's language combo: switches the interface language and refreshes the environment with it.
void changeConsentLanguage(Language language);

// The Agree button: refreshes the environment, records consent into privacyState() and queues the
// environment report for it. From then on isPrivacyAccepted() is true for this run.
void agreeAndContinue();
