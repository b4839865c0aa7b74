// The update check: the button without a service, the answer scanner, and the background task polling.
#include <future>
#include <stdexcept>

#include "consent/update_answer.h"
#include "consent_fixture.h"

namespace {

// One row of the answer table: the ok flag and body go into the check result, and the other five
// fields are what the state must hold afterwards. The name goes to SCOPED_TRACE so that a failing
// row can be identified.
struct AnswerCase {
    const char* name;
    bool ok;
    const char* body;
    UpdateStatus status;
    const char* version;
    int build;
    const char* notes;
    const char* url;
};

// Every case starts from the state below; a field the answer does not set keeps its value.
UpdateState startState() {
    UpdateState state;
    // Checking is the status of a check still in flight. Every failing row expects it to be
    // replaced by Failed, while the version and build stay at "old" and 7.
    state.status = UpdateStatus::Checking;
    state.latestVersion = "old";
    state.latestBuildNumber = 7;
    return state;
}

const AnswerCase kAnswers[] = {
    {"available with download page", true,
     R"({"update_available":true,"latest_version":"1.2.0","latest_build_number":120,"release_notes":"Faster.","download_url":"https://brovane.example/download"})",
     UpdateStatus::Available, "1.2.0", 120, "Faster.", "https://brovane.example/download"},
    {"available without download page", true,
     R"({"update_available":true,"latest_version":"1.2.0","latest_build_number":120})", UpdateStatus::Available,
     "1.2.0", 120, "", ""},
    {"up to date", true, R"({"update_available":false,"latest_version":"1.0.0","latest_build_number":100})",
     UpdateStatus::UpToDate, "1.0.0", 100, "", ""},
    {"blanks around the colon", true, "{ \"update_available\" :\r\n\t true , \"latest_version\" : \"2.0\" }",
     UpdateStatus::Available, "2.0", 7, "", ""},
    {"quoted true", true, R"({"update_available":"true","latest_version":"9.9"})", UpdateStatus::Failed, "old", 7,
     "", ""},
    {"member missing", true, R"({"latest_version":"9.9"})", UpdateStatus::Failed, "old", 7, "", ""},
    {"not ok", false, R"({"update_available":true,"latest_version":"9.9"})", UpdateStatus::Failed, "old", 7, "",
     ""},
    {"empty body", true, "", UpdateStatus::Failed, "old", 7, "", ""},
    {"nothing after the colon", true, "{\"update_available\": ", UpdateStatus::Failed, "old", 7, "", ""},
    {"word cut short", true, R"({"update_available":tru)", UpdateStatus::Failed, "old", 7, "", ""},
    {"escapes", true,
     R"({"update_available":true,"release_notes":"Line 1\nLine 2\t\"quoted\" back\\slash \/ \u0041 \r"})",
     UpdateStatus::Available, "old", 7, "Line 1\nLine 2\t\"quoted\" back\\slash / u0041 \r", ""},
    {"missing closing quote", true, R"({"update_available":true,"latest_version":"1.2)", UpdateStatus::Available,
     "old", 7, "", ""},
    {"escaped quote is not the end", true, R"({"update_available":true,"latest_version":"1.2\"})",
     UpdateStatus::Available, "old", 7, "", ""},
    {"backslash at the end", true, R"({"update_available":true,"latest_version":"1.2\)", UpdateStatus::Available,
     "old", 7, "", ""},
    {"members that are not strings", true,
     R"({"update_available":false,"latest_version":120,"download_url":null,"latest_build_number":"120"})",
     UpdateStatus::UpToDate, "old", 7, "", ""},
    {"negative build number", true, R"({"update_available":false,"latest_build_number":-5})",
     UpdateStatus::UpToDate, "old", -5, "", ""},
    {"build number beyond 32 bits", true, R"({"update_available":false,"latest_build_number":4294967396})",
     UpdateStatus::UpToDate, "old", 7, "", ""},
    {"largest build number", true, R"({"update_available":false,"latest_build_number":2147483647})",
     UpdateStatus::UpToDate, "old", 2147483647, "", ""},
    {"UTF-8 notes", true, R"({"update_available":true,"release_notes":"Schneller – 更快"})", UpdateStatus::Available,
     "old", 7, "Schneller – 更快", ""},
};

}  // namespace

// Each row starts from a fresh startState, so no row sees what an earlier row wrote.
TEST(UpdateAnswer, ScannerAppliesEachBody) {
    for (const AnswerCase& entry : kAnswers) {
        SCOPED_TRACE(entry.name);
        UpdateState state = startState();
        applyUpdateCheckResult(state, UpdateCheckResult{entry.ok, entry.body});
        EXPECT_EQ(state.status, entry.status);
        EXPECT_EQ(state.latestVersion, entry.version);
        EXPECT_EQ(state.latestBuildNumber, entry.build);
        EXPECT_EQ(state.releaseNotes, entry.notes);
        EXPECT_EQ(state.downloadUrl, entry.url);
    }
}

