/*
 * Reads and writes the consent record as key=value lines and keeps the run's copy in a
 * function-local static. acceptAgreement and saveEnvironmentSignature each reload the file, change
 * their own fields and save the whole record, so any field they do not touch keeps its stored
 * value. Consent counts as current only when accepted and stored for CURRENT_AGREEMENT_VERSION.
 */
#include "consent/privacy_state.h"

#include <fstream>

#include "app/data_directory.h"
#include "app/key_value_file.h"
#include "consent/utc_time.h"

PrivacyState readPrivacyState(const std::string& path) {
    PrivacyState state;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Drops a trailing CR so a file with CRLF line ends reads the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Split at the first '=' only, so a value may itself contain '='.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        // Any value but exactly "1", such as "true" or " 1", reads as not accepted; a repeated key
        // keeps its last value.
        if (key == "accepted") state.accepted = value == "1";
        else if (key == "agreement_version") state.agreementVersion = std::move(value);
        else if (key == "accepted_at") state.acceptedAt = std::move(value);
        else if (key == "last_environment_signature") state.lastEnvironmentSignature = std::move(value);
    }
    return state;
}

bool writePrivacyState(const std::string& path, const PrivacyState& state) {
    return writeKeyValueFile(path, {
                                       {"accepted", formatKeyValueBool(state.accepted)},
                                       {"agreement_version", state.agreementVersion},
                                       {"accepted_at", state.acceptedAt},
                                       {"last_environment_signature", state.lastEnvironmentSignature},
                                   });
}

PrivacyState loadPrivacyState() { return readPrivacyState(privacyStatePath()); }

bool savePrivacyState(const PrivacyState& state) { return writePrivacyState(privacyStatePath(), state); }

bool isConsentCurrent(const PrivacyState& state) {
    return state.accepted && state.agreementVersion == CURRENT_AGREEMENT_VERSION;
}

PrivacyState acceptAgreement() {
    // Loaded from the file rather than taken from privacyState(), so the stored environment
    // signature survives the save.
    PrivacyState state = loadPrivacyState();
    state.accepted = true;
    state.agreementVersion = CURRENT_AGREEMENT_VERSION;
    state.acceptedAt = currentUtcTimestamp();
    // The save result is dropped; the returned state counts as accepted either way.
    savePrivacyState(state);
    return state;
}

bool saveEnvironmentSignature(const std::string& signature) {
    PrivacyState state = loadPrivacyState();
    state.lastEnvironmentSignature = signature;
    return savePrivacyState(state);
}

PrivacyState& privacyState() {
    // Starts as the default, not accepted, until something assigns it.
    static PrivacyState state;
    return state;
}

bool isPrivacyAccepted() { return isConsentCurrent(privacyState()); }
