// The environment report: the system description, the signature, the event document and when it is queued.
#include <future>
#include <regex>
#include <set>

#include "consent/consent_actions.h"
#include "consent/event_id.h"
#include "consent/json_text.h"
#include "consent/system_description.h"
#include "consent_fixture.h"
#include "strict_json.h"

using testsupport::StrictJson;

namespace {

// These values match what refreshEnvironment produces from kFakeSystem together with the fixture's
// renderer and language 1; softwareFallback keeps its default, which the document test expects as
// false.
EnvironmentReport sampleEnvironment() {
    EnvironmentReport environment;
    environment.osName = "Linux";
    environment.osVersion = "12";
    environment.osBuild = "6.1.0-18-amd64";
    environment.architecture = "x64";
    environment.uiLanguage = "en-US";
    environment.renderer = "OpenGL";
    environment.openglVersion = "3.0.0";
    return environment;
}

// The default empty delivered signature never equals a real signature, so queueing with this
// consent always writes a pending document.
PrivacyState currentConsent(const std::string& deliveredSignature = "") {
    PrivacyState consent;
    consent.accepted = true;
    consent.agreementVersion = CURRENT_AGREEMENT_VERSION;
    consent.acceptedAt = "2026-09-01T10:20:30Z";
    consent.lastEnvironmentSignature = deliveredSignature;
    return consent;
}

// Passing this fixed description to refreshEnvironment keeps the signatures independent of the
// machine running the tests.
const SystemDescription kFakeSystem{"Linux", "12", "6.1.0-18-amd64", "x64"};

// Only the first "event_id" is returned, and an empty string is returned when there is none, so
// two documents without ids would compare equal.
std::string eventIdOf(const std::string& document) {
    std::smatch match;
    return std::regex_search(document, match, std::regex("\"event_id\":\"([^\"]*)\"")) ? match[1].str() : "";
}

}  // namespace

TEST(SystemDescription, ReadsVersionFromOsReleaseAndBuildAndArchitectureFromTheKernel) {
    testsupport::TempDir temp;
    struct Case {
        const char* content;
        const char* version;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n", "12"},
        {"VERSION_ID=22.04\n", "22.04"},
        {"VERSION_ID='39'\r\n", "39"},
        {"VERSION_ID=\"1.\\\"2\\\\\"\n", "1.\"2\\"},
        {"VERSION_ID_EXTRA=\"7\"\nNAME=Arch\n", "unknown"},
        {"VERSION_ID=\n", "unknown"},
    };
    // The cases cover double-quoted, bare and single-quoted values with CR-LF, backslash escapes
    // inside double quotes, a longer key that merely starts with VERSION_ID, and an empty value,
    // which gives "unknown" just like a missing key.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.content);
        // Truncating the one file on every pass leaves no text from an earlier case behind.
        std::ofstream(temp.file("os-release"), std::ios::trunc) << entry.content;
        const SystemDescription system = describeSystem(temp.file("os-release"), KernelIdentity{"6.1.0-18-amd64", "x86_64"});
        EXPECT_EQ(system.osName, "Linux");
        EXPECT_EQ(system.osVersion, entry.version);
        EXPECT_EQ(system.osBuild, "6.1.0-18-amd64");
        EXPECT_EQ(system.architecture, "x64");
    }

    // With no os-release file and no kernel identity, the version, build and architecture all fall
    // back to "unknown".
    const SystemDescription unknown = describeSystem(temp.file("missing"), std::nullopt);
    EXPECT_EQ(unknown.osVersion, "unknown");
    EXPECT_EQ(unknown.osBuild, "unknown");
    EXPECT_EQ(unknown.architecture, "unknown");

    const std::pair<const char*, const char*> machines[] = {
        {"x86_64", "x64"}, {"aarch64", "arm64"}, {"arm64", "arm64"}, {"i686", "x86"},
        {"i386", "x86"},   {"armv7l", "unknown"}, {"riscv64", "unknown"}, {"", "unknown"},
    };
    // Only the listed machine names are mapped, so armv7l, riscv64 and an empty name all give
    // "unknown".
    for (const auto& [machine, name] : machines) EXPECT_EQ(architectureName(machine), name) << machine;
}

