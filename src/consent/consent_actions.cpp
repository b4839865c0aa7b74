/*
 * The environment is refreshed first, so the queued report carries the language and system as they
 * are when Agree is pressed.
 */
#include "consent/consent_actions.h"

#include "consent/environment_report.h"
#include "consent/privacy_state.h"

void changeConsentLanguage(Language language) {
    setLanguage(language);
    refreshEnvironment();
}

void agreeAndContinue() {
    refreshEnvironment();
    privacyState() = acceptAgreement();
    queueEnvironmentReport(privacyState());
}