// findMemberValue gives the index of the value's first character, past the key, the blanks, the
// colon and more blanks. Here that is the opening quote of "x". A key without a colon has no
// value, and a lone "-" is not an integer.
TEST(UpdateAnswer, MemberLookupSkipsToTheValue) {
    const std::string body = "{\"a\" \t:\n \"x\", \"b\":1}";
    ASSERT_TRUE(findMemberValue(body, "a"));
    EXPECT_EQ(body[*findMemberValue(body, "a")], '"');
    EXPECT_EQ(readStringMember(body, "a"), std::optional<std::string>("x"));
    EXPECT_EQ(readIntegerMember(body, "b"), std::optional<int>(1));
    EXPECT_FALSE(findMemberValue(body, "c"));
    EXPECT_FALSE(findMemberValue("{\"a\"}", "a"));
    EXPECT_FALSE(readIntegerMember("{\"b\":-}", "b"));
}

// From any status other than Checking, the button wipes the version, build, notes and URL of an
// earlier Available answer and ends in NotConfigured. Pressing it again gives the same result.
TEST_F(ConsentTest, CheckButtonEndsInNotConfiguredAndIsIgnoredWhileChecking) {
    UpdateState& state = updateState();
    state.status = UpdateStatus::Available;
    state.latestVersion = "1.2.0";
    state.latestBuildNumber = 120;
    state.releaseNotes = "notes";
    state.downloadUrl = "https://brovane.example/download";
    checkForUpdates();
    EXPECT_EQ(state.status, UpdateStatus::NotConfigured);
    EXPECT_EQ(state.latestVersion, "");
    EXPECT_EQ(state.latestBuildNumber, 0);
    EXPECT_EQ(state.releaseNotes, "");
    EXPECT_EQ(state.downloadUrl, "");
    checkForUpdates();
    EXPECT_EQ(state.status, UpdateStatus::NotConfigured);

    // While a check is in flight the button is ignored: the status and the fields stay as they
    // are.
    state.status = UpdateStatus::Checking;
    state.latestVersion = "kept";
    checkForUpdates();
    EXPECT_EQ(state.status, UpdateStatus::Checking);
    EXPECT_EQ(state.latestVersion, "kept");
}

// openUpdateDialog raises a request that takeUpdateDialogRequest reports once and then clears. The
// first take, before any open, is false.
TEST_F(ConsentTest, UpdateDialogRequestIsConsumedOnce) {
    EXPECT_FALSE(takeUpdateDialogRequest());
    openUpdateDialog();
    EXPECT_TRUE(takeUpdateDialogRequest());
    EXPECT_FALSE(takeUpdateDialogRequest());
}

// A poll leaves an unfinished future in place (valid stays true) and the state untouched. Once the
// promise holds a value, the next poll applies it through the answer scanner and gives up the
// future.
TEST_F(ConsentTest, PollingAppliesOnlyAFinishedCheck) {
    updateState().status = UpdateStatus::Checking;
    std::promise<UpdateCheckResult> answer;
    backgroundTasks().updateCheck = answer.get_future();

    pollBackgroundTasks();
    EXPECT_EQ(updateState().status, UpdateStatus::Checking);
    EXPECT_TRUE(backgroundTasks().updateCheck.valid());

    answer.set_value({true, R"({"update_available":true,"latest_version":"1.2.0"})"});
    pollBackgroundTasks();
    EXPECT_EQ(updateState().status, UpdateStatus::Available);
    EXPECT_EQ(updateState().latestVersion, "1.2.0");
    EXPECT_FALSE(backgroundTasks().updateCheck.valid());
}

// A deferred task never becomes ready on its own, so polling does not run it.
// waitForBackgroundTasks does run it and applies its answer. A future holding an exception counts
// as a failed check, and it is consumed as well.
TEST_F(ConsentTest, DeferredCheckIsLeftToShutdownAndAThrowingCheckFails) {
    updateState().status = UpdateStatus::Checking;
    bool ran = false;
    backgroundTasks().updateCheck = std::async(std::launch::deferred, [&ran] {
        ran = true;
        return UpdateCheckResult{true, R"({"update_available":false})"};
    });
    pollBackgroundTasks();
    EXPECT_FALSE(ran);
    EXPECT_EQ(updateState().status, UpdateStatus::Checking);

    waitForBackgroundTasks();
    EXPECT_TRUE(ran);
    EXPECT_EQ(updateState().status, UpdateStatus::UpToDate);

    std::promise<UpdateCheckResult> broken;
    backgroundTasks().updateCheck = broken.get_future();
    // The exception is set before the poll, so the future is already ready when it is polled.
    broken.set_exception(std::make_exception_ptr(std::runtime_error("connection reset")));
    pollBackgroundTasks();
    EXPECT_EQ(updateState().status, UpdateStatus::Failed);
    EXPECT_FALSE(backgroundTasks().updateCheck.valid());
}