TEST_F(ConsentTest, RefreshTakesLanguageAndRendererIntoTheSignature) {
    const std::pair<Language, const char*> languages[] = {
        {0, "zh-CN"}, {1, "en-US"}, {2, "de-DE"}, {3, "ja-JP"}, {4, "es-419"}, {7, "en-US"}, {-1, "en-US"},
    };
    // Languages 7 and -1 lie outside the known codes and fall back to "en-US".
    for (const auto& [language, code] : languages) EXPECT_STREQ(uiLanguageCode(language), code);

    setRendererInfo("Software", "", true);
    setLanguage(3);
    // The expected signature has ten colon-separated fields: version, build number 100, OS name,
    // OS version, OS build, architecture, language, renderer, OpenGL version and fallback flag.
    // The empty OpenGL version still takes its slot, giving "Software::1".
    refreshEnvironment(kFakeSystem);
    EXPECT_EQ(environmentSignature(currentEnvironment()), BROVANE_VERSION ":100:Linux:12:6.1.0-18-amd64:x64:ja-JP:Software::1");

    setRendererInfo("OpenGL", "3.0.0", false);
    setLanguage(1);
    // Refreshing again picks up the language and renderer set just before the call, so both fields
    // change in the signature.
    refreshEnvironment(kFakeSystem);
    EXPECT_EQ(environmentSignature(currentEnvironment()),
              BROVANE_VERSION ":100:Linux:12:6.1.0-18-amd64:x64:en-US:OpenGL:3.0.0:0");
}

TEST(JsonString, EscapesQuoteBackslashAndControlBytesAndKeepsUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\path", "\"C:\\\\path\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x00\x01\x0b\x1f", 4), "\"\\u0000\\u0001\\u000b\\u001f\""},
        {" /\x7f", "\" /\x7f\""},
        {"Grüße 日本 🙂", "\"Grüße 日本 🙂\""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(jsonString(text), expected);
        EXPECT_TRUE(StrictJson::isValid(jsonString(text))) << expected;
    }
}

