// The stored consent to the user agreement and privacy notice, and the file "privacy_state.ini" that holds it.
#pragma once

#include <string>

// The agreement version this build asks consent for; a consent stored for another version is not current.
inline constexpr const char* CURRENT_AGREEMENT_VERSION = "2026-08-27";

struct PrivacyState {
    bool accepted = false;
    std::string agreementVersion;
    std::string acceptedAt;                // UTC, "%Y-%m-%dT%H:%M:%SZ"
    std::string lastEnvironmentSignature;  // signature of the last delivered environment report, or empty
};

// The record at `path`: lines split at the first "=", keys compared exactly (no trimming), "accepted" true
// only for the value "1", unknown keys and lines without "=" ignored. A missing file gives the default.
PrivacyState readPrivacyState(const std::string& path);
// Writes the four lines accepted, agreement_version, accepted_at, last_environment_signature, creating the
// folder first. True when everything was written.
bool writePrivacyState(const std::string& path, const PrivacyState& state);

// The same at privacyStatePath().
PrivacyState loadPrivacyState();
bool savePrivacyState(const PrivacyState& state);

bool isConsentCurrent(const PrivacyState& state);

// Records consent to CURRENT_AGREEMENT_VERSION now, keeping the stored environment signature. The result
// counts as accepted for this run even when the file could not be written.
PrivacyState acceptAgreement();

// Replaces the stored environment signature, keeping the rest of the record. True when saved.
bool saveEnvironmentSignature(const std::string& signature);

// The application-wide consent state: loaded at start-up, replaced on Agree (UI thread).
PrivacyState& privacyState();

// Whether privacyState() is consent to the current agreement; decides consent dialog or normal layout.
bool isPrivacyAccepted();
