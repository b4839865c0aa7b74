/*
 * Keeps one process-wide EnvironmentReport built from system facts, the interface language and the
 * renderer details given by setRendererInfo. The renderer details are copied only when
 * refreshEnvironment runs, so they must be set before it to appear. From the report a signature
 * and a JSON event are built; the event is written as the pending report file when consent is
 * current and the signature differs from the stored one. A successful delivery saves
 * deliverySignature and removes that file.
 */
#include "consent/environment_report.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/data_directory.h"
#include "consent/event_id.h"
#include "consent/json_text.h"
#include "consent/utc_time.h"

namespace fs = std::filesystem;

namespace {

struct RendererInfo {
    std::string renderer;
    std::string openglVersion;
    bool softwareFallback = false;
};

RendererInfo& rendererInfo() {
    static RendererInfo info;
    return info;
}

}  // namespace

void setRendererInfo(const std::string& renderer, const std::string& openglVersion, bool softwareFallback) {
    rendererInfo() = RendererInfo{renderer, openglVersion, softwareFallback};
}

EnvironmentReport& currentEnvironment() {
    static EnvironmentReport environment;
    return environment;
}

// The cases are the numeric values of Language; any other value, 1 included, gives "en-US".
const char* uiLanguageCode(Language language) {
    switch (language) {
    case 0: return "zh-CN";
    case 2: return "de-DE";
    case 3: return "ja-JP";
    case 4: return "es-419";
    default: return "en-US";
    }
}

// This overload reads the default OS release file and the kernel identity, then fills the report.
void refreshEnvironment() { refreshEnvironment(describeSystem(defaultOsReleasePath(), queryKernelIdentity())); }

void refreshEnvironment(const SystemDescription& system) {
    EnvironmentReport& environment = currentEnvironment();
    // Every field is overwritten; the language is the interface language at the moment of the
    // call.
    environment.osName = system.osName;
    environment.osVersion = system.osVersion;
    environment.osBuild = system.osBuild;
    environment.architecture = system.architecture;
    environment.uiLanguage = uiLanguageCode(getLanguage());
    environment.renderer = rendererInfo().renderer;
    environment.openglVersion = rendererInfo().openglVersion;
    environment.softwareFallback = rendererInfo().softwareFallback;
}

std::string environmentSignature(const EnvironmentReport& environment) {
    // The version, build number, seven text fields and the fallback flag, joined by ":". Any
    // change in any of these gives a new signature and so a new report.
    std::string signature = std::string(kApplicationVersion) + ":" + std::to_string(kApplicationBuildNumber);
    for (const std::string* field : {&environment.osName, &environment.osVersion, &environment.osBuild,
                                     &environment.architecture, &environment.uiLanguage, &environment.renderer,
                                     &environment.openglVersion}) {
        signature += ":";
        signature += *field;
    }
    signature += environment.softwareFallback ? ":1" : ":0";
    return signature;
}

std::string buildEventDocument(const EnvironmentReport& environment, const PrivacyState& consent,
                               const std::string& eventId, const std::string& occurredAt) {
    std::string json = "{\"schema_version\":1,";
    json += "\"event_id\":" + jsonString(eventId) + ",";
    json += "\"occurred_at\":" + jsonString(occurredAt) + ",";
    json += "\"app\":{\"name\":" + jsonString(kApplicationName) + ",";
    json += "\"version\":" + jsonString(kApplicationVersion) + ",";
    json += "\"build_number\":" + std::to_string(kApplicationBuildNumber) + ",";
    json += "\"distribution\":" + jsonString(kApplicationDistribution) + "},";
    json += "\"consent\":{\"agreement_version\":" + jsonString(consent.agreementVersion) + ",";
    json += "\"accepted_at\":" + jsonString(consent.acceptedAt) + "},";
    json += "\"payload\":{\"system\":{";
    json += "\"os_name\":" + jsonString(environment.osName) + ",";
    json += "\"os_version\":" + jsonString(environment.osVersion) + ",";
    json += "\"os_build\":" + jsonString(environment.osBuild) + ",";
    json += "\"architecture\":" + jsonString(environment.architecture) + ",";
    json += "\"ui_language\":" + jsonString(environment.uiLanguage) + "},";
    json += "\"graphics\":{\"renderer\":" + jsonString(environment.renderer) + ",";
    json += "\"opengl_version\":";
    // An empty OpenGL version is written as JSON null, while an empty renderer is still written as
    // a string.
    json += environment.openglVersion.empty() ? std::string("null") : jsonString(environment.openglVersion);
    json += ",\"software_fallback\":";
    json += environment.softwareFallback ? "true" : "false";
    // Closes the graphics object, the payload object and the document.
    json += "}}}";
    return json;
}

void queueEnvironmentReport(const PrivacyState& consent) {
    if (!isConsentCurrent(consent)) return;
    // An unchanged environment writes nothing; in this file the stored signature changes only
    // through applyDeliveryResult.
    if (environmentSignature(currentEnvironment()) == consent.lastEnvironmentSignature) return;

    const std::string document = buildEventDocument(currentEnvironment(), consent, newEventId(), currentUtcTimestamp());
    const fs::path path = pendingReportPath();
    std::error_code ignored;
    // Directory errors are ignored; trunc means a newer report replaces an older pending one.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << document;
}

void initEnvironmentReporting() {
    refreshEnvironment();
    // At startup the stored consent is used, whereas agreeAndContinue passes the consent just
    // accepted.
    queueEnvironmentReport(loadPrivacyState());
}

std::string& deliverySignature() {
    static std::string signature;
    return signature;
}

void applyDeliveryResult(bool delivered) {
    // A failed delivery leaves the pending file in place for a later attempt.
    if (!delivered) return;
    // Saves whatever deliverySignature holds, so it must be set before the delivery task's result
    // is applied.
    saveEnvironmentSignature(deliverySignature());
    std::error_code ignored;
    fs::remove(pendingReportPath(), ignored);
}