TEST(EventId, IsARandomVersion4Uuid) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    // All 200 ids must have the version digit 4 and a variant digit of 8, 9, a or b; a set of size
    // 200 shows that this run produced no duplicates.
    for (int i = 0; i < 200; ++i) {
        const std::string id = newEventId();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(EventDocument, IsCompactJsonWithTheMembersInOrder) {
    const std::string document = buildEventDocument(sampleEnvironment(), currentConsent(),
                                                     "0f8e5c1a-3b2d-4c6e-9a7b-1d2e3f405162", "2026-09-01T10:21:00Z");
    // Comparing the whole string pins the member order and the lack of blanks; the consent block
    // carries the agreement version and acceptance time taken from the stored consent.
    EXPECT_EQ(document,
              "{\"schema_version\":1,\"event_id\":\"0f8e5c1a-3b2d-4c6e-9a7b-1d2e3f405162\","
              "\"occurred_at\":\"2026-09-01T10:21:00Z\","
              "\"app\":{\"name\":\"Brovane Control\",\"version\":\"" BROVANE_VERSION "\",\"build_number\":100,"
              "\"distribution\":\"linux_native\"},"
              "\"consent\":{\"agreement_version\":\"2026-08-27\",\"accepted_at\":\"2026-09-01T10:20:30Z\"},"
              "\"payload\":{\"system\":{\"os_name\":\"Linux\",\"os_version\":\"12\",\"os_build\":\"6.1.0-18-amd64\","
              "\"architecture\":\"x64\",\"ui_language\":\"en-US\"},"
              "\"graphics\":{\"renderer\":\"OpenGL\",\"opengl_version\":\"3.0.0\",\"software_fallback\":false}}}");
    EXPECT_TRUE(StrictJson::isValid(document));
}

TEST(EventDocument, SoftwareModeHasNullOpenGlVersionAndFallbackTrue) {
    EnvironmentReport environment = sampleEnvironment();
    environment.renderer = "Software";
    environment.openglVersion.clear();
    environment.softwareFallback = true;
    const std::string document = buildEventDocument(environment, currentConsent(), "id", "time");
    // An empty OpenGL version is written as null rather than "", and the closing "}}}" shows that
    // graphics is the last member of the payload and of the document.
    EXPECT_NE(document.find(",\"graphics\":{\"renderer\":\"Software\",\"opengl_version\":null,"
                            "\"software_fallback\":true}}}"),
              std::string::npos)
        << document;
    EXPECT_TRUE(StrictJson::isValid(document));
}

TEST(EventDocument, StrangeTextsStayValidJson) {
    EnvironmentReport environment = sampleEnvironment();
    environment.renderer = "Mesa \"llvmpipe\" \\ 4.5";
    environment.openglVersion = std::string("3.0\x01\t\n", 6);
    environment.osVersion = "テスト";
    PrivacyState consent = currentConsent();
    consent.acceptedAt = "\x1f";
    const std::string document = buildEventDocument(environment, consent, "id", "time");
    EXPECT_NE(document.find("\"renderer\":\"Mesa \\\"llvmpipe\\\" \\\\ 4.5\""), std::string::npos) << document;
    EXPECT_NE(document.find("\"opengl_version\":\"3.0\\u0001\\t\\n\""), std::string::npos) << document;
    EXPECT_TRUE(StrictJson::isValid(document)) << document;
}

TEST(StrictJsonChecker, RejectsWhatAStrictParserRejects) {
    const char* const invalid[] = {
        "\"raw\001control\"", "\"bad \\x escape\"", "\"bad\xff byte\"", "{\"a\":1,}", "{\"a\":1}}",
        "{'a':1}", "{\"a\":01}", "{\"a\":nul}", "{\"a\":1", "\"\\u00g0\"", "",
    };
    for (const char* text : invalid) EXPECT_FALSE(StrictJson::isValid(text)) << text;
    EXPECT_TRUE(StrictJson::isValid(" {\"a\":[1,-2.5e3,true,false,null,\"\\u00e9\\/\"],\"b\":{}} "));
}

TEST_F(ConsentTest, NoDocumentWithoutCurrentConsent) {
    refreshEnvironment(kFakeSystem);
    // Neither an empty record nor consent to an older agreement version counts as current, so no
    // pending file appears.
    queueEnvironmentReport(PrivacyState{});
    PrivacyState oldVersion = currentConsent();
    oldVersion.agreementVersion = "2025-01-01";
    queueEnvironmentReport(oldVersion);
    EXPECT_FALSE(exists(pendingFile()));
}

TEST_F(ConsentTest, DocumentIsQueuedOnlyWhenTheSignatureDiffersFromTheDeliveredOne) {
    refreshEnvironment(kFakeSystem);
    const std::string signature = environmentSignature(currentEnvironment());

    // When the delivered signature equals the current one, nothing is queued.
    queueEnvironmentReport(currentConsent(signature));
    EXPECT_FALSE(exists(pendingFile()));

    // A different delivered signature, here differing only in the OS build, causes the current
    // environment to be queued.
    queueEnvironmentReport(currentConsent("1.0.0:100:Linux:12:6.1.0-17-amd64:x64:en-US:OpenGL:3.0.0:0"));
    const std::string first = readFile(pendingFile());
    EXPECT_TRUE(StrictJson::isValid(first)) << first;
    EXPECT_NE(first.find("\"os_build\":\"6.1.0-18-amd64\""), std::string::npos);

    queueEnvironmentReport(currentConsent());  // a second document replaces the first, with a new id
    const std::string second = readFile(pendingFile());
    EXPECT_TRUE(StrictJson::isValid(second));
    EXPECT_NE(eventIdOf(second), eventIdOf(first));
    // 36 is the length of a hyphenated UUID, so the new id is a full one.
    EXPECT_EQ(eventIdOf(second).size(), 36u);
    EXPECT_EQ(loadPrivacyState().lastEnvironmentSignature, "");  // queueing never touches the record
}

TEST_F(ConsentTest, AgreeAfterALanguageChangeQueuesADocumentInThatLanguage) {
    // No file exists yet, so this load gives an unaccepted state, as at a first start.
    privacyState() = loadPrivacyState();
    initEnvironmentReporting();
    changeConsentLanguage(2);
    // Agreeing after choosing language 2 produces a document with "de-DE", and its acceptance time
    // is the one kept in the in-memory state.
    agreeAndContinue();

    EXPECT_TRUE(isPrivacyAccepted());
    const std::string document = readFile(pendingFile());
    EXPECT_TRUE(StrictJson::isValid(document)) << document;
    EXPECT_NE(document.find("\"ui_language\":\"de-DE\""), std::string::npos);
    EXPECT_NE(document.find("\"consent\":{\"agreement_version\":\"2026-08-27\",\"accepted_at\":\"" +
                            privacyState().acceptedAt + "\"}"),
              std::string::npos);
    // No fake system is passed on this path, so os_name comes from initEnvironmentReporting's own
    // description of the system.
    EXPECT_NE(document.find("\"os_name\":\"Linux\""), std::string::npos);
}

TEST_F(ConsentTest, StartUpQueuesForTheStoredConsentUnlessThatEnvironmentWasDelivered) {
    ASSERT_TRUE(savePrivacyState(currentConsent()));
    initEnvironmentReporting();
    EXPECT_TRUE(StrictJson::isValid(readFile(pendingFile())));

    std::filesystem::remove(pendingFile());
    // currentEnvironment() was filled by the first initEnvironmentReporting call, so storing its
    // signature makes the second start see the same environment as already delivered.
    ASSERT_TRUE(savePrivacyState(currentConsent(environmentSignature(currentEnvironment()))));
    initEnvironmentReporting();
    EXPECT_FALSE(exists(pendingFile()));
}

TEST_F(ConsentTest, ConfirmedDeliveryStoresTheSignatureAndRemovesThePendingDocument) {
    ASSERT_TRUE(savePrivacyState(currentConsent()));
    refreshEnvironment(kFakeSystem);
    queueEnvironmentReport(currentConsent());
    ASSERT_TRUE(exists(pendingFile()));
    // This is the signature recorded as sent; a confirmed delivery is expected to store exactly
    // this value.
    deliverySignature() = environmentSignature(currentEnvironment());

    std::promise<bool> failed;
    backgroundTasks().delivery = failed.get_future();
    failed.set_value(false);
    // A finished delivery that reports false is consumed, which leaves the future invalid, but the
    // pending file and the stored signature stay as they were so the document can be sent again.
    pollBackgroundTasks();
    EXPECT_FALSE(backgroundTasks().delivery.valid());
    EXPECT_TRUE(exists(pendingFile()));
    EXPECT_EQ(loadPrivacyState().lastEnvironmentSignature, "");

    std::promise<bool> delivered;
    backgroundTasks().delivery = delivered.get_future();
    pollBackgroundTasks();  // not finished yet: left alone
    EXPECT_TRUE(backgroundTasks().delivery.valid());
    delivered.set_value(true);
    // Waiting blocks until the delivery finishes and then handles success: the pending file is
    // removed and the signature is written into the record.
    waitForBackgroundTasks();
    EXPECT_FALSE(exists(pendingFile()));
    const PrivacyState stored = loadPrivacyState();
    EXPECT_EQ(stored.lastEnvironmentSignature, deliverySignature());

    queueEnvironmentReport(stored);  // the same environment is not queued again
    EXPECT_FALSE(exists(pendingFile()));
}
