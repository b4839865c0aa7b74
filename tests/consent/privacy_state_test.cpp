// The consent record: what counts as current consent, the file's exact format, Agree and its failures.
#include <ctime>
#include <regex>

#include "consent/consent_actions.h"
#include "consent_fixture.h"

namespace {

// The name is used as the trace label, the content is written byte for byte, and current is the
// expected answer of isPrivacyAccepted.
struct ConsentFileCase {
    const char* name;
    const char* content;
    bool current;
};

// The table fixes the reader's rules: LF or CR-LF line ends, ignored comment lines and unknown
// keys, any key order, no trimming of blanks around keys or values, accepted only as "1", a later
// duplicate key overriding an earlier one, and the version equal to the current agreement version.
const ConsentFileCase kConsentFiles[] = {
    {"current version", "accepted=1\nagreement_version=2026-08-27\n", true},
    {"CR-LF line ends", "accepted=1\r\nagreement_version=2026-08-27\r\n", true},
    {"order and unknown keys do not matter", "# note\nagreement_version=2026-08-27\ncolour=blue\naccepted=1\n", true},
    {"another version", "accepted=1\nagreement_version=2025-01-01\n", false},
    {"version missing", "accepted=1\n", false},
    {"blanks around equals", "accepted = 1\nagreement_version=2026-08-27\n", false},
    {"blank before equals", "accepted =1\nagreement_version=2026-08-27\n", false},
    {"blank after equals", "accepted= 1\nagreement_version=2026-08-27\n", false},
    {"blanks in the version line", "accepted=1\nagreement_version = 2026-08-27\n", false},
    {"trailing blank in the version", "accepted=1\nagreement_version=2026-08-27 \n", false},
    {"accepted written as true", "accepted=true\nagreement_version=2026-08-27\n", false},
    {"not accepted", "accepted=0\nagreement_version=2026-08-27\n", false},
    {"later line wins", "accepted=1\nagreement_version=2026-08-27\naccepted=0\n", false},
    {"empty file", "", false},
};

}  // namespace

TEST_F(ConsentTest, ConsentFileDecidesWhetherTheDialogIsSkipped) {
    for (const ConsentFileCase& entry : kConsentFiles) {
        SCOPED_TRACE(entry.name);
        // Every case overwrites the same file, and the result is loaded into the global state that
        // isPrivacyAccepted reads.
        writeFile(privacyFile(), entry.content);
        privacyState() = loadPrivacyState();
        EXPECT_EQ(isPrivacyAccepted(), entry.current);
    }
}

TEST_F(ConsentTest, MissingFileIsAFirstStart) {
    // A missing file is not an error: it gives a default state with accepted false and every text
    // empty.
    const PrivacyState state = loadPrivacyState();
    EXPECT_FALSE(state.accepted);
    EXPECT_TRUE(state.agreementVersion.empty());
    EXPECT_TRUE(state.acceptedAt.empty());
    EXPECT_TRUE(state.lastEnvironmentSignature.empty());
}

TEST_F(ConsentTest, WriterProducesFourLinesAndValuesSurviveUnchanged) {
    PrivacyState state;
    state.accepted = true;
    state.agreementVersion = "2026-08-27";
    state.acceptedAt = "2026-09-01T10:20:30Z";
    state.lastEnvironmentSignature = "1.0.0:100:Linux:12:a=b:x64:en-US:OpenGL:3.0.0:0";
    ASSERT_TRUE(savePrivacyState(state));
    // The writer emits four key=value lines in a fixed order with LF ends. The "a=b" inside the
    // signature reads back intact, so only the first '=' in a line separates key from value.
    EXPECT_EQ(readFile(privacyFile()),
              "accepted=1\nagreement_version=2026-08-27\naccepted_at=2026-09-01T10:20:30Z\n"
              "last_environment_signature=1.0.0:100:Linux:12:a=b:x64:en-US:OpenGL:3.0.0:0\n");

    const PrivacyState read = loadPrivacyState();
    EXPECT_TRUE(read.accepted);
    EXPECT_EQ(read.agreementVersion, state.agreementVersion);
    EXPECT_EQ(read.acceptedAt, state.acceptedAt);
    EXPECT_EQ(read.lastEnvironmentSignature, state.lastEnvironmentSignature);
}

TEST_F(ConsentTest, AgreeOverAnOldVersionStoresTheNewVersionAndTimeAndKeepsTheSignature) {
    writeFile(privacyFile(),
              "accepted=1\nagreement_version=2025-01-01\naccepted_at=2025-01-02T03:04:05Z\n"
              "last_environment_signature=delivered-signature\n");
    // The acceptance time has one-second resolution, so it must fall between these two clock
    // readings; timegm reads it as UTC, matching the trailing Z.
    const std::time_t before = std::time(nullptr);
    // Agreeing over an older version replaces the version and the time, but keeps the delivered
    // signature, so an environment already sent is not queued again.
    const PrivacyState state = acceptAgreement();
    const std::time_t after = std::time(nullptr);

    EXPECT_TRUE(isConsentCurrent(state));
    EXPECT_EQ(state.lastEnvironmentSignature, "delivered-signature");
    EXPECT_TRUE(std::regex_match(state.acceptedAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << state.acceptedAt;
    std::tm parts{};
    ASSERT_NE(strptime(state.acceptedAt.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts), nullptr);
    const std::time_t accepted = timegm(&parts);
    EXPECT_GE(accepted, before);
    EXPECT_LE(accepted, after);

    const PrivacyState stored = loadPrivacyState();
    EXPECT_TRUE(isConsentCurrent(stored));
    EXPECT_EQ(stored.acceptedAt, state.acceptedAt);
    EXPECT_EQ(stored.lastEnvironmentSignature, "delivered-signature");
}

TEST_F(ConsentTest, FailedSaveStillLetsThisRunIn) {
    // APPDATA names a file, so the data folder cannot be created and nothing can be written.
    writeFile(temp.file("not-a-folder"), "x");
    testsupport::ScopedEnv blocked("APPDATA", temp.file("not-a-folder"));

    // Agreeing still sets the in-memory state for this run even though the save fails, and later
    // saves of the signature report false.
    agreeAndContinue();
    EXPECT_TRUE(isPrivacyAccepted());
    EXPECT_FALSE(saveEnvironmentSignature("anything"));
    EXPECT_FALSE(isConsentCurrent(loadPrivacyState()));  // asked again at the next start
}

TEST_F(ConsentTest, StartUpAndDecliningLeaveNoFileBehind) {
    privacyState() = loadPrivacyState();
    initEnvironmentReporting();
    ASSERT_FALSE(isPrivacyAccepted());
    changeConsentLanguage(2);  // the dialog's language choice writes nothing either

    // Even the data folder must be absent: nothing is created until consent is given.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST_F(ConsentTest, SaveEnvironmentSignatureReplacesOnlyTheSignature) {
    writeFile(privacyFile(),
              "accepted=1\nagreement_version=2026-08-27\naccepted_at=2026-09-01T10:20:30Z\n"
              "last_environment_signature=old\n");
    // Only the signature line changes; the other three lines come back byte for byte.
    ASSERT_TRUE(saveEnvironmentSignature("new"));
    EXPECT_EQ(readFile(privacyFile()),
              "accepted=1\nagreement_version=2026-08-27\naccepted_at=2026-09-01T10:20:30Z\n"
              "last_environment_signature=new\n");
}
