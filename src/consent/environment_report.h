// The environment report: the technical environment of this run, its signature, and the pending event
// document "pending_environment.json" that waits in the data folder for delivery.
#pragma once

#include <string>

#include "app/i18n.h"
#include "consent/privacy_state.h"
#include "consent/system_description.h"

inline constexpr const char* kApplicationName = "Brovane Control";
inline constexpr const char* kApplicationVersion = BROVANE_VERSION;  // the CMake project version
inline constexpr int kApplicationBuildNumber = 100;
inline constexpr const char* kApplicationDistribution = "linux_native";

struct EnvironmentReport {
    std::string osName;
    std::string osVersion;
    std::string osBuild;
    std::string architecture;
    std::string uiLanguage;     // "zh-CN", "en-US", "de-DE", "ja-JP" or "es-419"
    std::string renderer;       // "OpenGL" or "Software"
    std::string openglVersion;  // for example 3.0.0; empty in software mode
    bool softwareFallback = false;
};

// Stores the renderer description for every later refresh (called once at start-up).
void setRendererInfo(const std::string& renderer, const std::string& openglVersion, bool softwareFallback);

// The application-wide environment of this run (UI thread).
EnvironmentReport& currentEnvironment();

// Rebuilds currentEnvironment() from this machine, the interface language and the stored renderer values.
void refreshEnvironment();
// The same with a given system description in place of this machine's.
void refreshEnvironment(const SystemDescription& system);

// "zh-CN", "de-DE", "ja-JP", "es-419", and "en-US" for English or any other value.
const char* uiLanguageCode(Language language);

// Application version, build number and every field joined with ":", the flag as "1" or "0".
std::string environmentSignature(const EnvironmentReport& environment);

// The compact JSON event document describing `environment` under the consent `consent`.
std::string buildEventDocument(const EnvironmentReport& environment, const PrivacyState& consent,
                               const std::string& eventId, const std::string& occurredAt);

// With current consent, writes a new event document for currentEnvironment() to pendingReportPath()
// unless its signature equals the delivered one stored in `consent`. Write errors are ignored.
void queueEnvironmentReport(const PrivacyState& consent);

// Start-up entry, after setRendererInfo and loading privacyState(): refreshes the environment and queues
// a report for the consent stored in the file.
void initEnvironmentReporting();

// Signature of the document handed to a delivery task; nothing in this program sets it.
std::string& deliverySignature();

// A finished delivery: when delivered, stores deliverySignature() as the delivered one and removes the
// pending document.
void applyDeliveryResult(bool delivered);
